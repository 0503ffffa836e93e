"""Engine arrays over numpy memory, baked curves, and the safety-check handler.

A kernel that takes an engine array touches only indices in the view's [min_index, max_index]
and reports any other through its failure report (kinema.KernelAbort); every access also
tests the array's safety handle against its version word, and sends a mismatch to the
safety check, which lets the access through unless a handler says otherwise.
"""

import ctypes

import numpy

from . import _arguments as A
from ._library import ArrayView, SAFETY_CHECK_HANDLER, SafetyHandle, library

CURVE_HOLD = 0  # any value but the two below holds the end sample
CURVE_LOOP = 2
CURVE_PING_PONG = 4
BLEND_ADDITIVE = 1
BLEND_BLEND = 2


class EngineArray(object):
    """A numpy array as the engine hands an array to a kernel.

    data: float32, C-contiguous in its element axes: (..., n) for float elements, (..., n, 3)
      for Float3 and so on. Leading axes, if any, hold one engine array per element of a call.
      The kernel reads and writes data itself: nothing is copied.
    min_index, max_index: the range the kernel may touch (default: the whole array, 0 and
      n - 1), as the engine narrows an array it hands to parallel workers; within [0, n - 1],
      or empty (min_index > max_index).
    version_word: None (the host library's own word, which never changes: every access goes
      ahead), or a writeable numpy uint32 array of one element. The view's safety handle is
      issued against its value now, with bits 0 to 2 cleared; set bit 0 afterwards to send
      every read to the safety check (kinema.set_safety_check_handler), bit 1 every write.

    A plain numpy array passed where a kernel takes an engine array stands for
    EngineArray(array): the whole range, every access allowed.
    """

    def __init__(self, data, min_index=None, max_index=None, version_word=None, name="data"):
        if isinstance(data, EngineArray):
            data = data.data
        if not isinstance(data, numpy.ndarray):
            raise TypeError("%s: an engine array is a numpy float32 array, got %s" % (name, type(data).__name__))
        self.data = data
        n = data.shape[-1] if data.ndim else 0
        self._min = min_index
        self._max = max_index
        self.version_word = version_word
        if version_word is not None:
            if (not isinstance(version_word, numpy.ndarray) or version_word.dtype != A.UINT32
                    or version_word.size != 1 or not version_word.flags.writeable or not version_word.flags.aligned):
                raise TypeError("%s: version_word must be a writeable numpy uint32 array of one element" % name)
            self._version = int(version_word.reshape(-1)[0]) & ~7
        self._element = None
        del n

    @property
    def min_index(self):
        return 0 if self._min is None else self._min

    @property
    def max_index(self):
        return self.length - 1 if self._max is None else self._max

    @property
    def length(self):
        if self._element is None:
            raise ValueError("the element type is known once a kernel takes the array")
        return self.data.shape[-2] if self._element else self.data.shape[-1]

    def check(self, name, element, written):
        """Refuses what C could not take as it is: nothing here is ever copied."""
        w = A.width(element)
        data = self.data
        axes = 2 if w else 1
        if data.dtype != A.FLOAT32:
            raise TypeError("%s: an engine array of %s must be a float32 array, got %s; pass x.astype(numpy.float32) "
                            "(the kernel writes into the array itself, so it is never converted)"
                            % (name, element, data.dtype))
        if data.ndim < axes or (w and data.shape[-1] != w):
            raise ValueError("%s: an engine array of %s has shape (..., n%s), got %s"
                             % (name, element, ", %d" % w if w else "", data.shape))
        inner = data.strides[-axes:]
        expected = (w * 4, 4) if w else (4,)
        if (tuple(inner) != expected and data.shape[-axes] > 1) or not data.flags.aligned:
            raise ValueError("%s: an engine array's elements must lie packed one after another (C-contiguous in "
                             "its last %d axes); pass numpy.ascontiguousarray(x)" % (name, axes))
        if written and not data.flags.writeable:
            raise ValueError("%s: the kernel writes into this engine array, which is not writeable" % name)
        n = data.shape[-axes]
        if n > 2 ** 31 - 1:
            raise ValueError("%s: an engine array holds at most 2**31 - 1 elements" % name)
        self._element = w
        low = self.min_index
        high = self.max_index
        for label, value in (("min_index", low), ("max_index", high)):
            if not isinstance(value, (int, numpy.integer)):
                raise TypeError("%s: %s must be an integer" % (name, label))
        if low <= high and (low < 0 or high > n - 1):
            raise ValueError("%s: the range [%d, %d] must lie within the array's [0, %d] (or be empty)"
                             % (name, low, high, n - 1))

    def view_at(self, address):
        """The ArrayView of the engine array whose element 0 lies at address."""
        lib = library()
        word = None if self.version_word is None else self.version_word.__array_interface__["data"][0]
        view = lib.cdll.KinemaViewOf(address, self.length, word)
        if word is not None:
            view.version = self._version
        view.minIndex = self.min_index
        view.maxIndex = self.max_index
        return view


