"""Kernel functions made from the catalog: arguments bound and converted, shapes broadcast,
outputs allocated or checked, aliasing refused, then the elements run in C order.

Batchable kernels (values and records only) run as one KinemaCallBatch per stretch of
elements that a single stride reaches in every operand: one call for contiguous or broadcast
inputs, one per row where the operands' strides cannot be merged. Kernels that take engine
arrays run one call of the host library per element. Elements always run in order and each is
a complete call of the export, so the bits do not depend on how the work is split.
"""

import ctypes
import inspect

import numpy

from . import _arguments as A
from ._arrays import EngineArray, view_of
from ._errors import KernelAbort
from ._library import KINEMA_ABORTED, KINEMA_OK, VALUE_TYPES

RESULT_DTYPES = {"float": A.FLOAT32, "int32": A.INT32, "truth": A.BOOL}
# What C writes for a result: a truth result is a 32-bit 1 or 0, made bool afterwards.
RESULT_C_DTYPES = {"float": A.FLOAT32, "int32": A.INT32, "truth": A.UINT32}
C_VALUE = {"float": ctypes.c_float, "int32": ctypes.c_int32, "truth": ctypes.c_uint8}
INT53 = 2 ** 53


class Slot(object):
    """One output: a written parameter (read and written ones too) or the result."""

    __slots__ = ("position", "name", "kind", "width", "dtype", "c_dtype", "source")

    def __init__(self, position, name, kind, dtype, c_dtype, source):
        self.position = position  # C parameter position, None for the result
        self.name = name
        self.kind = kind
        self.width = A.width(kind)
        self.dtype = dtype  # what the caller sees
        self.c_dtype = c_dtype  # what C writes
        self.source = source  # for a read-and-written parameter: its input's position in inputs


class Spec(object):
    """What the package needs to know to call one kernel, worked out once from its catalog entry."""

    def __init__(self, kernel):
        self.kernel = kernel
        self.inputs = []  # (C position, python name, kind, direction)
        self.slots = []
        for position, (_, py, _, kind, direction) in enumerate(kernel.params):
            if direction == "written" and not kind.startswith("array:"):
                self.slots.append(Slot(position, py, kind, A.FLOAT32, A.FLOAT32, None))
                continue
            self.inputs.append((position, py, kind, direction))
            if direction == "read and written" and not kind.startswith("array:"):
                self.slots.append(Slot(position, py, kind, A.FLOAT32, A.FLOAT32, len(self.inputs) - 1))
        if kernel.result is not None:
            self.slots.append(Slot(None, "result", kernel.result, RESULT_DTYPES[kernel.result],
                                   RESULT_C_DTYPES[kernel.result], None))
        self.names = [py for _, py, _, _ in self.inputs]
        self.has_arrays = any(kind.startswith("array:") for _, _, kind, _ in self.inputs)
        self.simple = kernel.batchable and all(d in ("value", "read") for _, _, _, d in self.inputs)
        self.input_count = len(self.inputs)
        self.fast_plan = fast_plan(kernel) if self.simple else None
        self._single = {}

    def single(self, module):
        """The host library's single call function of this kernel."""
        library = module.library
        function = self._single.get(id(library))
        if function is None:
            function = self._single[id(library)] = library.single(self.kernel)
        return function

    def bind(self, args, kwargs):
        name = self.kernel.python_name
        if len(args) > len(self.names):
            raise TypeError("%s() takes %d arguments, %d given" % (name, len(self.names), len(args)))
        values = list(args) + [_MISSING] * (len(self.names) - len(args))
        for key, value in kwargs.items():
            if key not in self.names:
                raise TypeError("%s() has no parameter %r" % (name, key))
            position = self.names.index(key)
            if values[position] is not _MISSING:
                raise TypeError("%s() got %r twice" % (name, key))
            values[position] = value
        missing = [n for n, v in zip(self.names, values) if v is _MISSING]
        if missing:
            raise TypeError("%s() is missing %s" % (name, ", ".join(missing)))
        return values


