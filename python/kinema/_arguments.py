"""Arguments as numpy arrays of the kernel's own types, and the faults refused before any kernel
runs: wrong dtypes, wrong last axes, shapes that do not broadcast, unusable out= arrays."""

import numpy

FLOAT32 = numpy.dtype(numpy.float32)
INT32 = numpy.dtype(numpy.int32)
UINT8 = numpy.dtype(numpy.uint8)
UINT32 = numpy.dtype(numpy.uint32)
BOOL = numpy.dtype(numpy.bool_)
WIDTHS = {"Float2": 2, "Float3": 3, "Float4": 4, "Quat": 4, "Pose": 7}
CASTINGS = ("no", "equiv", "safe", "same_kind", "unsafe")
INT32_RANGE = (-(2 ** 31), 2 ** 31 - 1)

# The dtype a kind computes in, and how an error message spells the fix.
KIND_DTYPES = {"float": FLOAT32, "int32": INT32, "uint8": UINT8}
FIXES = {FLOAT32: ".astype(numpy.float32)", INT32: ".astype(numpy.int32)", UINT8: ".astype(numpy.uint8)",
         BOOL: ".astype(bool)"}


def width(kind):
    """The record width of a kind (its last axis), or 0 for a scalar kind."""
    return WIDTHS.get(kind, 0)


def check_casting(casting):
    if casting not in CASTINGS:
        raise ValueError("casting must be one of %s, not %r" % (", ".join(CASTINGS), casting))


def _is_numpy(value):
    return isinstance(value, (numpy.ndarray, numpy.generic))


def as_array(name, kind, value, casting):
    """value as an array of kind's dtype. A native array of that dtype is returned as it is (no
    copy, whatever its strides); another numpy array or scalar is cast only as far as casting
    allows; Python numbers and sequences convert as numpy converts them."""
    if kind == "truth":
        return _as_truth(name, value, casting)
    target = KIND_DTYPES["float" if kind in WIDTHS else kind]
    if _is_numpy(value):
        array = numpy.asarray(value)
        if array.dtype == target:
            return array
        if numpy.can_cast(array.dtype, target, casting):
            return array.astype(target)
        raise TypeError(
            "%s: a %s array is refused: the kernel computes in %s; pass x%s, or casting=\"same_kind\" to "
            "have it cast here" % (name, array.dtype, target, FIXES[target]))
    try:
        array = numpy.asarray(value)
    except (ValueError, TypeError) as error:  # ragged sequences, objects numpy cannot take
        raise TypeError("%s: cannot be read as an array of %s: %s" % (name, target, error))
    if target == FLOAT32:
        if array.dtype.kind not in "biuf":
            raise TypeError("%s: takes numbers, got %r" % (name, _short(value)))
        return array.astype(FLOAT32)
    if array.dtype.kind not in "biu":
        raise TypeError("%s: takes whole numbers (%s), got %r" % (name, target, _short(value)))
    if array.size and (array.min() < _range(target)[0] or array.max() > _range(target)[1]):
        raise ValueError("%s: %r is outside the range of %s" % (name, _short(value), target))
    return array.astype(target)


def _range(dtype):
    info = numpy.iinfo(dtype)
    return int(info.min), int(info.max)


def _as_truth(name, value, casting):
    """Truth values pass as one byte each, of which the kernel reads bit 0: bool arrays and
    uint8 arrays go as they are (uint8 2 is false, 3 true, as in the engine); Python values
    convert by their truth (2 is True)."""
    if _is_numpy(value):
        array = numpy.asarray(value)
        if array.dtype in (BOOL, UINT8):
            return array
        if numpy.can_cast(array.dtype, BOOL, casting):
            return array.astype(BOOL)
        raise TypeError(
            "%s: a %s array is refused for a truth value: pass x.astype(bool) (or a uint8 array, of which "
            "bit 0 counts), or casting=\"same_kind\"" % (name, array.dtype))
    try:
        array = numpy.asarray(value)
    except (ValueError, TypeError) as error:
        raise TypeError("%s: cannot be read as truth values: %s" % (name, error))
    if array.dtype.kind not in "biu":
        raise TypeError("%s: takes truth values (bool), got %r" % (name, _short(value)))
    return array.astype(BOOL)


def _short(value):
    text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def leading_shape(name, kind, array):
    """The shape over which an argument broadcasts: all but the record axis."""
    w = width(kind)
    if not w:
        return array.shape
    if array.ndim == 0 or array.shape[-1] != w:
        raise ValueError("%s: a %s has %d components on the last axis; got shape %s"
                         % (name, kind, w, tuple(array.shape)))
    return array.shape[:-1]


def broadcast(named_shapes):
    """The broadcast shape of (name, shape) pairs, or a ValueError naming the first pair
    that does not fit the others."""
    shape = ()
    for name, s in named_shapes:
        try:
            shape = numpy.broadcast_shapes(shape, s)
        except ValueError:
            raise ValueError("%s: shape %s does not broadcast with the other arguments' %s"
                             % (name, tuple(s), tuple(shape)))
    return shape


def packed(array, w):
    """Whether C can take the array's elements where they are: aligned, and each record's
    components 4 bytes apart as the C records lay them out."""
    if not array.flags.aligned or not array.dtype.isnative:
        return False
    return not w or array.shape[-1] <= 1 or array.strides[-1] == array.itemsize


def check_out(name, array, shape, dtype):
    """A caller's out= array: exactly the result's shape and dtype, and writeable."""
    if not isinstance(array, numpy.ndarray):
        raise TypeError("out=: %s must be a numpy array, got %s" % (name, type(array).__name__))
    if array.dtype != dtype:
        raise TypeError("out=: %s must be a %s array, got %s" % (name, dtype, array.dtype))
    if array.shape != tuple(shape):
        raise ValueError("out=: %s must have shape %s, got %s" % (name, tuple(shape), array.shape))
    if not array.flags.writeable:
        raise ValueError("out=: %s is not writeable" % name)


def same_memory(a, b):
    """a and b are the very same elements: one start, one shape, one set of strides."""
    return (a.__array_interface__["data"][0] == b.__array_interface__["data"][0] and a.shape == b.shape
            and a.strides == b.strides and a.itemsize == b.itemsize)


def overlap(a, b):
    """Whether a and b share any byte; where numpy cannot settle it cheaply, they are taken to."""
    if not numpy.may_share_memory(a, b):
        return False
    try:
        return numpy.shares_memory(a, b, max_work=100000)
    except numpy.TooHardError:
        return True
