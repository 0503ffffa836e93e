#!/usr/bin/env python3
"""Writes the module's public interface from the export table and the family headers.

    generate_interface.py            rewrite the generated files
    generate_interface.py --check    fail (exit 1) when any of them is stale

One source for each fact: module/export_table.h gives every export's hash, name and body; the
body's declaration in kernels/*/*.h or jobs/*.h gives its parameters and, in the /// block above
it, its purpose and what it does at special inputs; tools/interface/record_types.h gives each
record's C spelling. From these it writes:

    include/kinema/kernels.h       the records, every kernel's hash and function type (C)
    include/kinema/kernel_calls.h  the host library's call function for every kernel (C)
    host/kernel_calls.cpp         their definitions
    include/kinema/kernel_batches.h  the batched call of every kernel of values and records (C)
    host/kernel_batches.cpp       their definitions and the generic batched call's table
    docs/kernels.md               the reference page

and sets the counts that the prose of README.md, docs/, python/README.md and the Debian package's
description states (PROSE_COUNTS) to the export table's.
"""

import pathlib
import re
import sys
import textwrap

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import export_table  # noqa: E402  (the table's rows and the counts they give)

ROOT = pathlib.Path(__file__).resolve().parents[2]
GENERATOR = "tools/interface/generate_interface.py"

# Families in the order the reference page lists them: the header and its title.
FAMILIES = [
    ("jobs/animate_jobs.h", "Value-animation jobs"),
    ("kernels/easing/easing.h", "Easing"),
    ("kernels/geometry/geometry.h", "Vector geometry"),
    ("kernels/rotation/rotation.h", "Rotation"),
    ("kernels/transform/transform.h", "Transform and orientation blending"),
    ("kernels/paths/paths.h", "Curves and paths"),
    ("kernels/motion/motion.h", "Motion and falloff"),
]

# Parameter and result types of the kernel bodies, as C spells them: the scalars here, the records
# from tools/interface/record_types.h, each by pointer and by pointer to const.
SCALAR_C_TYPES = {
    "float": "float",
    "std::int32_t": "int32_t",
    "Truth": "KinemaTruth",
    "TruthResult": "KinemaTruthResult",
    "void": "void",
    "void*": "void*",
    "float*": "float*",
}


def record_c_types():
    text = (ROOT / "tools/interface/record_types.h").read_text()
    rows = re.findall(r"^\s*X\((\w+(?:<\w+>)?), (\w+)\)", text, re.M)
    if not rows:
        sys.exit("generate_interface: no record rows in tools/interface/record_types.h")
    spellings = {}
    for cpp, c in rows:
        spellings[f"{cpp}*"] = f"{c}*"
        spellings[f"const {cpp}*"] = f"const {c}*"
    return spellings


C_TYPES = {**SCALAR_C_TYPES, **record_c_types()}

RESULT_WORDS = {
    "void": "none",
    "float": "float",
    "std::int32_t": "signed 32-bit integer",
    "TruthResult": "truth value: 1 or 0 in all 32 bits",
}


class Declaration:
    def __init__(self, result, params, doc, header, position):
        self.result = result  # C++ spelling
        self.position = position  # order of declaration in the header
        self.params = params  # [(C++ type, name)]
        self.doc = doc  # the /// lines, without the slashes
        self.header = header


class Export:
    def __init__(self, index, hash_, name, body, cname, declaration):
        self.index = index
        self.hash = hash_
        self.name = name
        self.body = body
        self.cname = cname
        self.declaration = declaration

    @property
    def is_job(self):
        return self.name.endswith("Job")


def read(path):
    return (ROOT / path).read_text()


def export_rows():
    return export_table.rows(ROOT)


def leading_comment(text):
    lines = []
    for line in text.splitlines():
        if not line.startswith("//"):
            break
        lines.append(line[2:].strip())
    return lines


def split_params(text):
    params = []
    for index, raw in enumerate(p.strip() for p in text.split(",") if p.strip()):
        match = re.match(r"^(.*?[\w*>])\s*\b(\w+)$", raw)
        if match and match.group(1) not in ("const", "struct"):
            type_, name = match.group(1), match.group(2)
        else:  # an unnamed parameter
            type_, name = raw, None
        params.append((re.sub(r"\s+\*", "*", type_), name))
    return params