_MISSING = object()


def _address(array):
    return array.__array_interface__["data"][0]


def _outs(spec, out):
    """out= as one entry per output slot (None where the package allocates)."""
    count = len(spec.slots)
    if out is None:
        return [None] * count
    if isinstance(out, tuple):
        if len(out) != count:
            raise ValueError("out=: %s has %d outputs (%s), got a tuple of %d"
                             % (spec.kernel.python_name, count, ", ".join(s.name for s in spec.slots), len(out)))
        return list(out)
    if count != 1:
        raise TypeError("out=: %s has %d outputs (%s): pass a tuple"
                        % (spec.kernel.python_name, count, ", ".join(s.name for s in spec.slots)))
    return [out]


def _element_shape(kind, array=None):
    if kind.startswith("array:"):
        return array.shape[-2:]
    w = A.width(kind)
    return (w,) if w else ()


def call(spec, module, args, kwargs, out=None, casting="safe"):
    A.check_casting(casting)
    values = spec.bind(args, kwargs)
    kernel = spec.kernel

    # Inputs, converted; engine arrays as they are. originals keeps each input as the caller's
    # float32 array where it is one, before any packing copy, to recognise in-place outputs.
    arrays, leading, originals = [], [], []
    for (position, name, kind, direction), value in zip(spec.inputs, values):
        if kind.startswith("array:"):
            engine = value if isinstance(value, EngineArray) else EngineArray(value, name=name)
            engine.check(name, kind.split(":")[1], direction != "read")
            arrays.append(engine)
            originals.append(engine.data)
            leading.append((name, engine.data.shape[:-2]))
        else:
            array = A.as_array(name, kind, value, casting)
            leading.append((name, A.leading_shape(name, kind, array)))
            originals.append(array)
            if not A.packed(array, A.width(kind)):
                array = array.astype(array.dtype.newbyteorder("="), order="C")  # a packed, aligned copy
            arrays.append(array)
    shape = A.broadcast(leading)

    # Written engine arrays cannot be shared by elements: each element writes its own.
    for (position, name, kind, direction), array in zip(spec.inputs, arrays):
        if kind.startswith("array:") and direction != "read" and array.data.shape[:-2] != shape:
            raise ValueError("%s: a written engine array needs its own elements for every call: leading "
                             "shape %s, the call's shape is %s" % (name, array.data.shape[:-2], shape))

    # Outputs: the caller's, checked, or new ones.
    given = _outs(spec, out)
    for slot, array in zip(spec.slots, given):
        if array is not None:
            A.check_out(slot.name, array, shape + _element_shape(slot.kind), slot.dtype)
    _check_aliasing(spec, arrays, given)

    # Buffers C writes into: the caller's array where C can take it, else a staging array
    # copied out at the end; a read-and-written parameter starts from its input's values.
    buffers, results = [], []
    for slot, array in zip(spec.slots, given):
        full = shape + _element_shape(slot.kind)
        target = array if array is not None else numpy.empty(full, slot.dtype)
        if slot.c_dtype == slot.dtype and A.packed(target, slot.width):
            buffer = target
        else:
            buffer = numpy.empty(full, slot.c_dtype)
            if array is not None:
                numpy.copyto(buffer, target, casting="unsafe")
        results.append(target)
        buffers.append(buffer)
    operands = [None] * len(kernel.params)
    for (position, name, kind, direction), array in zip(spec.inputs, arrays):
        operands[position] = array
    for slot, array, buffer in zip(spec.slots, given, buffers):
        if slot.position is None:
            continue
        if slot.source is not None:
            source = arrays[slot.source]
            if array is None or not A.same_memory(array, source):
                numpy.copyto(buffer, numpy.broadcast_to(source, buffer.shape))
        operands[slot.position] = buffer
        # An input that is this very output reads it where C writes it (in place).
        if array is not None:
            for i, (position, name, kind, direction) in enumerate(spec.inputs):
                if isinstance(arrays[i], numpy.ndarray) and A.same_memory(originals[i], array):
                    operands[position] = buffer
    result_buffer = buffers[-1] if kernel.result is not None else None

    try:
        if 0 in shape:
            pass
        elif kernel.batchable and module.library.has_batch:
            _run_batches(module, spec, shape, operands, result_buffer)
        else:
            _run_elements(module, spec, shape, operands, result_buffer)
    finally:
        # Staged outputs go to the caller's arrays, also when an element aborted: a staging
        # array starts as a copy of the caller's, so the elements that did not run keep the
        # values they had.
        for slot, target, buffer in zip(spec.slots, results, buffers):
            if buffer is not target:
                if slot.kind == "truth":
                    numpy.not_equal(buffer, 0, out=target)
                else:
                    numpy.copyto(target, buffer)
    return _returned(results, out is not None)


