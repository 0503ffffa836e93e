#!/usr/bin/env python3
"""Which of XMM6-XMM15 each kernel body of the Windows module may change.

The Windows kernels' code treats XMM6-XMM15 as scratch registers (module/CMakeLists.txt), and
each entry wrapper reloads from its record those its body may have changed. This reads the
kernels' object files and, for each body, finds the registers named by any instruction of the
body or of any function it reaches by a direct call or branch. It errs only on the safe side:
a register that appears at all counts as changed (read or written), and a call it cannot see
into counts as changing all ten. Two kinds of call are seen into:

- A call through a slot of hostEntries (the engine's checks, slerp and abort) changes none.
  Each slot holds an engine function, called in the Windows x64 convention, which keeps
  XMM6-XMM15, or AbortHook, which never returns to the body. A call counts as one only when
  the code proves it: the register it calls through was loaded with hostEntries' address (by
  the compiler's .refptr.hostEntries pointer) in the same straight run of instructions, which
  no branch enters and no instruction that could change that register interrupts. Any other
  indirect call counts as changing all ten.
- A call of an embedded SLEEF function changes the registers named by the instructions it can
  reach: its code is followed from its entry through every direct branch and call in the bytes
  the module embeds (the SLEEF object), decoding each reached address on its own. Code that
  cannot be followed that way (an indirect branch, an undecodable instruction, a branch out
  of the embedded bytes) fails the build.

usage: vector_registers_used.py OBJDUMP SHAPES LAYOUT OUTPUT SLEEF_OBJECT OBJECT...

SHAPES is entry_shapes.inc, whose ENTRY_WRAPPER lines name the bodies; LAYOUT is
entry_layout.inc, whose SAVED_ABORT_SLOT is the last slot of hostEntries. With several kernel
objects (the module and its reference build), a register counts when it may change in any of
them. Writes one line per body: .set VECTORS_USED_<symbol>, <bit i set when XMM(6 + i) may
change>
"""

import os
import re
import subprocess
import sys
import tempfile

ALL = (1 << 10) - 1
REGISTER = re.compile(r"%[xyz]mm(\d+)\b")
# Instructions that change vector registers they do not name.
CHANGES_ALL = {"vzeroall", "fxrstor", "fxrstor64", "xrstor", "xrstor64", "xrstors", "xrstors64"}
PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "bnd", "notrack", "data16", "addr32",
            "cs", "ds", "es", "ss", "fs", "gs", "rex", "rex.w", "rex.b", "rex.x", "rex.r", "rex.wb"}
CONDITIONAL = re.compile(r"j(?!mp)[a-z]{1,4}|loop[a-z]*|jrcxz|jecxz")
ENGINE = "engine"  # what a call through hostEntries reaches: changes none of the ten
ENGINE_POINTER = ".refptr.hostEntries"

# The general-purpose registers by 64-bit name, with every name of a part of them.
ALIASES = {
    "rax": {"rax", "eax", "ax", "al", "ah"}, "rbx": {"rbx", "ebx", "bx", "bl", "bh"},
    "rcx": {"rcx", "ecx", "cx", "cl", "ch"}, "rdx": {"rdx", "edx", "dx", "dl", "dh"},
    "rsi": {"rsi", "esi", "si", "sil"}, "rdi": {"rdi", "edi", "di", "dil"},
    "rbp": {"rbp", "ebp", "bp", "bpl"},
    **{f"r{n}": {f"r{n}", f"r{n}d", f"r{n}w", f"r{n}b", f"r{n}l"} for n in range(8, 16)},
}
# Instructions that write no general-purpose register but the operand they name last: between
# loading hostEntries' address and calling through it, only these may appear (and none may name
# that register outside a memory operand). Anything else ends the proof.
EXPLICIT_ONLY = re.compile(
    r"(mov[lqwb]?|movabs[lq]?|movz[bw][lwq]?|movs(b[lwq]|w[lq]|lq)|mov(ss|sd|aps|apd|ups|upd|dqa|dqu|d|q)"
    r"|mov[lh]p[sd]|movhlps|movlhps|lea[lq]?|(add|sub|and|or|xor|cmp|test)[lqwb]?"
    r"|(add|sub|mul|div|min|max|sqrt|and|andn|or|xor|unpckl|unpckh|shuf)(ss|sd|ps|pd)"
    r"|u?comis[sd]|cvt[a-z0-9]+|px?or|pand|pandn|punpck[a-z]+|pshuf[a-z]+|cmov[a-z]+|set[a-z]+|nop[lw]?)")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def fail(message):
    sys.exit(f"vector_registers_used: {message}")


