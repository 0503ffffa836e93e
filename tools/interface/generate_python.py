#!/usr/bin/env python3
"""Writes the Python package's kernel catalog and typing stubs from the export table.

    generate_python.py            rewrite the generated files
    generate_python.py --check    fail (exit 1) when any of them is stale

The kernels come from the same parsing as the C interface (generate_interface.py: the export
table's rows, the family headers' declarations and /// blocks). From them it writes

    python/kinema/_catalog.py     every export: Python name, kernel name, hash, row, parameters
                                  with their C type, kind and direction, result, docstring
    python/kinema/__init__.pyi    the typing stubs of every kernel function
    python/kinema/py.typed        the marker that the package carries its own stubs

so that a kernel added to the table appears in Python without an edit of the package.
"""

import keyword
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import generate_interface as interface  # noqa: E402  (the parsing of the table and the headers)

ROOT = interface.ROOT
GENERATOR = "tools/interface/generate_python.py"

# Facts the C declarations do not carry: a pointer that is not const is written, but whether
# the kernel reads it first is said only in the family header's prose. These are the written
# parameters that carry state into the call (the caller's current transform, an accumulator, a
# carry). tests/python/test_directions.py holds this table to the module: every parameter
# listed here changes a result when its incoming value changes, and no other written one does.
READ_BEFORE_WRITTEN = {
    "BlendTransformToward": ("current", "currentScale"),
    "AdvanceTransformTransition": ("current", "currentScale", "elapsed"),
    "AxisDrivenLengthStep": ("carry", "referenceLength"),
    "LimitStepLength": ("point", "travelled"),
}

# An engine array's element record and what the kernel does with its elements; the view
# record itself is const in every declaration, whatever happens to the elements. The same
# test checks these directions against the module.
ARRAY_PARAMETERS = {
    ("SampleDirectedCurveTrimmed", "points"): ("Float3", "written"),
    ("SampleQuadraticCurveTrimmed", "points"): ("Float3", "written"),
    ("SampleDirectedCurve", "points"): ("Float3", "written"),
    ("SampleDirectedCurveWholeArray", "points"): ("Float3", "written"),
    ("SampleTrimmedSegment", "points"): ("Float3", "written"),
    ("AppendPolyline", "source"): ("Float3", "read"),
    ("AppendPolyline", "blendSource"): ("Float3", "read"),
    ("AppendPolyline", "points"): ("Float3", "read and written"),
}

# Value kinds by the body's C++ type: scalars passed by value, records by pointer.
SCALAR_KINDS = {"float": "float", "std::int32_t": "int32", "Truth": "truth"}
RECORD_KINDS = ("Float2", "Float3", "Float4", "Quat", "Pose")
RESULT_KINDS = {"void": None, "float": "float", "std::int32_t": "int32", "TruthResult": "truth"}
JOB_KINDS = {
    "AnimateJobRecord<float>": "job:float",
    "AnimateJobRecord<Float2>": "job:Float2",
    "AnimateJobRecord<Float3>": "job:Float3",
    "AnimateJobRecord<Float4>": "job:Float4",
    "AnimateFloat4WeightedJobRecord": "job:Float4Weighted",
}
WIDTHS = {"Float2": 2, "Float3": 3, "Float4": 4, "Quat": 4, "Pose": 7}


def snake(name):
    """DistanceSquared3 -> distance_squared3, AnimateFloat3Job -> animate_float3_job,
    keepX -> keep_x; a Python keyword gets a trailing underscore (from -> from_)."""
    text = re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).lower()
    return text + "_" if keyword.iskeyword(text) else text


def python_name(export):
    base = snake(export.name)
    suffix = export.cname[len(export.name):]  # "" or "_2"
    return base + suffix


def parameter(export, type_, name):
    """(name, python name, C type, kind, direction) of one parameter."""
    c_type = interface.c_type(type_)
    bare = type_.replace("const ", "").rstrip("*")
    if type_ in SCALAR_KINDS:
        return (name, snake(name), c_type, SCALAR_KINDS[type_], "value")
    if bare == "void" or (export.is_job and name.startswith("unused")):
        return (name, snake(name), c_type, "unused", "value")
    if bare in JOB_KINDS:
        return (name, snake(name), c_type, JOB_KINDS[bare], "read")
    if bare == "ArrayView":
        key = (export.name, name)
        if key not in ARRAY_PARAMETERS:
            sys.exit(f"generate_python: say in ARRAY_PARAMETERS what the engine array {export.name}.{name} "
                     "holds and whether the kernel reads or writes its elements")
        element, direction = ARRAY_PARAMETERS[key]
        return (name, snake(name), c_type, "array:" + element, direction)
    kind = "float" if bare == "float" else bare
    if kind not in RECORD_KINDS and kind != "float":
        sys.exit(f"generate_python: no Python kind for the parameter type {type_} of {export.name}")
    if type_.startswith("const "):
        direction = "read"
    elif name in READ_BEFORE_WRITTEN.get(export.name, ()):
        direction = "read and written"
    else:
        direction = "written"
    return (name, snake(name), c_type, kind, direction)