def _returned(results, given):
    if not results:
        return None
    if not given:
        results = [r[()] if r.ndim == 0 else r for r in results]
    return results[0] if len(results) == 1 else tuple(results)


def _check_aliasing(spec, arrays, given):
    slots = [(s, a) for s, a in zip(spec.slots, given) if a is not None]
    for i, (first, a) in enumerate(slots):
        for second, b in slots[i + 1:]:
            if A.overlap(a, b):
                raise ValueError("out=: %s and %s overlap; outputs must not share memory" % (first.name, second.name))
    written_arrays = [(name, arr.data) for (pos, name, kind, d), arr in zip(spec.inputs, arrays)
                      if kind.startswith("array:") and d != "read"]
    inputs = [(name, arr.data if isinstance(arr, EngineArray) else arr)
              for (pos, name, kind, d), arr in zip(spec.inputs, arrays)]
    for slot, out in slots:
        own = arrays[slot.source] if slot.source is not None else None
        for (name, array) in inputs:
            if not A.overlap(out, array):
                continue
            if own is not None and array is own and A.same_memory(out, own):
                continue
            if own is not None and not A.same_memory(out, own):
                raise ValueError(
                    "out=: %s shares memory with the input %s; it would be written with %s's values before the "
                    "kernel reads %s" % (slot.name, name, slot.name, name))
            if not A.same_memory(out, array):
                raise ValueError("out=: %s overlaps the input %s other than element for element; the results "
                                 "would depend on the order of the elements" % (slot.name, name))
        for name, array in written_arrays:
            if A.overlap(out, array):
                raise ValueError("out=: %s overlaps the engine array %s, which the kernel writes" % (slot.name, name))
    for i, (name, array) in enumerate(written_arrays):
        for other, data in inputs:
            if other == name:
                continue
            if A.overlap(array, data) and not A.same_memory(array, data):
                raise ValueError("%s: the engine array the kernel writes overlaps %s other than element for element"
                                 % (name, other))


def _merged_axes(shape, strides):
    """The broadcast shape's axes merged where every operand's stride allows: [(size, strides)]
    from outer to inner, whose innermost one a single batched call runs along."""
    axes = [(size, [s[i] for s in strides]) for i, size in enumerate(shape) if size != 1]
    if not axes:
        return [(1, [0] * len(strides))]
    merged = [axes[-1]]
    for size, outer in reversed(axes[:-1]):
        inner_size, inner = merged[0]
        if all(o == s * inner_size for o, s in zip(outer, inner)):
            merged[0] = (size * inner_size, inner)
        else:
            merged.insert(0, (size, outer))
    return merged


