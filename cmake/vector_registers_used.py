#!/usr/bin/env python3
"""Which of XMM6-XMM15 each kernel body of the Windows module may change.

The Windows kernels' code treats XMM6-XMM15 as scratch registers (module/CMakeLists.txt), and
each entry wrapper reloads from its record those its body may have changed. This reads the
kernels' object file and, for each body, finds the registers named by any instruction of the
body or of any function it reaches by a direct call or branch. It errs only on the safe side:
a register that appears at all counts as changed (read or written), and a call the object
cannot show the code of (an external function such as SLEEF's, or any indirect call) counts as
changing all ten.

usage: vector_registers_used.py OBJDUMP SHAPES OUTPUT OBJECT...

SHAPES is entry_shapes.inc, whose ENTRY_WRAPPER lines name the bodies. With several objects
(the module and its reference build), a register counts when it may change in any of them.
Writes one line per body: .set VECTORS_USED_<symbol>, <bit i set when XMM(6 + i) may change>
"""

import re
import subprocess
import sys

ALL = (1 << 10) - 1
REGISTER = re.compile(r"%[xyz]mm(\d+)\b")
# A call, jump or loop, after any prefix (notrack, bnd, ...): what follows is its target.
BRANCH = re.compile(r"(?:^|\s)(?:call|jmp|j[a-z]{1,4}|loop[a-z]*)q?\s+(.*)$")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def fail(message):
    sys.exit(f"vector_registers_used: {message}")


def load_functions(objdump, obj):
    """Each section's function symbols, as sorted (offset, name) lists."""
    sections = {}
    for line in run(objdump, "-t", obj).splitlines():
        # [ n](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x0000000000000000 name
        match = re.match(r"\[\s*\d+\]\(sec\s+(\d+)\)\(fl 0x\w+\)\(ty\s+(\w+)\)\(scl\s+\d+\) \(nx \d\) 0x([0-9a-f]+) (\S+)",
                         line)
        if match and match.group(2) == "20":
            sections.setdefault(int(match.group(1)), []).append((int(match.group(3), 16), match.group(4)))
    return {index: sorted(symbols) for index, symbols in sections.items()}


def section_numbers(objdump, obj):
    numbers = {}
    for line in run(objdump, "-h", obj).splitlines():
        match = re.match(r"\s*(\d+)\s+(\S+)\s+[0-9a-f]+", line)
        if match:
            numbers[match.group(2)] = int(match.group(1)) + 1  # objdump -h counts from 0, symbols from 1
    return numbers


def owner(symbols, offset):
    name = None
    for start, candidate in symbols:
        if start > offset:
            break
        name = candidate
    return name


def scan(objdump, obj):
    """Per function: the registers it names, and what it calls (names, or None for unknown)."""
    numbers = section_numbers(objdump, obj)
    functions = load_functions(objdump, obj)
    used, reaches, counted = {}, {}, {}
    section = None
    current = None
    pending = None  # the branch whose relocation may follow: (function, the target objdump shows)

    def settle(relocation=None):
        nonlocal pending
        if pending is None:
            return
        function, shown = pending
        pending = None
        if relocation is None:
            reaches[function].add(owner(functions.get(numbers[section], []), shown))
            return
        offset, symbol = relocation
        if symbol in numbers:
            # Relative to a section: the target lies at the addend, stored in place.
            addend = shown - (offset + 4)
            reaches[function].add(owner(functions.get(numbers[symbol], []), addend))
        else:
            reaches[function].add(symbol)

    for line in run(objdump, "-dr", "--no-show-raw-insn", obj).splitlines():
        header = re.match(r"Disassembly of section (\S+):", line)
        if header:
            settle()
            section = header.group(1)
            continue
        label = re.match(r"[0-9a-f]+ <(\S+)>:$", line)
        if label:
            settle()
            current = label.group(1)
            used.setdefault(current, 0)
            reaches.setdefault(current, set())
            continue
        relocation = re.match(r"\s+([0-9a-f]+): (IMAGE_REL_\w+)\s+(\S+)", line)
        if relocation:
            if pending is not None:
                settle((int(relocation.group(1), 16), relocation.group(3)))
            continue
        instruction = re.match(r"\s+[0-9a-f]+:\s+(\S+)\s*(.*)", line)
        if not instruction or current is None:
            continue
        settle()
        counted[current] = counted.get(current, 0) + 1
        text = f"{instruction.group(1)} {instruction.group(2)}"
        for number in REGISTER.findall(text):
            if 6 <= int(number) <= 15:
                used[current] |= 1 << (int(number) - 6)
        if instruction.group(1) == "vzeroall":
            used[current] |= ALL
        branch = BRANCH.search(text)
        if branch:
            if branch.group(1).startswith("*"):
                reaches[current].add(None)  # an indirect call or jump: unknown code
            else:
                target = re.match(r"([0-9a-f]+)\b", branch.group(1))
                if not target:
                    fail(f"cannot read the branch {line.strip()}")
                pending = (current, int(target.group(1), 16))
    settle()
    return used, reaches, counted


def closure(used, reaches, body):
    seen, stack, mask = set(), [body], 0
    while stack:
        function = stack.pop()
        if function in seen:
            continue
        seen.add(function)
        if function not in used:
            return ALL  # code outside this object
        mask |= used[function]
        for target in reaches[function]:
            if target is None:
                return ALL
            stack.append(target)
    return mask


def main():
    if len(sys.argv) < 5:
        fail(__doc__)
    objdump, shapes, output, objects = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    bodies = []
    with open(shapes) as lines:
        for line in lines:
            fields = line.split()
            if fields[:1] == ["ENTRY_WRAPPER"] and fields[2].rstrip(",") not in bodies:
                bodies.append(fields[2].rstrip(","))
    masks = {body: 0 for body in bodies}
    for obj in objects:
        used, reaches, counted = scan(objdump, obj)
        for body in bodies:
            # A body read as no code at all would pass for one that keeps every register.
            if counted.get(body, 0) == 0:
                fail(f"found no code of {body} in {obj}")
            masks[body] |= closure(used, reaches, body)
    lines = ["/* Generated by vector_registers_used.py: do not edit. */"]
    lines += [f".set VECTORS_USED_{body}, {mask:#05x}" for body, mask in masks.items()]
    with open(output, "w") as out:
        out.write("\n".join(lines) + "\n")
    kept = sum(1 for mask in masks.values() if mask == 0)
    print(f"vector_registers_used: {len(bodies)} bodies, {kept} change none of XMM6-XMM15")


if __name__ == "__main__":
    main()