def declarations(header):
    """Function declarations of a family header, each with the /// block above it (shared by
    declarations that follow one another without a blank line), or the header's leading comment
    where a declaration has no block of its own."""
    text = read(header)
    fallback = leading_comment(text)
    found = {}
    doc, statement, depth, after_declaration = None, "", 0, False
    for line in text.splitlines():
        stripped = line.strip()
        if depth > 0:  # inside a body or a record definition
            depth += stripped.count("{") - stripped.count("}")
            continue
        if stripped.startswith("///"):
            if after_declaration or doc is None:
                doc, after_declaration = [], False
            content = stripped[3:].rstrip()
            doc.append(content[1:] if content.startswith(" ") else content)
            continue
        if not statement and (stripped == "" or stripped in ("{", "};") or stripped.startswith(("//", "#", "namespace", "}"))):
            if stripped == "" or stripped.startswith("//"):
                doc, after_declaration = None, False
            continue
        statement += " " + stripped
        if "{" in stripped:
            depth = statement.count("{") - statement.count("}")
            statement = ""
            continue
        if not stripped.endswith(";"):
            continue
        match = re.match(r"^\s*([\w:<>]+)\s+(\w+)\((.*)\);$", statement)
        if match:
            found.setdefault(match.group(2), Declaration(match.group(1), split_params(match.group(3)),
                                                         doc if doc else fallback, header, len(found)))
            after_declaration = True
        statement = ""
    return found


def exports():
    bodies = {}
    for header, _ in FAMILIES:
        for name, declaration in declarations(header).items():
            bodies.setdefault(name, declaration)
    result, seen = [], {}
    for index, (hash_, name, body, _) in enumerate(export_rows()):
        if body not in bodies:
            sys.exit(f"generate_interface: no declaration of {body} in the family headers")
        seen[name] = seen.get(name, 0) + 1
        cname = name if seen[name] == 1 else f"{name}_{seen[name]}"
        result.append(Export(index, hash_, name, body, cname, bodies[body]))
    return result


def c_type(type_):
    if type_ not in C_TYPES:
        sys.exit(f"generate_interface: no C spelling for the parameter type {type_}")
    return C_TYPES[type_]


def named_params(export):
    names = []
    for position, (type_, name) in enumerate(export.declaration.params):
        names.append((type_, name or ("job" if position == 0 else f"unused{position}")))
    return names


def c_params(export):
    return ", ".join(f"{c_type(t)} {n}" for t, n in named_params(export))


def shared_formula_doc(export, by_name):
    """A kernel documented as 'The X kernel: ...' also carries the doc of the formula X."""
    match = re.match(r"The (\w+) kernel", export.declaration.doc[0])
    if match and match.group(1) in by_name:
        return by_name[match.group(1)].doc
    return []


def full_doc(export, formulas):
    return export.declaration.doc + shared_formula_doc(export, formulas.get(export.declaration.header, {}))


def purpose(doc):
    """The doc's first sentence, after "Name: ": its prose lines up to the first full stop."""
    prose = []
    for line in doc:
        if not line or line.startswith(" "):  # a formula or a blank line ends the prose
            break
        prose.append(line)
    text = " ".join(prose)
    if ": " in text:
        text = text.split(": ", 1)[1]
    sentence_end = re.search(r"\.(?= [A-Z])", text)  # not the dot of a dot product ("v . v")
    return text[: sentence_end.end()] if sentence_end else text


def banner(title):
    return f"/* ---- {title} " + "-" * max(4, 88 - len(title)) + " */"


def family(all_exports, header):
    """The exports declared in header, in the order of their declarations."""
    members = [e for e in all_exports if e.declaration.header == header]
    return sorted(members, key=lambda e: (e.declaration.position, e.index))


def wrapped(head, items, tail, width=110):
    """head(item, item, ...)tail, broken after commas and aligned under the first item."""
    line = head + "(" + ", ".join(items) + ")" + tail
    if len(line) <= width:
        return line
    indent = " " * (len(head) + 1)
    lines, current = [], head + "("
    for i, item in enumerate(items):
        piece = item + (", " if i + 1 < len(items) else ")" + tail)
        if len(current) + len(piece.rstrip()) > width and current.strip():
            lines.append(current.rstrip())
            current = indent
        current += piece
    lines.append(current)
    return "\n".join(lines)