def view_of(array, name, element, written):
    """array (a numpy array or an EngineArray) as a checked EngineArray."""
    engine = array if isinstance(array, EngineArray) else EngineArray(array, name=name)
    engine.check(name, element, written)
    return engine


class BakedCurve(object):
    """An animation curve sampled at equal steps over [0, 1]: sample k of n at k / (n - 1).

    samples: a float32 array of n samples (or an EngineArray over one, to narrow its range);
    pre_wrap, post_wrap: what happens before 0 and after 1: kinema.CURVE_LOOP,
    kinema.CURVE_PING_PONG, or any other value (kinema.CURVE_HOLD) to hold the end sample.
    Python lists convert to float32; other dtypes are refused, since the job reads the samples
    where they lie.
    """

    def __init__(self, samples, pre_wrap=CURVE_HOLD, post_wrap=CURVE_HOLD):
        if not isinstance(samples, (numpy.ndarray, EngineArray)):
            samples = A.as_array("curve", "float", samples, "safe")
        self.samples = samples if isinstance(samples, EngineArray) else EngineArray(samples, name="curve")
        for label, value in (("pre_wrap", pre_wrap), ("post_wrap", post_wrap)):
            if not isinstance(value, (int, numpy.integer)) or not A.INT32_RANGE[0] <= value <= A.INT32_RANGE[1]:
                raise TypeError("curve: %s must be a 32-bit integer" % label)
        self.pre_wrap = int(pre_wrap)
        self.post_wrap = int(post_wrap)
        self.samples.check("curve", "float", False)
        if self.samples.data.ndim != 1:
            raise ValueError("curve: the samples are one axis of floats, got shape %s" % (self.samples.data.shape,))


_handler = None  # the ctypes callback, kept alive while the host library may call it


def set_safety_check_handler(handler):
    """Decides the accesses whose safety handle no longer matches its version word.

    handler(access, handle) is called with access "read" or "write" and the handle (its
    versionNode address, version and staticSafetyId) from the thread running the kernel; a
    true result lets the access go ahead, a false one refuses it and the kernel call raises
    kinema.KernelAbort("System.InvalidOperationException", ...). Without a handler (None, the
    default) every access goes ahead. Process-wide, as in the engine.
    """
    global _handler
    lib = library()
    if handler is None:
        lib.cdll.KinemaSetSafetyCheckHandler(SAFETY_CHECK_HANDLER(), None)
        _handler = None
        return

    def decide(context, access, handle):
        try:
            copy = SafetyHandle.from_buffer_copy(handle.contents)
            return 1 if handler("read" if access == 0 else "write", copy) else 0
        except Exception:  # an exception cannot cross the C frames: it refuses the access
            return 0

    callback = SAFETY_CHECK_HANDLER(decide)
    lib.cdll.KinemaSetSafetyCheckHandler(callback, None)
    _handler = callback


__all__ = ["EngineArray", "BakedCurve", "set_safety_check_handler", "ArrayView", "ctypes"]
