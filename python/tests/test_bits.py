"""Every export through Python gives the bits of the host library's single call, element for
element: seeded inputs with the special values (NaN payloads included), compared as bits."""

import numpy
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kinema
import reference
import seeded

BATCHABLE = [k for k in kinema.KERNELS if k.batchable]
ARRAY_KERNELS = [k for k in kinema.KERNELS if not k.batchable and not k.is_job]
JOBS = [k for k in kinema.KERNELS if k.is_job]
ids = lambda kernel: kernel.python_name  # noqa: E731


def inputs_of(kernel):
    return [p for p in kernel.params if p[4] != "written" or p[3].startswith("array:")]


def outputs_of(kernel):
    """The names of what the package returns, in its order; "result" for the return value."""
    names = [p[1] for p in kernel.params if p[4] in ("written", "read and written") and not p[3].startswith("array:")]
    return names + (["result"] if kernel.result else [])


def reference_element(module, kernel, inputs, i):
    status, outputs, result, error = reference.call(module, kernel, {k: v[i] for k, v in inputs.items()})
    assert status == 0, error
    outputs["result"] = result
    return outputs


def as_tuple(returned):
    return returned if isinstance(returned, tuple) else (returned,)


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
def test_every_element_of_a_batch_has_the_single_calls_bits(module, kernel):
    rng = numpy.random.default_rng(kernel.index)
    n = 300
    inputs = {p[1]: seeded.value(rng, p[3], (n,)) for p in inputs_of(kernel)}
    returned = as_tuple(getattr(module, kernel.python_name)(*[inputs[p[1]] for p in inputs_of(kernel)]))
    names = outputs_of(kernel)
    assert len(returned) == len(names)
    expected = [reference_element(module, kernel, inputs, i) for i in range(n)]
    for name, got in zip(names, returned):
        want = numpy.array([e[name] for e in expected])
        if kernel.result == "truth" and name == "result":
            assert got.dtype == numpy.bool_ and set(numpy.unique(want)) <= {0, 1}
        assert seeded.same_bits(got, want), "%s: %s differs at %s" % (
            kernel.python_name, name, numpy.nonzero(got.astype(want.dtype) != want)[0][:5])


@pytest.mark.parametrize("kernel", [k for k in BATCHABLE if all(p[4] in ("value", "read") for p in inputs_of(k))],
                         ids=ids)
def test_a_call_with_python_numbers_converts_them_as_numpy_does(module, kernel):
    rng = numpy.random.default_rng(1000 + kernel.index)
    for _ in range(20):
        python, element = [], {}
        for p in inputs_of(kernel):
            if p[3] == "int32":
                value = int(rng.integers(-3, 40))
            elif p[3] == "truth":
                value = bool(rng.integers(0, 2))
            elif p[3] == "float":
                value = float(rng.normal() * 3)
            else:
                value = tuple(float(x) for x in rng.normal(size=reference.WIDTHS[p[3]]) * 3)
            python.append(value)
            element[p[1]] = numpy.asarray(value).astype({"int32": numpy.int32, "truth": numpy.uint8}.get(p[3], numpy.float32))
        returned = as_tuple(getattr(module, kernel.python_name)(*python))
        status, outputs, result, error = reference.call(module, kernel, element)
        outputs["result"] = result
        for name, got in zip(outputs_of(kernel), returned):
            assert seeded.same_bits(numpy.asarray(got).reshape(-1), numpy.asarray(outputs[name]).reshape(-1))
            if name == "result" or numpy.size(outputs[name]) == 1:
                assert isinstance(got, numpy.generic)  # a scalar call gives a numpy scalar


