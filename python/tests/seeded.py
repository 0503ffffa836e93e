"""Seeded inputs: float32 bit patterns with the special values mixed in at a high rate."""

import numpy

# +-0, +-inf, quiet and signalling NaNs of both signs with payloads, subnormals, the extremes.
SPECIAL_BITS = numpy.array([
    0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7FC12345, 0xFFD00001,
    0x7FA00001, 0xFF812345, 0x00000001, 0x807FFFFF, 0x00400000, 0x7F7FFFFF, 0xFF7FFFFF, 0x00800000,
    0x3F800000, 0xBF800000, 0x3F000000,
], dtype=numpy.uint32)
INTS = numpy.array([-2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 16, 33], dtype=numpy.int32)
TRUTH_BYTES = numpy.array([0, 1, 2, 3, 255], dtype=numpy.uint8)


def floats(rng, shape):
    """A quarter each: ordinary values in [-4, 4], values in [0, 1], special values, raw bits.
    Built as bits throughout, so that every NaN keeps its payload."""
    n = int(numpy.prod(shape, dtype=numpy.int64))
    choice = rng.integers(0, 4, n)
    ordinary = rng.uniform(-4, 4, n).astype(numpy.float32).view(numpy.uint32)
    unit = rng.uniform(0, 1, n).astype(numpy.float32).view(numpy.uint32)
    special = SPECIAL_BITS[rng.integers(0, len(SPECIAL_BITS), n)]
    raw = rng.integers(0, 2 ** 32, n, dtype=numpy.uint64).astype(numpy.uint32)
    bits = numpy.where(choice == 0, ordinary, numpy.where(choice == 1, unit, numpy.where(choice == 2, special, raw)))
    return bits.astype(numpy.uint32).view(numpy.float32).reshape(shape)


def ordinary(rng, shape, low=-4.0, high=4.0):
    return rng.uniform(low, high, shape).astype(numpy.float32)


def value(rng, kind, leading):
    """Seeded values of one parameter kind, shape leading + the record axis."""
    widths = {"Float2": 2, "Float3": 3, "Float4": 4, "Quat": 4, "Pose": 7}
    if kind == "int32":
        return INTS[rng.integers(0, len(INTS), leading)]
    if kind == "truth":
        return TRUTH_BYTES[rng.integers(0, len(TRUTH_BYTES), leading)]
    if kind == "uint8":
        return rng.integers(0, 256, leading).astype(numpy.uint8)
    return floats(rng, tuple(leading) + ((widths[kind],) if kind in widths else ()))


def same_bits(a, b):
    a, b = numpy.asarray(a), numpy.asarray(b)
    if a.dtype == numpy.bool_:
        a = a.astype(numpy.uint32)
    if b.dtype == numpy.bool_:
        b = b.astype(numpy.uint32)
    if a.dtype.itemsize != b.dtype.itemsize:
        return False
    view = {4: numpy.uint32, 1: numpy.uint8}[a.dtype.itemsize]
    return a.shape == b.shape and numpy.array_equal(a.view(view), b.view(view))
