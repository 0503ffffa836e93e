"""numpy's conventions: leading axes broadcast, strided and empty inputs, out=, in place, and
read-and-written parameters. Each case is held to the same call on plain contiguous arrays,
whose bits test_bits.py holds to the host library."""

import numpy
import pytest

import kinema
import seeded

BATCHABLE = [k for k in kinema.KERNELS if k.batchable]
ids = lambda kernel: kernel.python_name  # noqa: E731
WIDTHS = {"Float2": 2, "Float3": 3, "Float4": 4, "Quat": 4, "Pose": 7}


def inputs_of(kernel):
    return [p for p in kernel.params if p[4] != "written"]


def record(kind):
    return (WIDTHS[kind],) if kind in WIDTHS else ()


def as_tuple(returned):
    return returned if isinstance(returned, tuple) else (returned,)


def same(first, second):
    first, second = as_tuple(first), as_tuple(second)
    return len(first) == len(second) and all(seeded.same_bits(a, b) for a, b in zip(first, second))


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
def test_leading_axes_broadcast_as_numpy_broadcasts(module, kernel):
    """Inputs of shapes (4, 1), (5,) and () meet at (4, 5): the same bits as on copies
    broadcast out in full."""
    rng = numpy.random.default_rng(kernel.index)
    shapes = [(4, 1), (5,), ()] if len(inputs_of(kernel)) > 1 else [(4, 5)]
    args = [seeded.value(rng, p[3], shapes[i % len(shapes)]) for i, p in enumerate(inputs_of(kernel))]
    full = [numpy.broadcast_to(a, (4, 5) + record(p[3])).copy() for a, p in zip(args, inputs_of(kernel))]
    fn = getattr(module, kernel.python_name)
    got = fn(*args)
    assert all(r.shape[:2] == (4, 5) for r in as_tuple(got))
    assert same(got, fn(*full))


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
def test_strided_inputs_are_read_through_their_strides(module, kernel):
    """Every other row, reversed, of a larger array; and Fortran-ordered 2-D batches."""
    rng = numpy.random.default_rng(100 + kernel.index)
    args = [seeded.value(rng, p[3], (24,)) for p in inputs_of(kernel)]
    strided = [a[::-2] for a in args]
    fn = getattr(module, kernel.python_name)
    assert same(fn(*strided), fn(*[numpy.ascontiguousarray(a) for a in strided]))
    grid = [seeded.value(rng, p[3], (6, 4)) for p in inputs_of(kernel)]
    fortran = [numpy.asfortranarray(g) if g.ndim else g for g in grid]
    assert same(fn(*fortran), fn(*grid))


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
def test_out_writes_the_callers_arrays_also_strided_ones(module, kernel):
    rng = numpy.random.default_rng(200 + kernel.index)
    args = [seeded.value(rng, p[3], (10,)) for p in inputs_of(kernel)]
    fn = getattr(module, kernel.python_name)
    expected = as_tuple(fn(*args))
    # Each output a view into a larger array: every other element, and for records a
    # component axis that is not packed (written through a staging copy).
    holders = [numpy.full((20,) + e.shape[1:] + ((2,) if e.ndim > 1 else ()), 7, dtype=e.dtype) for e in expected]
    outs = tuple(h[::2, ..., 0] if e.ndim > 1 else h[::2] for h, e in zip(holders, expected))
    returned = fn(*args, out=outs if len(outs) > 1 else outs[0])
    assert all(r is o for r, o in zip(as_tuple(returned), outs))
    assert same(outs, expected)
    for h, e in zip(holders, expected):  # nothing written between the elements
        sentinel = numpy.array(7).astype(e.dtype)
        assert numpy.all(h[1::2] == sentinel) and (e.ndim == 1 or numpy.all(h[::2, ..., 1] == sentinel))


@pytest.mark.parametrize("kernel", BATCHABLE, ids=ids)
def test_empty_inputs_give_empty_results(module, kernel):
    args = [numpy.zeros((0,) + record(p[3]), dtype={"int32": numpy.int32, "truth": numpy.bool_}.get(p[3], numpy.float32))
            for p in inputs_of(kernel)]
    returned = as_tuple(getattr(module, kernel.python_name)(*args))
    assert all(r.shape[:1] == (0,) for r in returned)