def array_kernel_inputs(kernel, rng, count, length):
    inputs = {}
    for name, py, c_type, kind, direction in inputs_of(kernel):
        if kind.startswith("array:"):
            inputs[py] = seeded.floats(rng, (count, length, 3))
        elif kind == "float" and py in ("bend", "weight", "start_trim", "end_trim", "min_length", "max_length"):
            # mostly values that let the kernel write, the special ones now and then
            inputs[py] = numpy.where(rng.random(count) < 0.8, seeded.ordinary(rng, count, 0, 2), seeded.floats(rng, count))
        elif kind in reference.WIDTHS:
            inputs[py] = numpy.where(rng.random((count, 1)) < 0.8, seeded.ordinary(rng, (count, 3), -8, 8),
                                     seeded.floats(rng, (count, 3)))
        else:
            inputs[py] = seeded.value(rng, kind, (count,))
    return inputs


@pytest.mark.parametrize("kernel", ARRAY_KERNELS, ids=ids)
def test_array_kernels_write_the_single_calls_bits(module, kernel):
    """Elements that run through go as one call over a leading axis; each element that fails
    raises KernelAbort with the report's type and message, having written what the single
    call writes."""
    rng = numpy.random.default_rng(2000 + kernel.index)
    count, length = 60, 6
    inputs = array_kernel_inputs(kernel, rng, count, length)
    arrays = [p[1] for p in inputs_of(kernel) if p[3].startswith("array:")]
    expected, failing = [], []
    for i in range(count):
        element = {k: (v[i].copy() if k in arrays else v[i]) for k, v in inputs.items()}
        status, outputs, result, error = reference.call(module, kernel, element)
        expected.append((status, outputs, result, error))
        if status:
            failing.append(i)
    passing = [i for i in range(count) if i not in failing]
    assert len(passing) >= count // 3, "the seeded inputs should mostly run through"
    fn = getattr(module, kernel.python_name)
    batch = {k: v[passing].copy() for k, v in inputs.items()}
    returned = fn(*[batch[p[1]] for p in inputs_of(kernel)])
    for j, i in enumerate(passing):
        status, outputs, result, error = expected[i]
        for name in arrays:
            if [p for p in kernel.params if p[1] == name][0][4] != "read":
                assert seeded.same_bits(batch[name][j], outputs[name])
        if kernel.result:
            assert seeded.same_bits(returned[j], result)
    for i in failing:
        single = {k: v[i].copy() for k, v in inputs.items()}
        with pytest.raises(kinema.KernelAbort) as abort:
            fn(*[single[p[1]] for p in inputs_of(kernel)])
        status, outputs, result, error = expected[i]
        assert (abort.value.type.encode(), abort.value.message.encode()) == error
        assert abort.value.index is None
        for name in arrays:
            assert seeded.same_bits(single[name], outputs[name])


JOB_WIDTHS = {"job:float": 1, "job:Float2": 2, "job:Float3": 3, "job:Float4": 4, "job:Float4Weighted": 4}


def job_record(kind, fields, samples, output):
    """The job record's bytes at the offsets kinema/kernels.h states, with views made by the
    host library over samples and output."""
    import ctypes
    w = JOB_WIDTHS[kind]
    align = lambda x: (x + 7) // 8 * 8  # noqa: E731
    curve = align(12 * w + 1)
    previous = curve + 56
    smoothing = previous + 4 * w
    out = align(smoothing + 4)
    size = out + 48 + (8 if kind == "job:Float4Weighted" else 0)
    record = (ctypes.c_uint8 * size)()
    put = lambda offset, value: ctypes.memmove(ctypes.addressof(record) + offset, numpy.ascontiguousarray(value).tobytes(), numpy.asarray(value).nbytes)  # noqa: E731,E501
    view = reference.cdll().KinemaViewOf
    view.restype = kinema._library.ArrayView
    view.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
    put(0, fields["base_value"])
    put(4 * w, fields["from_"])
    put(8 * w, fields["to"])
    put(12 * w, fields["progress"])
    samples_view = view(samples.ctypes.data, len(samples), None)
    ctypes.memmove(ctypes.addressof(record) + curve, ctypes.addressof(samples_view), 48)
    put(curve + 48, numpy.int32(fields["pre_wrap"]))
    put(curve + 52, numpy.int32(fields["post_wrap"]))
    put(previous, fields["previous_value"])
    put(smoothing, fields["smoothing"])
    output_view = view(output.ctypes.data, len(output), None)
    ctypes.memmove(ctypes.addressof(record) + out, ctypes.addressof(output_view), 48)
    if kind == "job:Float4Weighted":
        put(out + 48, fields["blend_mode"])
        put(out + 52, fields["weight"])
    return record


