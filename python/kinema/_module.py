"""Modules: a module file opened and started by the host library, with every kernel as a method."""

import ctypes
import os
import threading

from . import _jobs, _kernels
from ._catalog import KERNELS
from ._errors import ModuleError
from ._library import KINEMA_OK, library

SPECS = [(k, _jobs.JobSpec(k) if k.is_job else _kernels.Spec(k)) for k in KERNELS]


class Module(object):
    """A kinema_kernels module file, checked, loaded and started by the host library.

    Module() opens the default module: the file named by KINEMA_MODULE, else the module
    installed beside the host library (in a wheel, the one bundled in this package).
    Module(path) opens another file. Every kernel is a method (module.distance_squared3(a, b));
    the package's module-level functions are those of the default module.
    Raises kinema.ModuleError naming the file when it is missing, not a module of ours, of
    another architecture, or when there is no default module.
    """

    def __init__(self, path=None):
        self.library = library()
        self.path = None if path is None else os.fspath(path)
        handle = ctypes.c_void_p()
        encoded = None if self.path is None else os.fsencode(self.path)
        status = self.library.cdll.KinemaOpenModule(encoded, ctypes.byref(handle))
        if status != KINEMA_OK or not handle.value:
            kind, message = self.library.last_error()
            where = self.path if self.path is not None else "the default module"
            raise ModuleError("kinema: cannot open %s: %s" % (where, message), self.path)
        self.handle = handle.value
        for kernel, spec in SPECS:
            maker = _jobs.make_function if kernel.is_job else _kernels.make_function
            setattr(self, kernel.python_name, maker(spec, self._self))

    def _self(self):
        if self.handle is None:
            raise ValueError("kinema: the module %s is closed" % (self.path or "(default)"))
        return self

    def close(self):
        """Closes the module; no call may be running in it. Its kernel methods then refuse."""
        if self.handle is not None:
            self.library.cdll.KinemaCloseModule(self.handle)
            self.handle = None

    def __repr__(self):
        return "<kinema.Module %s>" % (self.path or "(default)")


_default = None
_default_lock = threading.Lock()


def default_module():
    """The default module, opened on first use (thread-safe)."""
    global _default
    module = _default
    if module is None:
        with _default_lock:
            if _default is None:
                _default = Module()
            module = _default
    return module