def split_instruction(text):
    """(mnemonic, operands, prefixed) of an instruction's text."""
    words = text.split("#", 1)[0].split(None, 1)  # without objdump's comment
    prefixed = False
    while words and words[0] in PREFIXES:
        prefixed = True
        words = words[1].split(None, 1) if len(words) > 1 else []
    if not words:
        return "", "", prefixed
    return words[0], words[1].strip() if len(words) > 1 else "", prefixed


def vectors_named(mnemonic, text):
    if mnemonic in CHANGES_ALL:
        return ALL
    mask = 0
    for number in REGISTER.findall(text):
        if 6 <= int(number) <= 15:
            mask |= 1 << (int(number) - 6)
    return mask


def symbol_table(objdump, obj):
    """Every symbol as (section number, offset, type, storage class, name)."""
    symbols = []
    for line in run(objdump, "-t", obj).splitlines():
        # [ n](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x0000000000000000 name
        match = re.match(r"\[\s*\d+\]\(sec\s+(-?\d+)\)\(fl 0x\w+\)\(ty\s+(\w+)\)\(scl\s+(\d+)\) \(nx \d\) "
                         r"0x([0-9a-f]+) (\S+)", line)
        if match:
            symbols.append((int(match.group(1)), int(match.group(4), 16), match.group(2), int(match.group(3)),
                            match.group(5)))
    return symbols


def section_table(objdump, obj):
    """Section name -> (number as symbols count them, size, file offset)."""
    sections = {}
    for line in run(objdump, "-h", obj).splitlines():
        # Idx Name Size VMA LMA File-offset Alignment
        match = re.match(r"\s*(\d+)\s+(\S+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s", line)
        if match:
            # objdump -h counts from 0, symbols from 1
            sections[match.group(2)] = (int(match.group(1)) + 1, int(match.group(3), 16), int(match.group(4), 16))
    return sections


def owner(symbols, offset):
    name = None
    for start, candidate in symbols:
        if start > offset:
            break
        name = candidate
    return name


class Instruction:
    def __init__(self, section, address, function, text):
        self.section, self.address, self.function, self.text = section, address, function, text
        self.mnemonic, self.operands, self.prefixed = split_instruction(text)
        self.relocations = []  # (offset, type, symbol)
        self.target = None     # a direct branch's target: (section, offset) or a symbol name


def disassemble(objdump, obj, numbers, functions):
    """Every instruction of the object's code, in order, with its relocations and branch target."""
    instructions = []
    section = current = None
    for line in run(objdump, "-dr", "--no-show-raw-insn", obj).splitlines():
        header = re.match(r"Disassembly of section (\S+):", line)
        if header:
            section = header.group(1)
            continue
        label = re.match(r"[0-9a-f]+ <(\S+)>:$", line)
        if label:
            current = label.group(1)
            continue
        relocation = re.match(r"\s+([0-9a-f]+): (IMAGE_REL_\w+)\s+(\S+)", line)
        if relocation:
            if instructions:
                instructions[-1].relocations.append(
                    (int(relocation.group(1), 16), relocation.group(2), relocation.group(3)))
            continue
        instruction = re.match(r"\s+([0-9a-f]+):\s+(\S.*)$", line)
        if instruction and current is not None:
            instructions.append(Instruction(section, int(instruction.group(1), 16), current, instruction.group(2)))

    for inst in instructions:
        is_branch = inst.mnemonic in ("call", "callq", "jmp", "jmpq") or CONDITIONAL.fullmatch(inst.mnemonic)
        if not is_branch or inst.operands.startswith("*"):
            continue
        shown = re.match(r"([0-9a-f]+)\b", inst.operands)
        if not shown:
            fail(f"cannot read the branch {inst.text}")
        shown = int(shown.group(1), 16)
        if inst.relocations:
            offset, _, symbol = inst.relocations[0]
            if symbol in numbers:
                # Relative to a section: the target lies at the addend, stored in place.
                inst.target = (symbol, shown - (offset + 4))
            else:
                inst.target = symbol
        else:
            inst.target = (inst.section, shown)
    return instructions