# ---- Records: the C declarations, read from the C++ records -----------------------------------

# Where the records are defined: the headers the kernels' records and the values they hold come from.
RECORD_HEADERS = ["core/values.h", "core/engine_array.h", "jobs/baked_curve.h", "kernels/transform/transform.h",
                  "jobs/animate_jobs.h"]
FIELD_C_TYPES = {"float": "float", "void*": "void*", "std::int32_t": "int32_t", "std::uint32_t": "uint32_t",
                 "std::uint8_t": "uint8_t", "const std::uint32_t*": "const uint32_t*"}


class RecordSource:
    """A definition in a record header: kind is struct, template (a struct of one type parameter),
    enum or alias; lines are its body's lines (an alias: its type); doc the comment above it."""

    def __init__(self, kind, name, lines, doc, header, parameter=None):
        self.kind, self.name, self.lines, self.doc, self.header = kind, name, lines, doc, header
        self.parameter = parameter


def record_sources():
    found = {}
    for header in RECORD_HEADERS:
        comment, lines = [], read(header).splitlines()
        i = 0
        while i < len(lines):
            line = lines[i]
            stripped = line.strip()
            if stripped.startswith("//"):
                comment.append(re.sub(r"^///? ?", "", stripped))
                i += 1
                continue
            struct = re.match(r"^(?:template <typename (\w+)> )?struct (\w+)$", line)
            enum = re.match(r"^enum (\w+) : [\w:]+$", line)
            alias = re.match(r"^using (\w+) = ([\w:]+);$", line)
            if (struct or enum) and i + 1 < len(lines) and lines[i + 1] == "{":
                close = lines.index("};", i)
                body = [l.strip() for l in lines[i + 2:close] if l.strip()]
                if struct:
                    kind = "template" if struct.group(1) else "struct"
                    found[struct.group(2)] = RecordSource(kind, struct.group(2), body, comment, header, struct.group(1))
                else:
                    found[enum.group(1)] = RecordSource("enum", enum.group(1), body, comment, header)
                i = close + 1
            else:
                if alias:
                    found[alias.group(1)] = RecordSource("alias", alias.group(1), [alias.group(2)], comment, header)
                i += 1
            comment = []
    return found


def record_rows():
    """(C++ name, C name) of tools/interface/record_types.h, and its enum rows (C++ name, prefix)."""
    text = read("tools/interface/record_types.h")
    return (re.findall(r"^\s*X\((\w+(?:<\w+>)?), (\w+)\)", text, re.M),
            re.findall(r"^\s*E\((\w+), (\w+)\)", text, re.M))


def c_comment(lines, indent=""):
    """A // block as one C comment, its lines kept."""
    if not lines:
        return []
    if len(lines) == 1:
        return [f"{indent}/* {lines[0]} */"]
    return [f"{indent}/* {lines[0]}"] + [f"{indent}   {l}" for l in lines[1:-1]] + [f"{indent}   {lines[-1]} */"]


def upper_snake(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).upper()


