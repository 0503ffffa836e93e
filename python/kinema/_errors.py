"""The package's two exceptions of its own; argument faults are TypeError and ValueError."""


class KernelAbort(Exception):
    """A kernel left through its failure report.

    type and message are the report's (e.g. "System.IndexOutOfRangeException"); index is the
    failing element of a call over several elements, in C order of the broadcast shape (None
    for a single call). Outputs of the elements before it are written, those after it untouched.
    """

    def __init__(self, type, message, index=None):
        self.type = type
        self.message = message
        self.index = index
        where = "" if index is None else " (element %d)" % index
        super(KernelAbort, self).__init__("%s: %s%s" % (type, message, where))


class ModuleError(Exception):
    """A module file that cannot be used: missing, not a module of ours, of another
    architecture, or no default module installed. path names the file (None if unknown)."""

    def __init__(self, message, path=None):
        self.path = path
        super(ModuleError, self).__init__(message)