def check_tables(exports):
    """Every name in the hand-kept tables must still be a parameter of its kernel."""
    params = {(e.name, n) for e in exports for _, n in interface.named_params(e)}
    for kernel, names in READ_BEFORE_WRITTEN.items():
        for name in names:
            if (kernel, name) not in params:
                sys.exit(f"generate_python: READ_BEFORE_WRITTEN names {kernel}.{name}, which is no parameter")
    for key in ARRAY_PARAMETERS:
        if key not in params:
            sys.exit(f"generate_python: ARRAY_PARAMETERS names {key[0]}.{key[1]}, which is no parameter")


def shape_words(kind):
    if kind in WIDTHS:
        return f"{kind}, (..., {WIDTHS[kind]}) float32"
    if kind.startswith("array:"):
        element = kind.split(":")[1]
        return f"engine array of {element}: (..., n, {WIDTHS[element]}) float32 or kinema.EngineArray"
    return {"float": "float32", "int32": "int32", "truth": "bool or uint8 (bit 0 counts)"}[kind]


RESULT_WORDS = {"float": "float32", "int32": "int32", "truth": "bool"}


def docstring(export, params, result, formulas):
    lines = [f"{export.cname}, export {export.hash}: {interface.purpose(export.declaration.doc)}", ""]
    lines += interface.full_doc(export, formulas)
    if export.is_job:
        return "\n".join(lines).rstrip() + "\n"
    inputs = [p for p in params if p[4] != "written" or p[3].startswith("array:")]
    outputs = [p for p in params if p[4] in ("written", "read and written") and not p[3].startswith("array:")]
    lines += ["", "Parameters (leading axes broadcast; records are the last axis):"]
    for name, py, _, kind, direction in inputs:
        note = ""
        if direction == "read and written":
            note = ", read and written: its new value comes back among the results"
        elif kind.startswith("array:"):
            note = f", elements {direction}"
        lines.append(f"  {py}: {shape_words(kind)}{note}")
    returned = [f"{p[1]} ({shape_words(p[3])})" for p in outputs]
    if result:
        returned.append(f"the result ({RESULT_WORDS[result]})")
    lines.append("")
    if not returned:
        lines.append("Returns None: the kernel writes only into the engine arrays.")
    elif len(returned) == 1:
        lines.append(f"Returns {returned[0]}, of the broadcast shape; out= may name the array to write.")
    else:
        lines.append("Returns a tuple, in this order: " + ", ".join(returned) + "; out= may name a")
        lines.append("tuple of arrays to write (None for one to allocate).")
    return "\n".join(lines).rstrip() + "\n"


def catalog_entries(exports, formulas):
    check_tables(exports)
    entries = []
    for e in exports:
        params = [parameter(e, t, n) for t, n in interface.named_params(e)]
        result = RESULT_KINDS[e.declaration.result]
        batchable = not e.is_job and not any(p[3].startswith("array:") for p in params)
        entries.append((python_name(e), e.name, e.cname, e.hash, e.index, result, batchable, e.is_job,
                        params, docstring(e, params, result, formulas)))
    return entries


def catalog_source(entries):
    out = [
        f'"""Every kernel export of the module. Generated by {GENERATOR} from',
        "module/export_table.h and the family headers: edit those, then run the generator.",
        "",
        "KERNELS holds one Kernel per export, in the order of the export table (its row is the",
        "index the host library's batched call takes). A parameter is (name, python_name,",
        "c_type, kind, direction): kind is float, int32, truth, Float2, Float3, Float4, Quat,",
        "Pose, array:<element>, job:<value> or unused; direction is value, read, written, or",
        'read and written (the kernel reads it before writing it)."""',
        "",
        "from collections import namedtuple",
        "",
        'Kernel = namedtuple("Kernel", "python_name name c_name hash index result batchable is_job params doc")',
        "",
        "KERNELS = (",
    ]
    for python, name, cname, hash_, index, result, batchable, is_job, params, doc in entries:
        out.append("    Kernel(")
        out.append(f"        {python!r}, {name!r}, {cname!r}, {hash_!r}, {index}, {result!r}, {batchable}, {is_job},")
        out.append("        (")
        for p in params:
            out.append(f"            {p!r},")
        out.append("        ),")
        out.append("        " + repr_doc(doc) + ",")
        out.append("    ),")
    out += [")", ""]
    return "\n".join(out)