def records_section():
    """The C declarations of every record a kernel takes (record_types.h), of the records and
    aliases they hold and of the enums record_types.h names, each from its C++ definition: the
    same fields in the same order with C's spelling of their types, and the comments above."""
    sources = record_sources()
    rows, enum_rows = record_rows()
    c_names = dict(rows)
    enum_prefixes = dict(enum_rows)

    def c_name(cpp):
        if cpp in c_names:
            return c_names[cpp]
        if cpp in sources and sources[cpp].kind == "struct":
            return "Kinema" + cpp
        sys.exit(f"generate_interface: no C spelling for the record type {cpp} (tools/interface/record_types.h)")

    out, emitted, order = [], set(), []

    def field_type(cpp, argument):
        if cpp == "T" or cpp == "T*":
            cpp = cpp.replace("T", argument or "T")
        if cpp in FIELD_C_TYPES:
            return FIELD_C_TYPES[cpp]
        want(cpp)
        return c_name(cpp)

    def want(cpp):
        if cpp in emitted or cpp in FIELD_C_TYPES:
            return
        base, _, argument = cpp.partition("<")
        argument = argument.rstrip(">")
        if base not in sources:
            sys.exit(f"generate_interface: no definition of the record {base} in {', '.join(RECORD_HEADERS)}")
        source = sources[base]
        fields = []
        for line in source.lines:
            match = re.match(r"^([\w:<>]+\*?|const [\w:]+\*) ([\w, ]+);(?:\s*// (.*))?$", line)
            if not match:
                sys.exit(f"generate_interface: {source.header}: {base} holds {line!r}, which is no field")
            fields.append((field_type(match.group(1), argument), match.group(2), match.group(3)))
        for enum, _ in enum_rows:  # an enum comes before the first record of its header
            if enum not in emitted and sources[enum].header == source.header:
                emitted.add(enum)
                order.append(("enum", enum, None))
        emitted.add(cpp)
        order.append(("struct", cpp, fields))

    for cpp, _ in rows:
        want(cpp)
    for enum, _ in enum_rows:
        if enum not in emitted:
            emitted.add(enum)
            order.append(("enum", enum, None))

    out += [banner("Records"), "/* Packed little-endian single-precision floats; they need no alignment beyond 4 bytes. */", ""]
    used = set(C_TYPES.values())
    for source in sources.values():  # the aliases the kernels' C types name
        if source.kind == "alias" and f"Kinema{source.name}" in used:
            out += c_comment(source.doc)
            out += [f"typedef {FIELD_C_TYPES[source.lines[0]]} Kinema{source.name};", ""]
    documented = set()
    for kind, cpp, fields in order:
        source = sources[cpp.partition("<")[0]]
        if source.name in documented:  # a template's next instance
            out.append(f"/* {source.name} with T = {cpp.partition('<')[2].rstrip('>')} */")
        else:
            out += c_comment(source.doc)
            documented.add(source.name)
        if kind == "enum":
            values = [re.match(r"^(\w+) = (\w+),?$", l).groups() for l in source.lines]
            spelled = ", ".join(f"{enum_prefixes[cpp]}_{upper_snake(n)} = {v}" for n, v in values)
            out += [f"enum {{ {spelled} }};", ""]
            continue
        name = c_name(cpp)
        if all(comment is None for _, _, comment in fields) and len(fields) <= 2:
            members = " ".join(f"{t} {n};" for t, n, _ in fields)
            out += [f"typedef struct {name} {{ {members} }} {name};", ""]
            continue
        out.append(f"typedef struct {name} {{")
        argument = cpp.partition("<")[2].rstrip(">")
        width = max(len(f"{type_} {names};") for type_, names, _ in fields)
        for type_, names, comment in fields:
            if comment and argument:
                comment = re.sub(r"\bT\b", argument, comment)
            member = f"{type_} {names};"
            out.append(f"    {member.ljust(width)} /* {comment} */" if comment else f"    {member}")
        out += [f"}} {name};", ""]
    return "\n".join(out).rstrip("\n") + "\n"


def doc_comment(lines, indent=""):
    body = "\n".join(f"{indent} *{(' ' + l) if l else ''}" for l in lines)
    return f"{indent}/*\n{body}\n{indent} */"


def kernels_header(all_exports, formulas):
    out = [
        "/* The kinema_kernels module as a C program sees it: the records its kernels exchange, and",
        "   for every kernel export its hash name, its function type and what it computes.",
        "",
        "   A kernel is found by its hash in the loaded module (dlsym, GetProcAddress) once the module",
        "   has been started; the host library (kinema/host.h, kinema/host.hpp) does both for you and",
        "   turns a kernel's failure report into an error code or an exception.",
        "",
        f"   Generated by {GENERATOR} from module/export_table.h and the",
        "   family headers: edit those, then run the generator. */",
        "#ifndef KINEMA_KERNELS_H",
        "#define KINEMA_KERNELS_H",
        "",
        "/* clang-format off */",
        "",
        "#include <stdint.h>",
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
        "",
        records_section(),
    ]
    for header, title in FAMILIES:
        out.append(banner(title))
        for e in family(all_exports, header):
            d = e.declaration
            out.append("")
            out.append(doc_comment([f"{e.cname}: export {e.hash}", ""] + full_doc(e, formulas)))
            out.append(f'#define KINEMA_HASH_{e.cname} "{e.hash}"')
            params = [f"{c_type(t)} {n}" for t, n in named_params(e)]
            out.append(wrapped(f"typedef {c_type(d.result)} (*Kinema{e.cname}Fn)", params, ";"))
        out.append("")
    out += [
        banner("Every export"),
        "",
        "/* Every kernel export, in the order the module's start-up initialises them: X(Name, hash). */",
        f"#define KINEMA_KERNEL_COUNT {len(all_exports)}",
        "#define KINEMA_KERNEL_EXPORTS(X) \\",
    ]
    out += [f"    X({e.cname}, {e.hash}) \\" for e in all_exports]
    out += [
        "",
        "",
        "#ifdef __cplusplus",
        "}",
        "#endif",
        "",
        "#endif",
        "",
    ]
    return "\n".join(out)


