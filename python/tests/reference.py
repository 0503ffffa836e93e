"""The reference the package is held to: the host library's single call function of each
kernel (Kinema<Name>(module, args..., result*)), called through ctypes with its arguments
built here from raw bytes, one element at a time. Nothing here shares code with the package's
argument handling; values pass as ctypes values made from their bytes, so that a signalling
NaN reaches the kernel as it is.
"""

import ctypes

import numpy

import kinema

WIDTHS = {"Float2": 2, "Float3": 3, "Float4": 4, "Quat": 4, "Pose": 7}
VALUES = {"float": ctypes.c_float, "int32": ctypes.c_int32, "truth": ctypes.c_uint8}
RESULTS = {"float": ctypes.c_float, "int32": ctypes.c_int32, "truth": ctypes.c_uint32}

_cdll = None


def cdll():
    global _cdll
    if _cdll is None:
        _cdll = ctypes.CDLL(kinema._library.library().path)
        _cdll.KinemaLastErrorType.restype = ctypes.c_char_p
        _cdll.KinemaLastErrorMessage.restype = ctypes.c_char_p
    return _cdll


def _bytes(value):
    return numpy.ascontiguousarray(value).tobytes()


def call(module, kernel, element, initial=None):
    """One element: element[name] is the bytes-holding numpy value of every input parameter
    (and the initial value of a read-and-written one). Returns (status, outputs, result,
    error) with outputs {name: numpy array} of every written parameter. initial may give the
    bytes a written parameter holds before the call (zeros otherwise)."""
    function = getattr(cdll(), "Kinema" + kernel.c_name)
    function.restype = ctypes.c_int
    arguments = [ctypes.c_void_p(module.handle)]
    written = {}
    for name, py, c_type, kind, direction in kernel.params:
        if direction == "value":
            arguments.append(VALUES[kind].from_buffer_copy(_bytes(element[py])))
        elif kind.startswith("array:"):
            array = element[py]  # a kinema-free (n, w) float32 array, written in place
            view = cdll().KinemaViewOf
            view.restype = kinema._library.ArrayView
            view.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
            record = view(array.ctypes.data, array.shape[0], None)
            written[py] = (array, record)
            arguments.append(ctypes.byref(record))
        else:
            w = WIDTHS.get(kind, 1)
            buffer = (ctypes.c_float * w)()
            if direction != "written":
                ctypes.memmove(buffer, _bytes(element[py]), 4 * w)
            elif initial is not None and py in initial:
                ctypes.memmove(buffer, _bytes(initial[py]), 4 * w)
            if direction != "read":
                written[py] = (buffer, kind in WIDTHS)
            arguments.append(buffer)
    result = None
    if kernel.result is not None:
        result = RESULTS[kernel.result]()
        arguments.append(ctypes.byref(result))
    status = function(*arguments)
    error = (cdll().KinemaLastErrorType(), cdll().KinemaLastErrorMessage()) if status else None
    outputs = {}
    for py, (buffer, record) in written.items():
        if isinstance(buffer, numpy.ndarray):
            outputs[py] = buffer
        else:
            values = numpy.frombuffer(bytes(buffer), numpy.float32).copy()
            outputs[py] = values if record else values[0]
    result_value = None
    if result is not None:
        result_value = numpy.frombuffer(bytes(result), {"float": numpy.float32, "int32": numpy.int32,
                                                        "truth": numpy.uint32}[kernel.result])[0]
    return status, outputs, result_value, error
