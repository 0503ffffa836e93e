#!/usr/bin/env python3
"""Writes, for every kernel body the export table names, its parameter names and the first
sentence of its documentation, so that the command-line tool can name what it parses and
prints. The declarations are read by the interface generator, the one reader of the family
headers; the parameter kinds come from the C++ signatures, and the tool checks at compile time
that each list has one name per parameter.

    kernel_declarations.py OUTPUT
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "interface"))
import generate_interface  # noqa: E402


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    output = pathlib.Path(sys.argv[1])
    lines = [
        "// Generated from the family headers by tools/cli/kernel_declarations.py; do not edit.",
        "#pragma once",
        "",
        "namespace cli::declared",
        "{",
    ]
    seen = set()
    for export in generate_interface.exports():
        if export.body in seen:
            continue
        seen.add(export.body)
        names = [name for _, name in generate_interface.named_params(export)]
        purpose = generate_interface.purpose(export.declaration.doc)
        lines.append(f"inline constexpr const char* {export.body}Parameters[] = {{{', '.join(map(c_string, names))}}};")
        lines.append(f"inline constexpr const char {export.body}Purpose[] = {c_string(purpose)};")
    lines += ["} // namespace cli::declared", ""]
    text = "\n".join(lines)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


main()