def call_params(e):
    params = [("const KinemaModule*", "module")]
    if e.is_job:
        params.append((c_type(e.declaration.params[0][0]), "job"))
    else:
        params += [(c_type(t), n) for t, n in named_params(e)]
    if e.declaration.result != "void":
        params.append((c_type(e.declaration.result) + "*", "result"))
    return params


def kernel_calls_header(all_exports):
    out = [
        "/* The host library's call function for every kernel export (included by kinema/host.h).",
        "",
        "   Each runs the kernel in the module that KinemaOpenModule started and returns KINEMA_OK, or",
        "   KINEMA_ABORTED when the kernel left through its failure report (KinemaLastErrorType and",
        "   KinemaLastErrorMessage then give the report), or KINEMA_INVALID_ARGUMENT for a null module",
        "   or pointer. A kernel's result, if it has one, goes to *result. Jobs take their record only.",
        "   What each kernel computes is in kinema/kernels.h.",
        "",
        f"   Generated by {GENERATOR}. */",
        "#ifndef KINEMA_KERNEL_CALLS_H",
        "#define KINEMA_KERNEL_CALLS_H",
        "",
        "#ifndef KINEMA_HOST_H",
        '#error "include kinema/host.h, which includes this file"',
        "#endif",
        "",
        "/* clang-format off */",
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
        "",
    ]
    for header, title in FAMILIES:
        out.append(banner(title))
        for e in family(all_exports, header):
            params = [f"{t} {n}" for t, n in call_params(e)]
            out.append("/* " + "\n   ".join(textwrap.wrap(f"{e.cname}: {purpose(e.declaration.doc)}", 104)) + " */")
            out.append(wrapped(f"KINEMA_HOST_API KinemaStatus Kinema{e.cname}", params, ";"))
        out.append("")
    out += ["#ifdef __cplusplus", "}", "#endif", "", "#endif", ""]
    return "\n".join(out)


def kernel_calls_source(all_exports):
    out = [
        f"// The C call function of every kernel export. Generated by {GENERATOR}.",
        "",
        "// clang-format off",
        "",
        '#include "host/c_call.h"',
        "",
        'extern "C"',
        "{",
    ]
    for e in all_exports:
        params = [f"{t} {n}" for t, n in call_params(e)]
        args = [n for _, n in call_params(e)[1:]]
        if e.declaration.result != "void":  # the result first, for the template to deduce the rest
            args = args[-1:] + args[:-1]
        args = ["module", str(e.index)] + args
        kind = "CallJob" if e.is_job else ("CallReturning" if e.declaration.result != "void" else "Call")
        out += [
            "",
            wrapped(f"KinemaStatus Kinema{e.cname}", params, ""),
            "{",
            wrapped(f"    return kinema::host::{kind}<Kinema{e.cname}Fn>", args, ";"),
            "}",
        ]
    out += ["", '} // extern "C"', ""]
    return "\n".join(out)


# ---- Batched calls ---------------------------------------------------------------------------

# The records a batched call steps through: values a kernel reads or writes through a pointer. An
# engine array or a job record stands for memory the batch cannot step through element by element.
BATCH_RECORDS = {"float", "KinemaFloat2", "KinemaFloat3", "KinemaFloat4", "KinemaQuat", "KinemaPose"}
BATCH_VALUES = {"float", "int32_t", "KinemaTruth"}

# The batched call's own parameters; a kernel parameter of the same name is renamed in its
# batched call (CubicBezierLength's count becomes countValues).
BATCH_OWN_NAMES = {"module", "count", "completed", "result"}


