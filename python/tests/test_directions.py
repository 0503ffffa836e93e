"""The catalog's directions, held to the module: a parameter marked read and written changes
a result when its incoming value changes, and no parameter marked written does; an engine
array marked read keeps its bytes, and one marked written receives some."""

import numpy
import pytest

import kinema
import reference
import seeded

ids = lambda kernel: kernel.python_name  # noqa: E731
WITH_WRITTEN = [k for k in kinema.KERNELS if k.batchable and any(p[4] != "read" and p[4] != "value" for p in k.params)]


def results(module, kernel, element, initial):
    status, outputs, result, error = reference.call(module, kernel, element, initial)
    assert status == 0, error
    return [outputs[k] for k in sorted(outputs)] + ([result] if result is not None else [])


@pytest.mark.parametrize("kernel", WITH_WRITTEN, ids=ids)
def test_only_read_and_written_parameters_carry_a_value_into_the_call(module, kernel):
    rng = numpy.random.default_rng(400 + kernel.index)
    written = [p for p in kernel.params if p[4] in ("written", "read and written")]
    for name, py, c_type, kind, direction in written:
        changed = False
        for _ in range(60):
            element = {p[1]: seeded.value(rng, p[3], ()) if p[3] in ("int32", "truth") else
                       seeded.ordinary(rng, (reference.WIDTHS[p[3]],) if p[3] in reference.WIDTHS else (), -3, 3)
                       for p in kernel.params if p[4] != "written"}
            garbage = {q[1]: seeded.ordinary(rng, (reference.WIDTHS[q[3]],) if q[3] in reference.WIDTHS else (), -3, 3)
                       for q in written if q[4] == "written"}
            first = results(module, kernel, element, garbage)
            if direction == "read and written":
                other = dict(element)
                other[py] = seeded.ordinary(rng, numpy.shape(element[py]), -3, 3)
                second = results(module, kernel, other, garbage)
            else:
                second = results(module, kernel, element, {q: numpy.zeros_like(v) for q, v in garbage.items()})
            changed |= not all(seeded.same_bits(x, y) for x, y in zip(first, second))
        assert changed == (direction == "read and written"), "%s.%s: %s" % (kernel.python_name, py, direction)


ARRAY_KERNELS = [k for k in kinema.KERNELS if not k.batchable and not k.is_job]


@pytest.mark.parametrize("kernel", ARRAY_KERNELS, ids=ids)
def test_engine_array_directions(module, kernel):
    rng = numpy.random.default_rng(500 + kernel.index)
    arrays = [p for p in kernel.params if p[3].startswith("array:")]
    written_seen = {p[1]: False for p in arrays}
    read_seen = {p[1]: False for p in arrays}
    for _ in range(40):
        element = {}
        for name, py, c_type, kind, direction in kernel.params:
            if kind.startswith("array:"):
                element[py] = seeded.ordinary(rng, (6, 3), -3, 3)
            elif kind == "int32":
                element[py] = numpy.int32(rng.integers(0, 6))
            elif kind == "truth":
                element[py] = numpy.uint8(rng.integers(0, 2))
            elif kind == "float":
                element[py] = seeded.ordinary(rng, (), 0, 3)
            else:
                element[py] = seeded.ordinary(rng, (3,), -3, 3)
        before = {p[1]: element[p[1]].copy() for p in arrays}
        status, outputs, result, error = reference.call(module, kernel, element)
        for name, py, c_type, kind, direction in arrays:
            changed = not numpy.array_equal(element[py], before[py])
            written_seen[py] |= changed
            assert not changed or direction != "read", "%s writes %s" % (kernel.python_name, py)
            if direction == "read and written" and int(element.get("first", 0)) > 0:
                # the element before the first one written reaches the results
                other = {k: (before[k].copy() if k in before else v) for k, v in element.items()}
                other[py][int(element["first"]) - 1] += numpy.float32(1.5)
                reference.call(module, kernel, other)
                first = int(element["first"])
                read_seen[py] |= not numpy.array_equal(other[py][first:], element[py][first:])
    for name, py, c_type, kind, direction in arrays:
        assert written_seen[py] == (direction != "read"), (kernel.python_name, py)
        if direction == "read and written":
            assert read_seen[py]