def target_function(target, numbers, functions):
    if isinstance(target, str):
        return target
    section, offset = target
    return owner(functions.get(numbers[section][0], []), offset)


def engine_pointer_checked(objdump, obj, symbols, numbers):
    """Whether .refptr.hostEntries is a pointer to hostEntries itself: the first 8 bytes of its
    section, holding 0 plus an absolute relocation against hostEntries."""
    defined = [s for s in symbols if s[4] == ENGINE_POINTER]
    if len(defined) != 1 or defined[0][1] != 0:
        return False
    section = next((name for name, (number, _, _) in numbers.items() if number == defined[0][0]), None)
    if section is None:
        return False
    relocations = re.findall(r"^([0-9a-f]+) (IMAGE_REL_\w+)\s+(\S+)$",
                             run(objdump, "-r", "-j", section, obj), re.MULTILINE)
    contents = re.findall(r"^ [0-9a-f]{4} ((?:[0-9a-f]{8} ?){1,4})", run(objdump, "-s", "-j", section, obj),
                          re.MULTILINE)
    first = "".join(contents).replace(" ", "")[:16]
    return relocations == [("0000000000000000", "IMAGE_REL_AMD64_ADDR64", "hostEntries")] and first == "0" * 16


def calls_the_engine(instructions, index, entered, last_slot):
    """Whether the indirect call at index goes through a slot of hostEntries, as proved by the
    straight run of instructions before it."""
    call = instructions[index]
    slot = re.fullmatch(r"\*(0x[0-9a-f]+)?\(%(r\w+)\)", call.operands)
    if not slot or slot.group(2) not in ALIASES:
        return False
    offset, register = int(slot.group(1) or "0", 16), slot.group(2)
    if offset % 8 or offset > last_slot:
        return False
    names = ALIASES[register]
    for position in range(index - 1, -1, -1):
        inst = instructions[position]
        if inst.function != call.function or inst.section != call.section:
            return False
        if (instructions[position + 1].section, instructions[position + 1].address) in entered:
            return False  # a branch enters the run after this instruction
        outside_memory = re.sub(r"\([^)]*\)", "", inst.operands)
        named = any(re.search(rf"%{name}\b", outside_memory) for name in names)
        if (inst.mnemonic in ("mov", "movq") and re.fullmatch(rf"0x0\(%rip\),%{register}", inst.operands)
                and [(kind, symbol) for _, kind, symbol in inst.relocations]
                == [("IMAGE_REL_AMD64_REL32", ENGINE_POINTER)]):
            return True
        if named or inst.prefixed or "%ds:" in inst.text or "%es:" in inst.text:
            return False
        if not (EXPLICIT_ONLY.fullmatch(inst.mnemonic) or CONDITIONAL.fullmatch(inst.mnemonic)):
            return False
    return False