def _operand_views(shape, operands, result_buffer, kinds):
    """Every operand's address and its byte strides over the call's leading axes, as numpy
    broadcasts it to the call's shape: an axis it lacks or has once steps by 0."""
    bases, strides = [], []
    for operand, kind in zip(list(operands) + ([result_buffer] if result_buffer is not None else []), kinds):
        data = operand.data if isinstance(operand, EngineArray) else operand
        lead = data.ndim - (2 if kind.startswith("array:") else 1 if A.width(kind) else 0)
        offset = len(shape) - lead
        steps = [0] * len(shape)
        for i in range(lead):
            if data.shape[i] != 1:
                steps[offset + i] = data.strides[i]
        bases.append(_address(data))
        strides.append(steps)
    return bases, strides


def _kinds(spec):
    kinds = [kind for _, _, _, kind, _ in spec.kernel.params]
    if spec.kernel.result is not None:
        kinds.append(spec.kernel.result)
    return kinds


def _run_batches(module, spec, shape, operands, result_buffer):
    library = module.library
    bases, strides = _operand_views(shape, operands, result_buffer, _kinds(spec))
    axes = _merged_axes(shape, strides)
    inner_size, inner_strides = axes[-1]
    outer = axes[:-1]
    n = len(bases)
    pointer_array = ctypes.c_void_p * n
    stride_array = (ctypes.c_ssize_t * n)(*inner_strides)
    completed = ctypes.c_size_t(0)
    if not outer:  # one stride reaches every element: one call
        status = library.call_batch(module.handle, spec.kernel.index, inner_size, pointer_array(*bases),
                                    stride_array, ctypes.byref(completed))
        if status != KINEMA_OK:
            _raise(library, status, spec, completed.value if status == KINEMA_ABORTED else None)
        return
    for row, index in enumerate(numpy.ndindex(*[size for size, _ in outer])):
        pointers = list(bases)
        for axis, i in enumerate(index):
            for j in range(n):
                pointers[j] += i * outer[axis][1][j]
        status = library.call_batch(module.handle, spec.kernel.index, inner_size, pointer_array(*pointers),
                                    stride_array, ctypes.byref(completed))
        if status != KINEMA_OK:
            _raise(library, status, spec, row * inner_size + completed.value if status == KINEMA_ABORTED else None)


def _raise(library, status, spec, index):
    kind, message = library.last_error()
    if status == KINEMA_ABORTED:
        raise KernelAbort(kind, message, index)
    raise RuntimeError("kinema: %s failed: %s: %s" % (spec.kernel.python_name, kind, message))


def _run_elements(module, spec, shape, operands, result_buffer):
    """One call of the host library per element, in C order."""
    library = module.library
    kernel = spec.kernel
    function = library.single(kernel)
    kinds = _kinds(spec)
    bases, strides = _operand_views(shape, operands, result_buffer, kinds)
    directions = [d for _, _, _, _, d in kernel.params] + (["result"] if kernel.result is not None else [])
    single = not shape
    for flat, index in enumerate(numpy.ndindex(*shape)):
        arguments = [module.handle]
        keep = []
        for j, (kind, direction) in enumerate(zip(kinds, directions)):
            address = bases[j] + sum(i * s for i, s in zip(index, strides[j]))
            if direction == "value":
                # The value's own bytes, not a Python number made from them: a signalling NaN
                # must reach the kernel as it is.
                arguments.append(C_VALUE[kind].from_address(address))
            elif kind.startswith("array:"):
                view = operands[j].view_at(address)
                keep.append(view)
                arguments.append(ctypes.addressof(view))
            else:
                arguments.append(address)
        status = function(*arguments)
        if status != KINEMA_OK:
            _raise(library, status, spec, None if single else flat)


# The steps of a call with Python numbers, per parameter: what it takes and how it passes.
_FLOAT, _INT32, _TRUTH, _RECORD, _OUTPUT = range(5)
_RESULT_TYPES = {"float": ctypes.c_float, "int32": ctypes.c_int32, "truth": ctypes.c_uint32}


