"""A kernel's failure report as kinema.KernelAbort: in the middle of a batch of engine-array
calls, through a narrowed range, and from a safety check that refuses an access."""

import numpy
import pytest

import kinema
import reference

f32 = numpy.float32
SENTINEL = f32(-7.5)


def test_an_abort_in_the_middle_of_a_batch_names_the_element_and_writes_only_before_it(module):
    counts = numpy.int32([3, 4, 9, 2, 4])  # the third asks for 9 points of 4
    points = numpy.full((5, 4, 3), SENTINEL, f32)
    with pytest.raises(kinema.KernelAbort) as abort:
        module.sample_directed_curve(counts, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), points)
    assert abort.value.index == 2
    assert abort.value.type == "System.IndexOutOfRangeException"
    assert abort.value.message == "Index 4 is out of range of '4' Length."
    for i in range(3):  # each element before, and the failing one up to its report, as the single call
        single = numpy.full((4, 3), SENTINEL, f32)
        status, _, _, error = reference.call(module, kernel("sample_directed_curve"),
                                             {"count": counts[i], "bend": f32(0.5), "start": f32([0, 0, 0]),
                                              "direction": f32([0, 1, 0]), "end": f32([1, 0, 0]), "points": single})
        assert numpy.array_equal(points[i].view(numpy.uint32), single.view(numpy.uint32))
        assert (status != 0) == (i == 2)
    assert numpy.all(points[3:] == SENTINEL)  # untouched after it


def test_a_staged_out_keeps_what_the_elements_before_an_abort_wrote(module):
    """Truth results come from C as 32-bit words through a staging array: on an abort, the
    caller's bool out= holds the results of the elements before it, the rest as it was."""
    counts = numpy.int32([2, 2, 9, 2])
    points = numpy.full((4, 4, 3), SENTINEL, f32)
    out = numpy.zeros(4, dtype=bool)
    with pytest.raises(kinema.KernelAbort) as abort:
        module.sample_directed_curve_trimmed(counts, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), points, 0, 0, 0, out=out)
    assert abort.value.index == 2
    assert list(out) == [True, True, False, False]
    # and the int32 results of a polyline batch, written where they lie
    source = numpy.float32([[0, 0, 0], [1, 0, 0], [2, 0, 0]])
    polylines = numpy.full((4, 3, 3), SENTINEL, f32)
    ends = numpy.full(4, 99, dtype=numpy.int32)
    with pytest.raises(kinema.KernelAbort) as abort:
        module.append_polyline(numpy.int32([0, 0, -1, 0]), 3, 10.0, False, True, 1.0, source, source, polylines,
                               out=ends)
    assert abort.value.index == 2 and "Index -1" in abort.value.message
    assert list(ends) == [3, 3, 99, 99]


def test_a_narrowed_engine_array_reports_the_restricted_range(module):
    points = numpy.zeros((10, 3), f32)
    with pytest.raises(kinema.KernelAbort) as abort:
        module.sample_directed_curve(6, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), kinema.EngineArray(points, 3, 3))
    assert abort.value.index is None
    assert abort.value.message.startswith("Index 0 is out of restricted parallel-for range [3...3]")
    assert numpy.all(points == 0)
    # SampleDirectedCurveWholeArray ignores the narrowing
    module.sample_directed_curve_whole_array(6, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), kinema.EngineArray(points, 3, 3))
    assert numpy.array_equal(points[5], [1, 0, 0])


def test_a_version_word_sends_accesses_to_the_safety_check(module):
    word = numpy.zeros(1, dtype=numpy.uint32)
    points = numpy.zeros((3, 3), f32)
    array = kinema.EngineArray(points, version_word=word)
    seen = []
    kinema.set_safety_check_handler(lambda access, handle: seen.append(access) or len(seen) < 2)
    try:
        module.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), array)
        assert seen == []  # the word has not moved: no check
        word[0] |= 2  # writes go to the check, which lets the first through and refuses the second
        with pytest.raises(kinema.KernelAbort) as abort:
            module.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (2, 0, 0), array)
        assert abort.value.type == "System.InvalidOperationException"
        assert seen == ["write", "write"]
        assert numpy.array_equal(points[0], [0, 0, 0]) and points[2][0] == 1  # element 1 refused, 2 from before
    finally:
        kinema.set_safety_check_handler(None)
    module.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (2, 0, 0), array)  # no handler: all go ahead
    assert points[2][0] == 2


def test_a_job_with_an_empty_curve_aborts_at_its_element(module):
    with pytest.raises(kinema.KernelAbort) as abort:
        module.animate_float_job(0, 0, 1, [0, 128], numpy.zeros(0, f32), 0, 1)
    assert abort.value.index == 0 and "of '0' Length" in abort.value.message


def kernel(name):
    return [k for k in kinema.KERNELS if k.python_name == name][0]
