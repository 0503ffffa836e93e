#!/usr/bin/env python3
"""Reads the file of the names the module speaks to the engine, refuses one that no engine
could use, and writes what the build takes them from:

  engine_names.py NAMES --export-table module/export_table.h [--defaults DEFAULT_NAMES]
                  [--header OUT.h] [--report-header OUT.h] [--version-script OUT.map]

The header defines one string-literal macro per name, so that C++ can spell an export as
asm(KINEMA_EXTERNALS_PREFIX "<hash>"); it includes the report header, which holds the report
types alone, for core/'s failure reports, which may include nothing of module/. With --defaults,
the header also spells each report type as the default names file does (KINEMA_DEFAULT_...): the
golden digests fold a report's type in that spelling, so that a build for other names meets
them. The version script lets exactly the module's exports out of the Linux shared object. An
output is rewritten only when its text changes.

Exit status 1, with one line per fault on standard error, when the file is refused."""

import argparse
import pathlib
import re
import sys

# What a name is to the engine: an export of the module, a function the module asks the resolver
# for, or a report type the module hands to the engine's abort.
EXPORTED, RESOLVED, REPORTED = "exported", "resolved", "reported"

# key: (macro, kind, what it is)
NAMES = {
    "initialize": ("KINEMA_INITIALIZE_NAME", EXPORTED, "the start-up export the engine calls first"),
    "setup_extra": ("KINEMA_SETUP_EXTRA_NAME", EXPORTED, "the start-up export the engine calls second"),
    "externals_prefix": ("KINEMA_EXTERNALS_PREFIX", EXPORTED, "the prefix of the externals initialisers"),
    "statics_prefix": ("KINEMA_STATICS_PREFIX", EXPORTED, "the prefix of the statics initialisers"),
    "abort": ("KINEMA_ABORT_NAME", RESOLVED, "the engine's abort"),
    "check_write": ("KINEMA_CHECK_WRITE_NAME", RESOLVED, "the engine's array write check"),
    "check_read": ("KINEMA_CHECK_READ_NAME", RESOLVED, "the engine's array read check"),
    "vector3_slerp": ("KINEMA_VECTOR3_SLERP_NAME", RESOLVED, "the engine's 3-vector slerp"),
    "index_out_of_range": ("KINEMA_INDEX_OUT_OF_RANGE_NAME", REPORTED,
                           "the report type the engine's abort receives for an index outside an array's range"),
}

# What an assembler, a linker version script and a DLL's export directive all take unquoted.
EXPORTABLE = re.compile(r"[A-Za-z_.][A-Za-z0-9_.]*\Z")


class Refused(Exception):
    pass


def read_names(path):
    data = pathlib.Path(path).read_bytes()
    faults = []
    names = {}
    for number, raw in enumerate(data.split(b"\n"), start=1):
        where = f"{path}:{number}"
        if b"\0" in raw:
            faults.append(f"{where}: holds a NUL byte; a name is a NUL-terminated text and cannot hold one")
            continue
        if raw.endswith(b"\r"):
            faults.append(f"{where}: ends in a carriage return; a name cannot hold a line break")
            continue
        try:
            line = raw.decode("ascii")
        except UnicodeDecodeError:
            faults.append(f"{where}: is not ASCII; the engine's names are ASCII texts")
            continue
        if line.strip() == "" or line.lstrip().startswith("#"):
            continue
        key, separator, name = line.partition("=")
        if not separator or key not in NAMES:
            faults.append(f"{where}: '{line}' is not key=name with a key of {', '.join(NAMES)}"
                          " (a name cannot hold a line break)")
            continue
        if key in names:
            faults.append(f"{where}: {key} is named twice")
            continue
        if name == "":
            faults.append(f"{where}: {key} is empty")
        elif any(ord(c) < 0x20 or ord(c) == 0x7F for c in name):
            faults.append(f"{where}: {key} holds a control character")
        elif NAMES[key][1] == EXPORTED and not EXPORTABLE.match(name):
            faults.append(f"{where}: {key} '{name}' is exported, so it may hold only letters, digits,"
                          " '_' and '.', and may not start with a digit")
        names[key] = name
    for key in NAMES:
        if key not in names:
            faults.append(f"{path}: {key} ({NAMES[key][2]}) is not named")
    if not faults:
        seen = {}
        for key, name in names.items():
            if name in seen:
                faults.append(f"{path}: {key} repeats {seen[name]}: both are '{name}'")
            seen.setdefault(name, key)
    if faults:
        raise Refused("\n".join(faults))
    return names