class BatchParameter:
    def __init__(self, kind, element, name, position):
        self.kind = kind  # "VALUE" (the kernel takes it by value), "POINTER" or "RESULT"
        self.element = element  # the C type of one element: float, const KinemaFloat3, ...
        self.name = name  # as the batched call names its pointer; its stride is name + "Stride"
        self.position = position

    @property
    def pointer(self):
        return ("const " if self.kind == "VALUE" else "") + self.element + "*"


def batch_parameters(export):
    """The arrays of export's batched call in order, its result's last; None when the export has
    no batched call (a job, or a kernel that takes an engine array)."""
    if export.is_job:
        return None
    params = []
    for type_, name in named_params(export):
        c = c_type(type_)
        if c in BATCH_VALUES:
            kind, element = "VALUE", c
        elif c.endswith("*") and c.removeprefix("const ").removesuffix("*") in BATCH_RECORDS:
            kind, element = "POINTER", c[:-1]
        else:
            return None
        if name in BATCH_OWN_NAMES:
            name += "Values" if kind == "VALUE" else "Elements"
        params.append(BatchParameter(kind, element, name, len(params)))
    if export.declaration.result != "void":
        params.append(BatchParameter("RESULT", c_type(export.declaration.result), "result", len(params)))
    names = [n for _, n in batch_c_params(params)]
    if len(set(names)) != len(names):
        sys.exit(f"generate_interface: the batched call of {export.cname} repeats a parameter name")
    return params


def batch_c_params(params):
    out = [("const KinemaModule*", "module"), ("size_t", "count")]
    for p in params:
        out += [(p.pointer, p.name), ("ptrdiff_t", p.name + "Stride")]
    return out + [("size_t*", "completed")]


def kernel_batches_header(all_exports):
    out = [
        "/* The host library's batched calls (included by kinema/host.h): every kernel whose parameters",
        "   are values and records, run over count elements in one call. Jobs and the kernels that take",
        "   engine arrays have none.",
        "",
        "     KinemaStatus Kinema<Name>Batch(module, count, p, pStride, ..., [result, resultStride,]",
        "                                    completed);",
        "",
        "   For each parameter p of the kernel, in order, a pointer to element 0 and the stride between",
        "   elements in bytes, of any sign: element i lies at (char*)p + i * pStride, and a stride of 0",
        "   gives every element the same one. A parameter the kernel takes by value (float, int32_t,",
        "   KinemaTruth) comes as a pointer to its values; a record keeps its pointer type. A kernel's",
        "   result goes to result, strided the same way. Each pointer and stride must be a multiple of",
        "   its element's alignment (4 bytes; 1 for KinemaTruth).",
        "",
        "   Elements run in order 0, 1, ..., count - 1, each a complete call of the kernel with element",
        "   i's arguments: exactly the bits its single call (kinema/kernel_calls.h) gives for them, so",
        "   an element may read what an earlier one wrote when their memory overlaps. Returns",
        "     KINEMA_OK                all count elements ran; *completed = count (count 0 runs none);",
        "     KINEMA_ABORTED           element *completed failed, its report in KinemaLastErrorType and",
        "                              KinemaLastErrorMessage; the elements before it ran, and nothing is",
        "                              written for those after it;",
        "     KINEMA_INVALID_ARGUMENT  a null module, or with count > 0 a null or misaligned pointer or",
        "                              stride, found before anything runs (*completed = 0).",
        "   completed may be NULL.",
        "",
        f"   Generated by {GENERATOR}. */",
        "#ifndef KINEMA_KERNEL_BATCHES_H",
        "#define KINEMA_KERNEL_BATCHES_H",
        "",
        "#ifndef KINEMA_HOST_H",
        '#error "include kinema/host.h, which includes this file"',
        "#endif",
        "",
        "/* clang-format off */",
        "",
        "#include <stddef.h>",
        "",
        "#ifdef __cplusplus",
        'extern "C" {',
        "#endif",
        "",
        banner("Generic, for language bindings"),
        "",
        "/* The export's row in KINEMA_KERNEL_EXPORTS order for a kernel's name (\"ApproximatelyEqual3_2\")",
        "   or hash, -1 for any other text or NULL. */",
        "KINEMA_HOST_API int32_t KinemaKernelIndex(const char* nameOrHash);",
        "",
        "/* The batched call of the kernel in row kernel: arguments[k] and strides[k] are parameter k's",
        "   element 0 and stride, in the kernel's parameter order and then the result's, as the typed",
        "   batched call takes them (a parameter taken by value through a pointer to its values). Also",
        "   KINEMA_INVALID_ARGUMENT, naming the kernel, for a row out of range or a kernel without a",
        "   batched call, and with count > 0 for NULL arguments or strides. */",
        "KINEMA_HOST_API KinemaStatus KinemaCallBatch(const KinemaModule* module, int32_t kernel, size_t count,",
        "                                             void* const* arguments, const ptrdiff_t* strides,",
        "                                             size_t* completed);",
        "",
    ]
    for header, title in FAMILIES:
        members = [e for e in family(all_exports, header) if batch_parameters(e) is not None]
        if not members:
            continue
        out.append(banner(title))
        for e in members:
            params = [f"{t} {n}" for t, n in batch_c_params(batch_parameters(e))]
            out.append(wrapped(f"KINEMA_HOST_API KinemaStatus Kinema{e.cname}Batch", params, ";"))
        out.append("")
    batchable = [e for e in all_exports if batch_parameters(e) is not None]
    out += [
        banner("Every batched call"),
        "",
        "/* Every kernel with a batched call, in the order of KINEMA_KERNEL_EXPORTS: X(Name, PARAMETERS),",
        "   where PARAMETERS(P, S) spells the batched call's arrays in order as P(kind, element, name,",
        "   position) separated by S(). kind is VALUE (the kernel takes it by value), POINTER (a record",
        "   or float it reads or writes through a pointer) or RESULT (its result); element is the C",
        "   type of one element. */",
        f"#define KINEMA_BATCH_KERNEL_COUNT {len(batchable)}",
        "#define KINEMA_BATCH_KERNELS(X) \\",
    ]
    out += [f"    X({e.cname}, KINEMA_BATCH_PARAMETERS_{e.cname}) \\" for e in batchable]
    out.append("")
    for e in batchable:
        spelled = " S() ".join(f"P({p.kind}, {p.element}, {p.name}, {p.position})" for p in batch_parameters(e))
        out.append(f"#define KINEMA_BATCH_PARAMETERS_{e.cname}(P, S) {spelled}")
    out += ["", "#ifdef __cplusplus", "}", "#endif", "", "#endif", ""]
    return "\n".join(out)


