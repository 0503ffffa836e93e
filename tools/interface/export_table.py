#!/usr/bin/env python3
"""The export table's rows and the counts that follow from them, for the generators, scripts and
tests that would otherwise type a number which changes with every kernel.

    export_table.py COUNT     print one count: kernels, exported-names, engine-named-exports,
                              resolved-names

As a module: rows() gives (hash, name, body, needs) of every row in order; counts() the counts.

    kernels               one export per row
    exported-names        each kernel's hash and its externals and statics initialisers, plus the
                          two start-up exports
    engine-named-exports  the exports whose names the engine names file chooses: the start-up pair
                          and every initialiser (the hashes are the same under any names file)
    resolved-names        the names kinema.initialize asks its resolver for: each row's engine
                          abort and what its Needs column expands to in module/engine_needs.h
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def rows(root=ROOT):
    """(hash, name, body, needs) of every row, in table order; a line that starts a row and does
    not read as one stops the caller rather than dropping out of every count."""
    text = (pathlib.Path(root) / "module/export_table.h").read_text()
    found = re.findall(r"^KERNEL\(([0-9a-f]{32}), (\w+), (\w+), (\w+)\)$", text, re.M)
    started = len(re.findall(r"^KERNEL\(", text, re.M))
    if not found or len(found) != started:
        sys.exit(f"export_table: {started} lines of module/export_table.h start a row, "
                 f"{len(found)} read as KERNEL(hash, Name, Body, Needs)")
    return found


def names_resolved_by_needs(root=ROOT):
    """How many names each Needs value adds after the abort, by expanding module/engine_needs.h's
    KINEMA_NEEDS_<needs>(X) macros: every X(...) is one name, every KINEMA_NEEDS_<other>(X) the
    other's names."""
    text = (pathlib.Path(root) / "module/engine_needs.h").read_text().replace("\\\n", " ")
    bodies = dict(re.findall(r"^#define KINEMA_NEEDS_(\w+)\(X\)(.*)$", text, re.M))
    if not bodies:
        sys.exit("export_table: no KINEMA_NEEDS_<needs>(X) macros in module/engine_needs.h")

    def expand(needs):
        body = bodies[needs]
        nested = re.findall(r"KINEMA_NEEDS_(\w+)\(X\)", body)
        return len(re.findall(r"(?<!\w)X\(", body)) + sum(expand(n) for n in nested)

    return {needs: expand(needs) for needs in bodies}


def counts(root=ROOT):
    table = rows(root)
    needs = names_resolved_by_needs(root)
    unknown = sorted({n for *_, n in table if n not in needs})
    if unknown:
        sys.exit(f"export_table: module/engine_needs.h does not expand the Needs {', '.join(unknown)}")
    kernels = len(table)
    return {
        "kernels": kernels,
        "exported-names": 3 * kernels + 2,
        "engine-named-exports": 2 * kernels + 2,
        "resolved-names": kernels + sum(needs[n] for *_, n in table),
    }


def main():
    known = counts()
    if len(sys.argv) != 2 or sys.argv[1] not in known:
        sys.exit(__doc__)
    print(known[sys.argv[1]])


if __name__ == "__main__":
    main()