def kernel_hashes(export_table):
    text = pathlib.Path(export_table).read_text()
    return re.findall(r"^KERNEL\(([0-9a-f]{32}),", text, re.MULTILINE)


def exported_names(names, hashes):
    exported = [names["initialize"], names["setup_extra"]]
    for kernel in hashes:
        exported += [names["externals_prefix"] + kernel, names["statics_prefix"] + kernel, kernel]
    return exported


def check_exports_distinct(path, names, hashes):
    exported = exported_names(names, hashes)
    if len(set(exported)) != len(exported):
        clash = sorted({name for name in exported if exported.count(name) > 1})
        raise Refused(f"{path}: the start-up names and prefixes give two exports one name: {clash[0]}")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def macro_lines(names, kinds):
    lines = []
    for key, (macro, kind, meaning) in NAMES.items():
        if kind in kinds:
            lines.append(f"/* {meaning} */")
            lines.append(f"#define {macro} {c_string(names[key])}")
    return lines


def header_text(names, source, defaults):
    lines = [f"/* Generated by cmake/engine_names.py from {pathlib.Path(source).name}: the names the module",
             "   speaks to the engine. Do not edit; edit the names file. */",
             "#pragma once", "",
             "/* The report types, which core/ takes from their own header. */",
             '#include "core/report_names.h"', ""]
    lines += macro_lines(names, (EXPORTED, RESOLVED))
    if defaults is not None:
        lines.append("/* The report types as the default names spell them: the golden digests fold them so. */")
        for key, (macro, kind, _) in NAMES.items():
            if kind == REPORTED:
                lines.append(f"#define {macro.replace('KINEMA_', 'KINEMA_DEFAULT_', 1)} {c_string(defaults[key])}")
    return "\n".join(lines) + "\n"


def report_header_text(names, source):
    lines = [f"/* Generated by cmake/engine_names.py from {pathlib.Path(source).name}: the report types the",
             "   module's failure reports hand to the engine's abort. Do not edit; edit the names file. */",
             "#pragma once", ""]
    return "\n".join(lines + macro_lines(names, (REPORTED,))) + "\n"


def version_script_text(names):
    hash_pattern = "[0-9a-f]" * 32
    return "\n".join([
        "/* Generated by cmake/engine_names.py: the Linux export filter. The start-up protocol, the",
        "   initialisers and the 32-hex-digit kernel hashes leave the module; nothing else does. */",
        "{",
        "  global:",
        f"    {names['initialize']};",
        f"    {names['setup_extra']};",
        f"    {names['externals_prefix']}*;",
        f"    {names['statics_prefix']}*;",
        f"    {hash_pattern};",
        "  local:",
        "    *;",
        "};",
    ]) + "\n"


def write_if_changed(path, text):
    target = pathlib.Path(path)
    if target.exists() and target.read_text() == text:
        return
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("names")
    parser.add_argument("--export-table", required=True)
    parser.add_argument("--defaults")
    parser.add_argument("--header")
    parser.add_argument("--report-header")
    parser.add_argument("--version-script")
    arguments = parser.parse_args()
    try:
        names = read_names(arguments.names)
        check_exports_distinct(arguments.names, names, kernel_hashes(arguments.export_table))
        defaults = read_names(arguments.defaults) if arguments.defaults else None
    except Refused as refusal:
        print(refusal, file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{arguments.names}: {error.strerror}", file=sys.stderr)
        return 1
    if arguments.header:
        write_if_changed(arguments.header, header_text(names, arguments.names, defaults))
    if arguments.report_header:
        write_if_changed(arguments.report_header, report_header_text(names, arguments.names))
    if arguments.version_script:
        write_if_changed(arguments.version_script, version_script_text(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