def kernel_batches_source(all_exports):
    out = [
        f"// The batched C call of every kernel of values and records. Generated by {GENERATOR}.",
        "",
        "// clang-format off",
        "",
        '#include "host/c_batch.h"',
        "",
        'extern "C"',
        "{",
    ]
    rows = []
    for e in all_exports:
        params = batch_parameters(e)
        if params is None:
            rows.append("nullptr")
            continue
        rows.append(f"&kinema::host::Batch<Kinema{e.cname}Fn>::Generic")
        # The result first, then the kernel's parameters, as the template takes them.
        ordered = [p for p in params if p.kind == "RESULT"] + [p for p in params if p.kind != "RESULT"]
        args = ["module", str(e.index), "count", "completed"] + [f"{{{p.name}, {p.name}Stride}}" for p in ordered]
        out += [
            "",
            wrapped(f"KinemaStatus Kinema{e.cname}Batch", [f"{t} {n}" for t, n in batch_c_params(params)], ""),
            "{",
            wrapped(f"    return kinema::host::Batch<Kinema{e.cname}Fn>::Run", args, ";"),
            "}",
        ]
    out += ["", '} // extern "C"', ""]
    out += [
        "// The generic batched call of every export, in table order; nullptr where it has none.",
        "const kinema::host::GenericBatch kinema::host::genericBatches[KINEMA_KERNEL_COUNT] = {",
    ]
    out += [f"    {row}," for row in rows]
    out += ["};", ""]
    return "\n".join(out)


def direction(type_):
    if type_.startswith("const ") and type_.endswith("*"):
        return "read"
    if type_.endswith("*"):
        return "written"
    return "by value"