@pytest.mark.parametrize("kernel", JOBS, ids=ids)
def test_jobs_write_the_single_calls_bits(module, kernel):
    import ctypes
    kind = kernel.params[0][3]
    w = JOB_WIDTHS[kind]
    record_shape = (w,) if w > 1 else ()
    rng = numpy.random.default_rng(3000 + kernel.index)
    count = 200
    fields = {name: seeded.floats(rng, (count,) + record_shape) for name in ("base_value", "from_", "to", "previous_value")}
    fields["progress"] = rng.integers(0, 256, count).astype(numpy.uint8)
    fields["smoothing"] = numpy.where(rng.random(count) < 0.7, seeded.ordinary(rng, count, 0, 1), seeded.floats(rng, count))
    extra = ["blend_mode", "weight"] if kind == "job:Float4Weighted" else []
    if extra:
        fields["blend_mode"] = rng.integers(0, 4, count).astype(numpy.uint8)
        fields["weight"] = seeded.floats(rng, count)
    names = ["base_value", "from_", "to", "progress", "curve", "previous_value", "smoothing"] + extra
    for pre, post, n in ((0, 0, 2), (2, 4, 5), (4, 2, 1), (7, 2, 9)):
        samples = seeded.floats(rng, n)
        curve = kinema.BakedCurve(samples, pre, post)
        got = getattr(module, kernel.python_name)(*[curve if k == "curve" else fields[k] for k in names])
        function = getattr(reference.cdll(), "Kinema" + kernel.c_name)
        for i in range(count):
            output = numpy.zeros((1,) + record_shape, numpy.float32)
            element = {k: v[i] for k, v in fields.items()}
            element.update(pre_wrap=pre, post_wrap=post)
            record = job_record(kind, element, samples, output)
            assert function(ctypes.c_void_p(module.handle), record) == 0
            assert seeded.same_bits(got[i], output[0]), "element %d" % i


BITS = st.integers(min_value=0, max_value=2 ** 32 - 1)


def drawn(data, kind, count):
    """count values of a kind from bit patterns hypothesis chooses (and shrinks)."""
    if kind == "int32":
        return numpy.int32(data.draw(st.lists(st.integers(-3, 40), min_size=count, max_size=count)))
    if kind == "truth":
        return numpy.uint8(data.draw(st.lists(st.integers(0, 255), min_size=count, max_size=count)))
    w = reference.WIDTHS.get(kind, 1)
    bits = numpy.uint32(data.draw(st.lists(BITS, min_size=count * w, max_size=count * w)))
    return bits.view(numpy.float32).reshape((count, w) if kind in reference.WIDTHS else (count,))


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
@settings(max_examples=12, deadline=None)
@given(data=st.data())
def test_any_float32_bit_patterns_give_the_single_calls_bits(module, kernel, data):
    count = data.draw(st.integers(1, 6))
    inputs = {p[1]: drawn(data, p[3], count) for p in inputs_of(kernel)}
    returned = as_tuple(getattr(module, kernel.python_name)(*[inputs[p[1]] for p in inputs_of(kernel)]))
    expected = [reference_element(module, kernel, inputs, i) for i in range(count)]
    for name, got in zip(outputs_of(kernel), returned):
        assert seeded.same_bits(got, numpy.array([e[name] for e in expected])), name