def scan(objdump, obj, last_slot):
    """Per function: the registers it names, and what it reaches (names; None for unknown code;
    ENGINE for the engine's functions); and how many indirect calls were proved engine calls."""
    numbers = section_table(objdump, obj)
    symbols = symbol_table(objdump, obj)
    functions = {}
    for section, offset, kind, _, name in symbols:
        if kind == "20":
            functions.setdefault(section, []).append((offset, name))
    functions = {section: sorted(entries) for section, entries in functions.items()}
    instructions = disassemble(objdump, obj, numbers, functions)
    entered = {inst.target for inst in instructions if isinstance(inst.target, tuple)}
    # Jump tables would enter code from addresses the disassembly does not show.
    proofs_hold = engine_pointer_checked(objdump, obj, symbols, numbers) and not any(
        inst.mnemonic in ("jmp", "jmpq") and inst.operands.startswith("*") for inst in instructions)

    used, reaches, counted = {}, {}, {}
    engine_calls = 0
    for index, inst in enumerate(instructions):
        function = inst.function
        used.setdefault(function, 0)
        reaches.setdefault(function, set())
        counted[function] = counted.get(function, 0) + 1
        used[function] |= vectors_named(inst.mnemonic, inst.text)
        if inst.operands.startswith("*") and (inst.mnemonic in ("call", "callq", "jmp", "jmpq")):
            if proofs_hold and calls_the_engine(instructions, index, entered, last_slot):
                reaches[function].add(ENGINE)
                engine_calls += 1
            else:
                reaches[function].add(None)  # unknown code
        elif inst.target is not None:
            reaches[function].add(target_function(inst.target, numbers, functions))
    return used, reaches, counted, engine_calls


class EmbeddedCode:
    """The bytes of one section of an object, decoded on demand at any address. They are
    disassembled as raw bytes, without the object's symbols, so that no decoding stops at a
    symbol; every address reached is decoded from itself."""

    WINDOW = 8192
    LONGEST = 15  # bytes in the longest x86 instruction

    def __init__(self, objdump, obj, section, size, file_offset, path):
        self.objdump, self.section, self.size = objdump, section, size
        if re.search(r"^[0-9a-f]{16} ", run(objdump, "-r", "-j", section, obj), re.MULTILINE):
            fail(f"{obj} relocates {section}: its bytes are not the code that runs")
        with open(obj, "rb") as data:
            data.seek(file_offset)
            contents = data.read(size)
        if len(contents) != size:
            fail(f"cannot read {section} of {obj}")
        self.path = path
        with open(path, "wb") as out:
            out.write(contents)
        self.name = f"{obj}: {section}"
        self.decoded = {}  # address -> (length, mnemonic, operands, text)

    def at(self, address):
        if address not in self.decoded:
            self.decode(address)
        if address not in self.decoded:
            fail(f"cannot decode {self.name}+{address:#x}")
        return self.decoded[address]

    def decode(self, start):
        stop = min(start + self.WINDOW, self.size)
        listing = run(self.objdump, "-D", "-z", "--insn-width=16", "-b", "binary", "-m", "i386:x86-64",
                      f"--start-address={start:#x}", f"--stop-address={stop:#x}", self.path)
        for line in listing.splitlines():
            match = re.match(r"\s+([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(.*)$", line)
            if not match:
                continue
            address, length, text = int(match.group(1), 16), len(match.group(2).split()), match.group(3).strip()
            # An instruction near the window's end may be cut short: decoded again from its own
            # address. So is anything objdump could not decode as an instruction.
            if address + self.LONGEST > stop and stop < self.size:
                break
            mnemonic, operands, _ = split_instruction(text)
            if mnemonic and not mnemonic.startswith(".") and "(bad)" not in text:
                self.decoded.setdefault(address, (length, mnemonic, operands, text))


def embedded_masks(objdump, obj):
    """The registers each global function of the SLEEF object may change, following its code."""
    sections = section_table(objdump, obj)
    names = {number: name for name, (number, _, _) in sections.items()}
    entries = [(names.get(s[0]), s[1], s[4]) for s in symbol_table(objdump, obj) if s[3] == 2 and s[0] > 0]
    if not entries:
        fail(f"no function in {obj}")
    masks, code = {}, {}
    with tempfile.TemporaryDirectory() as folder:
        for section, entry, name in entries:
            if section not in code:
                _, size, file_offset = sections[section]
                code[section] = EmbeddedCode(objdump, obj, section, size, file_offset,
                                             os.path.join(folder, f"{len(code)}.bin"))
            masks[name] = follow(code[section], entry, name)
    return masks