def test_a_single_call_gives_numpy_scalars_and_small_arrays(module):
    d = module.distance_squared3((1, 2, 3), (4, 6, 3))
    assert type(d) is numpy.float32 and d == 25
    direction, squared, distance = module.direction_and_distance3(numpy.float32([0, 0, 0]), numpy.float32([0, 3, 4]))
    assert direction.shape == (3,) and type(squared) is numpy.float32 and distance == 5
    assert type(module.is_within_distance3((0, 0, 0), (1, 0, 0), 2.0)) is numpy.bool_


def test_read_and_written_parameters_come_back_and_update_in_place_through_out(module):
    rng = numpy.random.default_rng(7)
    current = rng.normal(size=(8, 7)).astype(numpy.float32)
    scale = rng.normal(size=(8, 3)).astype(numpy.float32)
    target = rng.normal(size=(8, 7)).astype(numpy.float32)
    target_scale = rng.normal(size=(8, 3)).astype(numpy.float32)
    elapsed = rng.uniform(0, 1, 8).astype(numpy.float32)
    before = current.copy(), scale.copy(), elapsed.copy()
    new = module.advance_transform_transition(current, scale, target, target_scale, 0.25, 2.0, elapsed)
    assert all(seeded.same_bits(a, b) for a, b in zip((current, scale, elapsed), before))  # inputs untouched
    assert seeded.same_bits(new[2], elapsed + numpy.float32(0.25))
    returned = module.advance_transform_transition(current, scale, target, target_scale, 0.25, 2.0, elapsed,
                                                   out=(current, scale, elapsed))
    assert returned[0] is current and same(returned, new)
    # a broadcast state is copied into each element's output before the kernel reads it
    one = module.advance_transform_transition(before[0][0], before[1][0], target, target_scale, 0.25, 2.0, 0.5)
    each = module.advance_transform_transition(numpy.repeat(before[0][:1], 8, 0), numpy.repeat(before[1][:1], 8, 0),
                                               target, target_scale, 0.25, 2.0, numpy.full(8, 0.5, numpy.float32))
    assert same(one, each)


def test_in_place_runs_as_the_c_call_with_the_same_pointers(module):
    """out=a, exactly a, gives what the C call gives with one record for a and out (a kernel
    that writes its output a component at a time reads its own writes)."""
    import ctypes
    import reference
    rng = numpy.random.default_rng(11)
    a = seeded.ordinary(rng, (50, 3), -2, 2)
    b = seeded.ordinary(rng, (50, 3), -2, 2)
    a[::3] = b[::3] + numpy.float32(0.5)  # components that change and some that do not
    eps = numpy.float32(0.25)
    for name in ("changed_axis_ratio3", "changed_axis_ratio3_2", "multiply_components3", "subtract_scaled3"):
        kernel = [k for k in kinema.KERNELS if k.python_name == name][0]
        extra = (eps,) if len(inputs_of(kernel)) == 3 else ()
        mine = a.copy()
        getattr(module, name)(mine, b, *extra, out=mine)
        # the same in place on records whose components are not packed (C writes a staging copy)
        spread = numpy.zeros((50, 3, 2), numpy.float32)
        spread[..., 0] = a
        getattr(module, name)(spread[..., 0], b, *extra, out=spread[..., 0])
        assert seeded.same_bits(spread[..., 0], mine), name
        function = getattr(reference.cdll(), "Kinema" + kernel.c_name)
        for i in range(len(a)):
            record = (ctypes.c_float * 3)(*a[i])
            other = (ctypes.c_float * 3).from_buffer_copy(b[i].tobytes())
            args = [ctypes.c_void_p(module.handle), record, other] + [ctypes.c_float(e) for e in extra] + [record]
            assert function(*args) == 0
            assert seeded.same_bits(mine[i], numpy.frombuffer(bytes(record), numpy.float32)), (name, i)
