#!/usr/bin/env python3
"""Writes, for every row of the export table in order, the kernel's hash and family, its export name as the
C interface spells it (the second export of a name gets _2) and its whole documentation from the
family header, so that `kinema serve` can hand the page what the reference page shows. The
interface generator stays the one reader of the family headers.

    kernel_docs.py OUTPUT
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "interface"))
import generate_interface  # noqa: E402


def c_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def main():
    output = pathlib.Path(sys.argv[1])
    titles = dict(generate_interface.FAMILIES)
    formulas = generate_interface.formulas_by_header()
    lines = [
        "// Generated from the family headers by tools/serve/kernel_docs.py; do not edit.",
        "#pragma once",
        "",
        "namespace serve::documented",
        "{",
        "struct KernelDoc",
        "{",
        "    const char* hash;",
        "    const char* family;",
        "    const char* exportName;",
        "    const char* doc;",
        "};",
        "inline constexpr KernelDoc ByRow[] = {",
    ]
    for export in generate_interface.exports():
        doc = "\n".join(generate_interface.full_doc(export, formulas))
        family = titles[export.declaration.header]
        lines.append(f"    {{{c_string(export.hash)}, {c_string(family)}, {c_string(export.cname)}, {c_string(doc)}}},")
    lines += ["};", "// The families in the order the reference page lists them.", "inline constexpr const char* Families[] = {"]
    lines += [f"    {c_string(title)}," for _, title in generate_interface.FAMILIES]
    lines += ["};", "} // namespace serve::documented", ""]
    text = "\n".join(lines)
    output.parent.mkdir(parents=True, exist_ok=True)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


main()
