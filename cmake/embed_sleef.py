#!/usr/bin/env python3
"""Embed SLEEF's own machine code from the Linux shared library into the Windows module.

The scalar SLEEF functions the kernels call are position-independent code that reaches
only the library's read-only constants (RIP-relative) and its own internal functions. So
the library's executable segment and the read-only segment after it are included verbatim,
page-aligned and in their original relative layout, and each function gets a symbol at
its offset. Before writing anything, every instruction of each used function, and of every
internal function it reaches, is checked: a GOT, PLT, %fs or %gs reference, an indirect
jump or call, or an address outside the embedded segments fails the build, so that a
different build of the library cannot break the module silently.

usage: embed_sleef.py LIBRARY OUTPUT.S FUNCTION...
"""

import re
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def fail(message):
    sys.exit(f"embed_sleef: {message}")


def load_segments(library):
    segments = []
    for line in run("readelf", "-lW", library).splitlines():
        fields = line.split()
        if fields[:1] == ["LOAD"]:
            offset, vaddr, _, filesz, _ = (int(f, 16) for f in fields[1:6])
            flags = "".join(fields[6:-1])
            segments.append({"offset": offset, "vaddr": vaddr, "size": filesz, "flags": flags})
    return segments


def load_symbols(library):
    symbols = {}
    for line in run("readelf", "--dyn-syms", "-W", library).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[3] == "FUNC" and fields[6] != "UND":
            symbols[fields[7].split("@")[0]] = (int(fields[1], 16), int(fields[2]))
    return symbols


def load_function_ranges(library):
    """Start and end of every function the unwind tables describe, internal ones included."""
    ranges = []
    for match in re.finditer(r"pc=([0-9a-f]+)\.\.([0-9a-f]+)", run("readelf", "--debug-dump=frames", library)):
        ranges.append((int(match.group(1), 16), int(match.group(2), 16)))
    return ranges


def check_function(library, start, end, embedded, executable):
    """Returns the direct call and jump targets that leave [start, end)."""
    listing = run("objdump", "-d", "--no-show-raw-insn", f"--start-address={start:#x}",
                  f"--stop-address={end:#x}", library)
    targets = set()
    for line in listing.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if not match:
            continue
        address, mnemonic, operands = int(match.group(1), 16), match.group(2), match.group(3)
        where = f"{address:#x}: {mnemonic} {operands}"
        if re.search(r"%[fg]s:|@plt|GOT", operands):
            fail(f"{where} reaches outside the embeddable code")
        if mnemonic.startswith(("call", "jmp")) and "*" in operands:
            fail(f"{where} is an indirect branch")
        if "(%rip)" in operands:
            target = int(operands.split("#")[1].split()[0], 16)
            if not any(lo <= target < hi for lo, hi in embedded):
                fail(f"{where} addresses {target:#x}, outside the embedded segments")
        if mnemonic.startswith(("call", "j")) and "*" not in operands:
            target_match = re.match(r"([0-9a-f]+)\b", operands)
            if target_match:
                target = int(target_match.group(1), 16)
                if not executable[0] <= target < executable[1]:
                    fail(f"{where} branches outside the executable segment")
                if not start <= target < end:
                    targets.add(target)
    return targets


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    library, output, functions = sys.argv[1], sys.argv[2], sys.argv[3:]

    segments = load_segments(library)
    code_index = next(i for i, s in enumerate(segments) if "E" in s["flags"])
    included = [segments[code_index]]
    for segment in segments[code_index + 1:]:
        if "W" in segment["flags"]:
            break
        included.append(segment)
    for segment in included:
        if segment["vaddr"] != segment["offset"] or segment["offset"] % 4096:
            fail("the embedded segments must be page-aligned with file offsets equal to their addresses")
    base = included[0]["offset"]
    size = included[-1]["offset"] + included[-1]["size"] - base
    embedded = [(s["vaddr"], s["vaddr"] + s["size"]) for s in included]
    executable = embedded[0]

    symbols = load_symbols(library)
    ranges = load_function_ranges(library)
    pending = []
    for name in functions:
        if name not in symbols:
            fail(f"{name} is not in {library}")
        address, length = symbols[name]
        pending.append((address, address + length))
    checked = set()
    while pending:
        start, end = pending.pop()
        if (start, end) in checked:
            continue
        checked.add((start, end))
        for target in check_function(library, start, end, embedded, executable):
            owner = [r for r in ranges if r[0] <= target < r[1]]
            if not owner:
                fail(f"branch target {target:#x} lies in no known function")
            pending.append(owner[0])

    lines = [
        f"/* Generated by embed_sleef.py from {library}: do not edit. */",
        '    .section .sleef, "xr"',
        "    .p2align 12",
        "SleefImage:",
        f'    .incbin "{library}", {base:#x}, {size:#x}',
    ]
    for name in functions:
        lines += [f"    .globl {name}", f"    .set {name}, SleefImage + {symbols[name][0] - base:#x}"]
    with open(output, "w") as out:
        out.write("\n".join(lines) + "\n")
    print(f"embed_sleef: {len(functions)} functions, {len(checked)} function bodies checked, "
          f"{size} bytes embedded")


if __name__ == "__main__":
    main()