def repr_doc(doc):
    """A docstring as a parenthesised run of string literals, one per line."""
    pieces = [repr(line + "\n") for line in doc.rstrip("\n").split("\n")]
    return "(\n" + "\n".join("            " + p for p in pieces) + "\n        )"


STUB_HEAD = f'''\
# Typing stubs of the kinema package. Generated by {GENERATOR}.
from typing import Any, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing

ArrayLike = numpy.typing.ArrayLike
Float32Array = numpy.typing.NDArray[numpy.float32]
Int32Array = numpy.typing.NDArray[numpy.int32]
BoolArray = numpy.typing.NDArray[numpy.bool_]
Out = Union[None, numpy.ndarray, Tuple[Optional[numpy.ndarray], ...]]

__version__: str

class KernelAbort(Exception):
    type: str
    message: str
    index: Optional[int]

class ModuleError(Exception):
    path: Optional[str]

class EngineArray:
    data: numpy.ndarray
    min_index: int
    max_index: int
    version_word: numpy.ndarray
    def __init__(self, data: numpy.ndarray, min_index: Optional[int] = ..., max_index: Optional[int] = ...,
                 version_word: Optional[numpy.ndarray] = ...) -> None: ...

class BakedCurve:
    samples: numpy.ndarray
    pre_wrap: int
    post_wrap: int
    def __init__(self, samples: ArrayLike, pre_wrap: int = ..., post_wrap: int = ...) -> None: ...

CURVE_HOLD: int
CURVE_LOOP: int
CURVE_PING_PONG: int
BLEND_ADDITIVE: int
BLEND_BLEND: int

def set_safety_check_handler(handler: Optional[Any]) -> None: ...
def host_version() -> str: ...
def default_module() -> "Module": ...
'''

RESULT_TYPES = {"float": "Float32Array", "int32": "Int32Array", "truth": "BoolArray"}


def job_signature(kind):
    fields = ["base_value: ArrayLike", "from_: ArrayLike", "to: ArrayLike", "progress: ArrayLike",
              "curve: Union[BakedCurve, ArrayLike]", "previous_value: ArrayLike", "smoothing: ArrayLike"]
    if kind == "job:Float4Weighted":
        fields += ["blend_mode: ArrayLike", "weight: ArrayLike"]
    return fields + ["*", "output: Union[None, numpy.ndarray, EngineArray] = ...", "casting: str = ..."]


def stub_function(entry, indent=""):
    python, _, _, _, _, result, _, is_job, params, _ = entry
    if is_job:
        args = job_signature(params[0][3])
        returns = "Float32Array"
    else:
        args = []
        outputs = []
        for name, py, _, kind, direction in params:
            if kind.startswith("array:"):
                args.append(f"{py}: Union[numpy.ndarray, EngineArray]")
            elif direction == "written":
                outputs.append("Float32Array")
            else:
                args.append(f"{py}: ArrayLike")
                if direction == "read and written":
                    outputs.append("Float32Array")
        if result:
            outputs.append(RESULT_TYPES[result])
        args += ["*", "out: Out = ...", "casting: str = ..."]
        if not outputs:
            returns = "None"
        elif len(outputs) == 1:
            returns = outputs[0]
        else:
            returns = "Tuple[" + ", ".join(outputs) + "]"
    self_ = ["self"] if indent else []
    return interface.wrapped(f"{indent}def {python}", self_ + args, f" -> {returns}: ...")


def stubs_source(entries):
    out = [STUB_HEAD, "class Module:", "    path: Optional[str]",
           "    def __init__(self, path: Optional[str] = ...) -> None: ...",
           "    def close(self) -> None: ..."]
    out += [stub_function(e, "    ") for e in entries]
    out += ["", "# The kernels, on the default module."]
    out += [stub_function(e) for e in entries]
    return "\n".join(out) + "\n"


def outputs():
    exports = interface.exports()
    entries = catalog_entries(exports, interface.formulas_by_header())
    return {
        "python/kinema/_catalog.py": catalog_source(entries),
        "python/kinema/__init__.pyi": stubs_source(entries),
        "python/kinema/py.typed": "",
    }


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] not in ([], ["--check"]):
        sys.exit(__doc__)
    stale = []
    for path, text in outputs().items():
        target = ROOT / path
        if target.exists() and target.read_text() == text:
            continue
        if check:
            stale.append(path)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text)
            print(f"generate_python: wrote {path}")
    if stale:
        print(f"generate_python: stale, run {GENERATOR}: {' '.join(stale)}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
