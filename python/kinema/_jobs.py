"""The value-animation jobs as functions: the record's fields as arguments, broadcast like any
kernel's, one job record per element, each job run by the host library in C order.

Without output=, element i's job writes into element i of the returned array (through a
one-element engine array over it). With output= (a float32 array or kinema.EngineArray of the
value type) one job writes element 0 of it, as in the engine; then every field must be a
single value.
"""

import ctypes
import inspect

import numpy

from . import _arguments as A
from ._arrays import BakedCurve, EngineArray, view_of
from ._errors import KernelAbort
from ._library import ArrayView, KINEMA_OK


class BakedCurveRecord(ctypes.Structure):
    _fields_ = [("samples", ArrayView), ("preWrapMode", ctypes.c_int32), ("postWrapMode", ctypes.c_int32)]


def _record(width):
    value = ctypes.c_float * max(width, 1)

    class Record(ctypes.Structure):
        _fields_ = [("baseValue", value), ("from_", value), ("to", value), ("progress", ctypes.c_uint8),
                    ("curve", BakedCurveRecord), ("previousValue", value), ("smoothing", ctypes.c_float),
                    ("output", ArrayView)]

    return Record


RECORDS = {"float": _record(0), "Float2": _record(2), "Float3": _record(3), "Float4": _record(4)}


class WeightedRecord(ctypes.Structure):
    _fields_ = [("job", RECORDS["Float4"]), ("blendMode", ctypes.c_uint8), ("weight", ctypes.c_float)]


# The engine's layouts, as kinema/kernels.h states them.
assert [ctypes.sizeof(RECORDS[k]) for k in ("float", "Float2", "Float3", "Float4")] == [128, 152, 160, 184]
assert ctypes.sizeof(WeightedRecord) == 192 and WeightedRecord.weight.offset == 188

FIELDS = [("base_value", "baseValue", "value"), ("from_", "from_", "value"), ("to", "to", "value"),
          ("progress", "progress", "uint8"), ("curve", None, "curve"), ("previous_value", "previousValue", "value"),
          ("smoothing", "smoothing", "float")]
WEIGHTED_FIELDS = [("blend_mode", "blendMode", "uint8"), ("weight", "weight", "float")]

JOB_DOC = """
Parameters (leading axes broadcast; a value of Float3 is (..., 3) float32, and so on):
  base_value, from_, to, previous_value: the value type{weighted_base}
  progress: uint8, in 255ths
  curve: kinema.BakedCurve, or a float32 array of samples (held at both ends); one for all elements
  smoothing: float32{weighted}
  output: optional engine array (keyword) to write element 0 of, as the engine does; a single job then

Returns the animated values, of the broadcast shape (or output, when given).
"""


class JobSpec(object):
    def __init__(self, kernel):
        self.kernel = kernel
        kind = kernel.params[0][3].split(":")[1]
        self.weighted = kind == "Float4Weighted"
        self.value_kind = "Float4" if self.weighted else kind
        self.width = A.width(self.value_kind)
        self.record = WeightedRecord if self.weighted else RECORDS[self.value_kind]
        self.fields = FIELDS + (WEIGHTED_FIELDS if self.weighted else [])
        self.names = [f[0] for f in self.fields]


