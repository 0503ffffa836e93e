#!/usr/bin/env python3
"""Writes, for every kernel body the export table names, its parameter names and the first
line of its documentation as the family headers declare them, so that the command-line tool
can name what it parses and prints. The parameter kinds come from the C++ signatures; the
tool checks at compile time that each list has one name per parameter.

    kernel_declarations.py SOURCE_DIR OUTPUT
"""
import pathlib
import re
import sys


def bodies(export_table):
    rows = re.findall(r"^KERNEL\((\w+),\s*(\w+),\s*(\w+),\s*(\w+)\)", export_table, re.M)
    seen = []
    for _hash, _name, body, _needs in rows:
        if body not in seen:
            seen.append(body)
    return seen


def family_headers(source_dir):
    text = (source_dir / "module/kernel_bodies.h").read_text()
    return [source_dir / path for path in re.findall(r'#include "([^"]+)"', text)]


def declaration(body, headers):
    """The parameter names and the purpose line of body's declaration."""
    pattern = re.compile(r"^([^\n/#][^\n]*?)\b" + re.escape(body) + r"\s*\(([^()]*)\)\s*;", re.M)
    for header in headers:
        text = header.read_text()
        match = pattern.search(text)
        if not match:
            continue
        names = []
        for parameter in match.group(2).split(","):
            parameter = parameter.strip()
            found = re.search(r"[*&\s](\w+)$", parameter)
            names.append(found.group(1) if found else "")
        purpose = ""
        lines = text[: match.start()].split("\n")[:-1]
        block = []
        while lines and lines[-1].lstrip().startswith("///"):
            block.insert(0, lines.pop().lstrip()[3:])
        # The purpose is the block's first sentence, before any indented formula line.
        sentence = []
        for line in block:
            if line.startswith("  "):
                break
            sentence.append(line.strip())
            if line.rstrip().endswith("."):
                break
        purpose = re.sub(r"^(The \w+ kernel|[\w /]+(, second export)?):\s*", "", " ".join(sentence))
        return names, purpose
    sys.exit(f"kernel_declarations.py: no declaration of {body} in the family headers")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    source_dir = pathlib.Path(sys.argv[1])
    output = pathlib.Path(sys.argv[2])
    headers = family_headers(source_dir)
    lines = [
        "// Generated from the family headers by tools/cli/kernel_declarations.py; do not edit.",
        "#pragma once",
        "",
        "namespace cli::declared",
        "{",
    ]
    for body in bodies((source_dir / "module/export_table.h").read_text()):
        names, purpose = declaration(body, headers)
        lines.append(f"inline constexpr const char* {body}Parameters[] = {{{', '.join(map(c_string, names))}}};")
        lines.append(f"inline constexpr const char {body}Purpose[] = {c_string(purpose)};")
    lines += ["} // namespace cli::declared", ""]
    text = "\n".join(lines)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


main()
