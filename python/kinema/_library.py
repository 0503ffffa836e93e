"""The host library, loaded once through ctypes, and the C declarations the package calls.

Where it comes from, first found wins:
  1. the file named by KINEMA_HOST_LIBRARY (a build tree's, for its tests);
  2. the copy bundled in this package's directory (a wheel), after the SLEEF library bundled
     beside it, which both the host library and the module need and the loader would not find
     there on its own (a library already loaded satisfies a later need of the same soname);
  3. the system's, by its soname through the loader's search (a Debian package).

ctypes.CDLL releases the GIL around every foreign call, so kernels run in parallel threads.
"""

import ctypes
import os
import sys
import threading

WINDOWS = sys.platform == "win32"
HOST_FILE = "kinema_host.dll" if WINDOWS else "libkinema_host.so.1"
MODULE_FILE = "kinema_kernels.dll" if WINDOWS else "libkinema_kernels.so"
BUNDLED_DEPENDENCIES = () if WINDOWS else ("libsleef.so.3",)
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

KINEMA_OK, KINEMA_ABORTED, KINEMA_REFUSED, KINEMA_INVALID_ARGUMENT, KINEMA_FAILED = range(5)


class ArrayView(ctypes.Structure):
    """KinemaArrayView: 48 bytes, as the engine lays it out."""

    _fields_ = [
        ("buffer", ctypes.c_void_p),
        ("length", ctypes.c_int32),
        ("minIndex", ctypes.c_int32),
        ("maxIndex", ctypes.c_int32),
        ("filler0", ctypes.c_uint32),
        ("versionNode", ctypes.c_void_p),
        ("version", ctypes.c_uint32),
        ("staticSafetyId", ctypes.c_uint32),
        ("hostTag", ctypes.c_uint32),
        ("filler1", ctypes.c_uint32),
    ]


assert ctypes.sizeof(ArrayView) == 48


class SafetyHandle(ctypes.Structure):
    _fields_ = [("versionNode", ctypes.c_void_p), ("version", ctypes.c_uint32), ("staticSafetyId", ctypes.c_uint32)]


SAFETY_CHECK_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(SafetyHandle))

# The C type of each parameter kind when it passes by value; everything else is a pointer.
VALUE_TYPES = {"float": ctypes.c_float, "int32": ctypes.c_int32, "truth": ctypes.c_uint8}


class Library:
    """The loaded host library and its functions, typed."""

    def __init__(self, cdll, path):
        self.cdll = cdll
        self.path = path
        self._declare()
        self.has_batch = hasattr(cdll, "KinemaCallBatch")
        if self.has_batch:
            f = cdll.KinemaCallBatch
            f.restype = ctypes.c_int
            f.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p,
                          ctypes.c_void_p]
            self.call_batch = f
        self._singles = {}
        self._lock = threading.Lock()

    def _declare(self):
        c = self.cdll
        c.KinemaOpenModule.restype = ctypes.c_int
        c.KinemaOpenModule.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
        c.KinemaCloseModule.restype = None
        c.KinemaCloseModule.argtypes = [ctypes.c_void_p]
        c.KinemaLastErrorType.restype = ctypes.c_char_p
        c.KinemaLastErrorType.argtypes = []
        c.KinemaLastErrorMessage.restype = ctypes.c_char_p
        c.KinemaLastErrorMessage.argtypes = []
        c.KinemaViewOf.restype = ArrayView
        c.KinemaViewOf.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p]
        c.KinemaSetSafetyCheckHandler.restype = None
        c.KinemaSetSafetyCheckHandler.argtypes = [SAFETY_CHECK_HANDLER, ctypes.c_void_p]
        c.KinemaVersion.restype = ctypes.c_char_p
        c.KinemaVersion.argtypes = []

    def single(self, kernel):
        """The host library's call function of one kernel, Kinema<CName>(module, args..., result*),
        typed from the catalog: values by value, every record, array and job by address."""
        function = self._singles.get(kernel.index)
        if function is None:
            function = getattr(self.cdll, "Kinema" + kernel.c_name)
            argtypes = [ctypes.c_void_p]
            if kernel.is_job:
                argtypes.append(ctypes.c_void_p)
            else:
                for _, _, _, kind, direction in kernel.params:
                    argtypes.append(VALUE_TYPES[kind] if direction == "value" else ctypes.c_void_p)
            if kernel.result is not None:
                argtypes.append(ctypes.c_void_p)
            function.argtypes = argtypes
            function.restype = ctypes.c_int
            self._singles[kernel.index] = function
        return function

    def last_error(self):
        kind = self.cdll.KinemaLastErrorType() or b""
        message = self.cdll.KinemaLastErrorMessage() or b""
        return kind.decode("utf-8", "replace"), message.decode("utf-8", "replace")

    def version(self):
        return self.cdll.KinemaVersion().decode("ascii", "replace")


_loaded = None
_load_lock = threading.Lock()


def _candidates():
    explicit = os.environ.get("KINEMA_HOST_LIBRARY")
    if explicit:
        return [(explicit, ())]
    bundled = os.path.join(PACKAGE_DIR, HOST_FILE)
    found = []
    if os.path.exists(bundled):
        found.append((bundled, [os.path.join(PACKAGE_DIR, d) for d in BUNDLED_DEPENDENCIES]))
    found.append((HOST_FILE, ()))
    return found


def library():
    """The host library, loaded on first use."""
    global _loaded
    if _loaded is not None:
        return _loaded
    with _load_lock:
        if _loaded is None:
            from ._errors import ModuleError

            failures = []
            for path, dependencies in _candidates():
                try:
                    for dependency in dependencies:
                        if os.path.exists(dependency):
                            ctypes.CDLL(dependency)
                    cdll = ctypes.CDLL(path)
                except OSError as error:
                    failures.append("%s: %s" % (path, error))
                    continue
                _loaded = Library(cdll, path)
                break
            else:
                raise ModuleError(
                    "kinema: the host library cannot be loaded (%s); install the kinema-kernels package or "
                    "name the file in KINEMA_HOST_LIBRARY" % "; ".join(failures),
                    failures[0].split(": ")[0] if failures else None,
                )
    return _loaded