def fast_plan(kernel):
    plan = []
    for _, _, _, kind, direction in kernel.params:
        w = A.width(kind)
        if direction == "written":
            plan.append((_OUTPUT, (ctypes.c_float * w) if w else ctypes.c_float))
        elif kind == "float":
            plan.append((_FLOAT, None))
        elif kind == "int32":
            plan.append((_INT32, None))
        elif kind == "truth":
            plan.append((_TRUTH, None))
        else:
            plan.append((_RECORD, (ctypes.c_float * w, w)))
    return plan


def fast_call(spec, module, args):
    """A call whose arguments are all Python numbers (and tuples or lists of them for records):
    one call of the host library with ctypes values, or None when the arguments need the
    general path. Python numbers convert to float32 as numpy converts them (a C cast from
    double; an integer beyond 2**53 would round twice, so it takes the general path)."""
    if len(args) != spec.input_count:
        return None
    arguments = [module.handle]
    outputs, keep = [], []
    position = 0
    for step, extra in spec.fast_plan:
        if step == _OUTPUT:
            buffer = extra()
            outputs.append(buffer)
            arguments.append(ctypes.addressof(buffer))
            continue
        value = args[position]
        position += 1
        t = type(value)
        if step == _FLOAT:
            if t is not float and not (t is int and -INT53 <= value <= INT53):
                return None
            arguments.append(value)
        elif step == _RECORD:
            if (t is not tuple and t is not list) or len(value) != extra[1]:
                return None
            for v in value:
                if type(v) is not float and not (type(v) is int and -INT53 <= v <= INT53):
                    return None
            record = extra[0](*value)
            keep.append(record)  # alive until the call below returns
            arguments.append(ctypes.addressof(record))
        elif step == _INT32:
            if t is not int or not A.INT32_RANGE[0] <= value <= A.INT32_RANGE[1]:
                return None
            arguments.append(value)
        else:  # truth: a Python value's truth, as the general path converts it
            if t is not bool and t is not int:
                return None
            arguments.append(1 if value else 0)
    result = None
    if spec.kernel.result is not None:
        result = _RESULT_TYPES[spec.kernel.result]()
        arguments.append(ctypes.addressof(result))
    status = spec.single(module)(*arguments)
    if status != KINEMA_OK:
        _raise(module.library, status, spec, None)
    # Read as float32 from the bytes C wrote: a NaN keeps its bits.
    values = [numpy.frombuffer(b, A.FLOAT32) if isinstance(b, ctypes.Array) else numpy.frombuffer(b, A.FLOAT32)[0]
              for b in outputs]
    if result is not None:
        kind = spec.kernel.result
        if kind == "truth":
            values.append(numpy.bool_(result.value != 0))
        elif kind == "int32":
            values.append(numpy.int32(result.value))
        else:
            values.append(numpy.frombuffer(result, A.FLOAT32)[0])
    return values[0] if len(values) == 1 else tuple(values)


def signature(spec):
    parameters = [inspect.Parameter(n, inspect.Parameter.POSITIONAL_OR_KEYWORD) for n in spec.names]
    parameters.append(inspect.Parameter("out", inspect.Parameter.KEYWORD_ONLY, default=None))
    parameters.append(inspect.Parameter("casting", inspect.Parameter.KEYWORD_ONLY, default="safe"))
    return inspect.Signature(parameters)


def make_function(spec, get_module):
    """The function of one kernel; get_module() gives the module it runs on."""
    simple = spec.simple

    def kernel_function(*args, **kwargs):
        out = kwargs.pop("out", None)
        casting = kwargs.pop("casting", "safe")
        module = get_module()
        if simple and out is None and not kwargs and casting == "safe":
            result = fast_call(spec, module, args)
            if result is not None:
                return result
        return call(spec, module, args, kwargs, out, casting)

    kernel_function.__name__ = spec.kernel.python_name
    kernel_function.__qualname__ = spec.kernel.python_name
    kernel_function.__doc__ = spec.kernel.doc
    kernel_function.__signature__ = signature(spec)
    return kernel_function