def call(spec, module, args, kwargs):
    output = kwargs.pop("output", None)
    casting = kwargs.pop("casting", "safe")
    A.check_casting(casting)
    name = spec.kernel.python_name
    if len(args) > len(spec.names):
        raise TypeError("%s() takes %d arguments, %d given" % (name, len(spec.names), len(args)))
    values = dict(zip(spec.names, args))
    for key, value in kwargs.items():
        if key not in spec.names:
            raise TypeError("%s() has no parameter %r" % (name, key))
        if key in values:
            raise TypeError("%s() got %r twice" % (name, key))
        values[key] = value
    missing = [n for n in spec.names if n not in values]
    if missing:
        raise TypeError("%s() is missing %s" % (name, ", ".join(missing)))

    arrays, leading = {}, []
    curve = values["curve"]
    if not isinstance(curve, BakedCurve):
        curve = BakedCurve(curve)
    for py, field, kind in spec.fields:
        if kind == "curve":
            continue
        k = spec.value_kind if kind == "value" else kind
        array = A.as_array(py, k, values[py], casting)
        leading.append((py, A.leading_shape(py, k, array)))
        arrays[py] = array if array.flags.c_contiguous and array.flags.aligned else array.copy()
    shape = A.broadcast(leading)
    element = (spec.width,) if spec.width else ()
    if output is not None:
        if shape:
            raise ValueError("output: a job writes element 0 of one engine array; with output= every field is a "
                             "single value (the call's shape is %s)" % (shape,))
        target = view_of(output, "output", spec.value_kind, True)
        for py, array in arrays.items():
            if A.overlap(array, target.data):
                raise ValueError("output: overlaps %s" % py)
        result = None
    else:
        result = numpy.empty(shape + element, A.FLOAT32)
        target = None
    if A.overlap(curve.samples.data, result if result is not None else target.data):
        raise ValueError("output: overlaps the curve's samples")

    kinds = {py: kind for py, _, kind in spec.fields}
    broadcast = {py: numpy.broadcast_to(a, shape + (element if kinds[py] == "value" else ()))
                 for py, a in arrays.items()}
    lib = module.library
    function = lib.single(spec.kernel)
    record = spec.record()
    job = record.job if spec.weighted else record
    job.curve.samples = curve.samples.view_at(curve.samples.data.__array_interface__["data"][0])
    job.curve.preWrapMode = curve.pre_wrap
    job.curve.postWrapMode = curve.post_wrap
    # Each field's bytes are copied into the record as they are (a signalling NaN stays one).
    copies = []
    for py, field, kind in spec.fields:
        if kind == "curve":
            continue
        holder = record if field in ("blendMode", "weight") else job
        described = getattr(type(holder), field)
        source = broadcast[py]
        copies.append((ctypes.addressof(holder) + described.offset, described.size,
                       source.__array_interface__["data"][0], source.strides[:len(shape)]))
    if result is not None:
        result_base = result.__array_interface__["data"][0]
        result_strides = result.strides[:len(shape)]
    for flat, index in enumerate(numpy.ndindex(*shape)):
        for destination, size, base, strides in copies:
            ctypes.memmove(destination, base + sum(i * s for i, s in zip(index, strides)), size)
        if target is not None:
            job.output = target.view_at(target.data.__array_interface__["data"][0])
        else:
            address = result_base + sum(i * s for i, s in zip(index, result_strides))
            job.output = lib.cdll.KinemaViewOf(address, 1, None)
        status = function(module.handle, ctypes.addressof(record))
        if status != KINEMA_OK:
            kind, message = lib.last_error()
            if status == 1:
                raise KernelAbort(kind, message, flat if shape else None)
            raise RuntimeError("kinema: %s failed: %s: %s" % (name, kind, message))
    if result is None:
        return output
    return result[()] if result.ndim == 0 else result


def make_function(spec, get_module):
    def job_function(*args, **kwargs):
        return call(spec, get_module(), args, kwargs)

    parameters = [inspect.Parameter(n, inspect.Parameter.POSITIONAL_OR_KEYWORD) for n in spec.names]
    parameters.append(inspect.Parameter("output", inspect.Parameter.KEYWORD_ONLY, default=None))
    parameters.append(inspect.Parameter("casting", inspect.Parameter.KEYWORD_ONLY, default="safe"))
    job_function.__signature__ = inspect.Signature(parameters)
    job_function.__name__ = job_function.__qualname__ = spec.kernel.python_name
    weighted = spec.weighted
    job_function.__doc__ = spec.kernel.doc + JOB_DOC.format(
        weighted_base=" (base_value is read only by the weighted job)" if not weighted else "",
        weighted="\n  blend_mode: uint8, kinema.BLEND_ADDITIVE or kinema.BLEND_BLEND (others leave the value)\n"
                 "  weight: float32" if weighted else "")
    return job_function


__all__ = ["JobSpec", "make_function", "EngineArray"]