def follow(code, entry, name):
    mask, seen, pending = 0, set(), [entry]
    while pending:
        address = pending.pop()
        while address not in seen:
            seen.add(address)
            if not 0 <= address < code.size:
                fail(f"{name} reaches {address:#x}, outside the embedded code")
            length, mnemonic, operands, text = code.at(address)
            where = f"{name}: {code.name}+{address:#x}: {text}"
            mask |= vectors_named(mnemonic, text)
            if mnemonic in ("ret", "retq", "ud2", "hlt", "int3"):
                break
            if mnemonic in ("syscall", "sysenter", "int", "into", "iret", "iretq"):
                fail(f"{where} leaves the embedded code")
            if mnemonic in ("call", "callq", "jmp", "jmpq") or CONDITIONAL.fullmatch(mnemonic):
                target = re.fullmatch(r"(?:0x)?([0-9a-f]+)", operands)
                if not target:
                    fail(f"{where} is a branch that cannot be followed")
                pending.append(int(target.group(1), 16))
                if mnemonic in ("jmp", "jmpq"):
                    break
            address += length
    return mask


def closure(used, reaches, external, body):
    seen, stack, mask = set(), [body], 0
    while stack:
        function = stack.pop()
        if function in seen or function == ENGINE:
            continue
        seen.add(function)
        if function in external:
            mask |= external[function]
            continue
        if function not in used:
            return ALL  # code outside these objects
        mask |= used[function]
        for target in reaches[function]:
            if target is None:
                return ALL
            stack.append(target)
    return mask


def main():
    if len(sys.argv) < 7:
        fail(__doc__)
    objdump, shapes, layout, output, sleef = sys.argv[1:6]
    objects = sys.argv[6:]
    bodies = []
    with open(shapes) as lines:
        for line in lines:
            fields = line.split()
            if fields[:1] == ["ENTRY_WRAPPER"] and fields[2].rstrip(",") not in bodies:
                bodies.append(fields[2].rstrip(","))
    with open(layout) as text:
        last_slot = re.search(r"^\.set SAVED_ABORT_SLOT, (\d+)$", text.read(), re.MULTILINE)
    if not last_slot:
        fail(f"no SAVED_ABORT_SLOT in {layout}")
    last_slot = int(last_slot.group(1))
    external = embedded_masks(objdump, sleef)
    masks = {body: 0 for body in bodies}
    engine_calls = 0
    for obj in objects:
        used, reaches, counted, engine = scan(objdump, obj, last_slot)
        engine_calls += engine
        for body in bodies:
            # A body read as no code at all would pass for one that keeps every register.
            if counted.get(body, 0) == 0:
                fail(f"found no code of {body} in {obj}")
            masks[body] |= closure(used, reaches, external, body)
    lines = ["/* Generated by vector_registers_used.py: do not edit. */"]
    lines += [f".set VECTORS_USED_{body}, {mask:#05x}" for body, mask in masks.items()]
    with open(output, "w") as out:
        out.write("\n".join(lines) + "\n")
    kept = sum(1 for mask in masks.values() if mask == 0)
    reloaded = sum(bin(mask).count("1") for mask in masks.values())
    sleef_text = ", ".join(f"{name} {bin(mask).count('1')}" for name, mask in sorted(external.items()))
    print(f"vector_registers_used: {len(bodies)} bodies, {kept} change none of XMM6-XMM15, {reloaded} reloads "
          f"in all; {engine_calls} calls through hostEntries; SLEEF changes: {sleef_text}")


if __name__ == "__main__":
    main()
