"""kinema: the kinema_kernels module's kernels from Python, with the bits the engine computes.

    import numpy, kinema
    a = numpy.random.default_rng(1).random((1000, 3), dtype=numpy.float32)
    d = kinema.distance_squared3(a, (0, 0, 0))        # float32, shape (1000,)

Every kernel is a function named by its kernel name in snake case (DistanceSquared3 ->
distance_squared3; a second export of a name ends in _2). Records are the last axis (Float3
(..., 3), Quat (..., 4), Pose (..., 7): position, then rotation), leading axes broadcast as
numpy broadcasts, and out= writes into the caller's arrays. A kernel's failure raises
kinema.KernelAbort. See help(kinema.<kernel>) and docs/python.md.
"""

from ._arrays import (BLEND_ADDITIVE, BLEND_BLEND, CURVE_HOLD, CURVE_LOOP, CURVE_PING_PONG, BakedCurve,
                      EngineArray, set_safety_check_handler)
from ._catalog import KERNELS
from ._errors import KernelAbort, ModuleError
from ._library import library as _load_library
from ._module import SPECS as _SPECS
from ._module import Module, default_module

from ._version import VERSION as __version__  # noqa: E402


def host_version():
    """The release of the host library the package runs on (e.g. "1.0.0")."""
    return _load_library().version()


def _make_module_functions():
    from . import _jobs, _kernels

    functions = {}
    for kernel, spec in _SPECS:
        maker = _jobs.make_function if kernel.is_job else _kernels.make_function
        functions[kernel.python_name] = maker(spec, default_module)
    return functions


globals().update(_make_module_functions())

__all__ = ["KERNELS", "KernelAbort", "ModuleError", "Module", "default_module", "EngineArray", "BakedCurve",
           "set_safety_check_handler", "host_version", "CURVE_HOLD", "CURVE_LOOP", "CURVE_PING_PONG",
           "BLEND_ADDITIVE", "BLEND_BLEND"] + [k.python_name for k in KERNELS]