def reference_page(all_exports, formulas):
    out = [
        "# kinema_kernels: the kernels",
        "",
        f"<!-- Generated by {GENERATOR} from module/export_table.h and the family headers. -->",
        "",
        "Every kernel export of the module, by family. A kernel is called through its export (the",
        "32-hex-digit hash) once the module has been started; the host library does both",
        "(`KinemaOpenModule` and `Kinema<Name>` in C, `kinema::host::Module` in C++). Records are those",
        "of `include/kinema/kernels.h`: `Float3` is `KinemaFloat3` there, and so on. Pointer parameters",
        "marked *read* are only read; those marked *written* are written and, where the notes say so,",
        "read first. A truth argument counts only bit 0 of its byte. Where a name has two exports, the",
        "second is listed as `Name_2`. A kernel whose parameters are values and records also has a",
        "batched call, `Kinema<Name>Batch`, that runs it over many elements of strided arrays",
        "(`kinema/kernel_batches.h`).",
        "",
    ]
    for header, title in FAMILIES:
        out.append(f"- [{title}](#{re.sub(r'[^a-z0-9 -]', '', title.lower()).replace(' ', '-')})")
    out.append("")
    for header, title in FAMILIES:
        out += [f"## {title}", "", f"Declared in `{header}`.", ""]
        for e in family(all_exports, header):
            d = e.declaration
            out += [f"### {e.cname}", "", f"Export `{e.hash}`: {purpose(d.doc)}", ""]
            out += ["| Parameter | Type | |", "|---|---|---|"]
            for t, n in named_params(e):
                out.append(f"| `{n}` | `{c_type(t)}` | {direction(t)} |")
            out += ["", f"Result: {RESULT_WORDS[d.result]}."]
            if batch_parameters(e) is not None:
                out += ["", f"Batched: `Kinema{e.cname}Batch`."]
            out += ["", "```"]
            out += full_doc(e, formulas)
            out += ["```", ""]
    return "\n".join(out)


# Counts stated in prose, kept equal to the export table's (tools/interface/export_table.py):
# (file, the words around the number, with (\d+) for it, which count). Every entry must match.
PROSE_COUNTS = [
    ("README.md", r"calls (\d+) compute kernels", "kernels"),
    ("README.md", r"exports the same (\d+) names", "exported-names"),
    ("README.md", r"exactly the (\d+) probe names", "exported-names"),
    ("README.md", r"the one list of the (\d+) kernels", "kernels"),
    ("docs/architecture.md", r"export_table\.h: the (\d+) rows", "kernels"),
    ("docs/engine-integration.md", r"calls it (\d+) times", "resolved-names"),
    ("docs/engine-integration.md", r"`(\d+) passed, 0 failed`", "kernels"),
    ("docs/python.md", r"the module's (\d+) kernels", "kernels"),
    ("docs/adding-a-kernel.md", r"today (\d+) kernels", "kernels"),
    ("docs/adding-a-kernel.md", r"\((\d+) names\)", "exported-names"),
    ("python/README.md", r"module's (\d+) kernels", "kernels"),
    ("packaging/debian/control", r"module: (\d+) compute kernels", "kernels"),
    ("packaging/debian/control", r"module's (\d+) compute kernels", "kernels"),
]


def prose_with_counts():
    """Each file of PROSE_COUNTS with its numbers set to the table's counts."""
    counts = export_table.counts(ROOT)
    texts = {}
    for path, words, count in PROSE_COUNTS:
        text = texts.get(path, read(path))
        pattern = re.compile(words)
        if not pattern.search(text):
            sys.exit(f"generate_interface: {path} no longer says {words!r}; mend PROSE_COUNTS")
        texts[path] = pattern.sub(
            lambda m: text[m.start(0):m.start(1)] + str(counts[count]) + text[m.end(1):m.end(0)], text)
    return texts


def formulas_by_header():
    return {header: declarations(header) for header, _ in FAMILIES}


def outputs():
    all_exports = exports()
    formulas = formulas_by_header()
    return {
        "include/kinema/kernels.h": kernels_header(all_exports, formulas),
        "include/kinema/kernel_calls.h": kernel_calls_header(all_exports),
        "host/kernel_calls.cpp": kernel_calls_source(all_exports),
        "include/kinema/kernel_batches.h": kernel_batches_header(all_exports),
        "host/kernel_batches.cpp": kernel_batches_source(all_exports),
        "docs/kernels.md": reference_page(all_exports, formulas),
        **prose_with_counts(),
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
            print(f"generate_interface: wrote {path}")
    if stale:
        print(f"generate_interface: stale, run {GENERATOR}: {' '.join(stale)}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
