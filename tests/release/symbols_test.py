#!/usr/bin/env python3
"""The shipped debug symbols name the kernels: an address inside a kernel's body, found the way a
profiler or a crash dump finds one (inside the stripped, released binary, below the kernel's
32-hex-digit export), resolves to the kernel's own name through the shipped symbols alone.

  symbols_test.py linux LINUX_TREE      an unpacked Linux tarball (x86-64 or arm64): lib/<triplet>/kinema_kernels/
                                        and debug/
  symbols_test.py windows WINDOWS_TREE  the unzipped Windows package: bin/kinema_kernels.dll and .pdb

Each export is an entry wrapper whose one direct call goes to the kernel's body; the address
checked is the body's second instruction, so a lookup that only matches a symbol's first byte
fails. On Linux the debug file is found by the build-id the stripped module carries, and both its
symbol table and its DWARF must name the body; on Windows the PDB's public symbols must."""

import glob
import os
import re
import subprocess
import sys

KERNELS = ["DistanceSquared3", "CubicBezierLength", "AnimateFloat3Job"]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def export_rows():
    """Kernel name -> (hash, body) from the export table."""
    rows = {}
    with open(os.path.join(ROOT, "module", "export_table.h")) as table:
        for match in re.finditer(r"^KERNEL\((\w+), (\w+), (\w+), \w+\)", table.read(), re.M):
            rows.setdefault(match.group(2), (match.group(1), match.group(3)))
    return rows


def instructions(objdump, binary, start, length):
    """(address, text) of the instructions from start, as objdump disassembles them."""
    listing = run(objdump, "-d", "--no-show-raw-insn", f"--start-address={start:#x}",
                  f"--stop-address={start + length:#x}", binary)
    found = []
    for line in listing.splitlines():
        match = re.match(r"^\s*([0-9a-f]+):\s+(\S.*)$", line)
        if match:
            found.append((int(match.group(1), 16), match.group(2)))
    return found


def body_address(objdump, binary, wrapper):
    """The address of the second instruction of the body the wrapper at `wrapper` calls."""
    for _, text in instructions(objdump, binary, wrapper, 0x400):
        call = re.match(r"^(?:callq?|bl)\s+(?:0x)?([0-9a-f]+)\b", text)
        if call:
            body = int(call.group(1), 16)
            return instructions(objdump, binary, body, 64)[1][0]
    raise AssertionError(f"no direct call in the wrapper at {wrapper:#x}")


def demangled(name):
    return run("c++filt", name).strip()


def check(kernel, found, where):
    """found: the demangled name the symbols give; the kernel's body is kinema::<Body>(...)."""
    body = export_rows()[kernel][1]
    expected = f"kinema::{body}("
    if not found.startswith(expected):
        raise AssertionError(f"{where}: an address inside {kernel}'s body resolves to {found!r}")
    print(f"symbols: {where}: {kernel} -> {found}")


def linux(tree):
    module, = glob.glob(os.path.join(tree, "lib", "*", "kinema_kernels", "libkinema_kernels.so"))
    if ".debug_info" in run("readelf", "-S", "-W", module):
        raise AssertionError(f"{module} is not stripped")
    # The host's binutils read x86-64 files; an arm64 tree is read with the cross binutils.
    binutils = "aarch64-linux-gnu-" if "AArch64" in run("readelf", "-h", module) else ""
    build_id = re.search(r"Build ID: ([0-9a-f]+)", run("readelf", "-n", module)).group(1)
    debug = os.path.join(tree, "debug", ".build-id", build_id[:2], build_id[2:] + ".debug")
    exports = {}
    for line in run("readelf", "--dyn-syms", "-W", module).splitlines():
        fields = line.split()
        if len(fields) == 8 and fields[3] == "FUNC" and fields[6] != "UND":
            exports[fields[7]] = int(fields[1], 16)
    symbols = []
    for line in run(binutils + "nm", "-S", "--defined-only", debug).splitlines():
        fields = line.split(maxsplit=3)
        if len(fields) == 4 and fields[2] in "tT":
            symbols.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    for kernel in KERNELS:
        address = body_address(binutils + "objdump", module, exports[export_rows()[kernel][0]])
        names = [name for start, size, name in symbols if start <= address < start + size]
        if len(names) != 1:
            raise AssertionError(f"{kernel}: {address:#x} lies in the symbols {names}")
        check(kernel, demangled(names[0]), "debug file's symbol table")
        # DWARF: the outermost function of the inlining chain at the address.
        frames = run(binutils + "addr2line", "-f", "-C", "-i", "-e", debug, hex(address)).splitlines()[0::2]
        check(kernel, frames[-1], "debug file's DWARF")


def windows(tree):
    dll = os.path.join(tree, "bin", "kinema_kernels.dll")
    pdb = os.path.join(tree, "bin", "kinema_kernels.pdb")
    headers = run("llvm-readobj-14", "--file-headers", "--sections", "--coff-exports", "--coff-debug-directory", dll)
    image_base = int(re.search(r"ImageBase: (0x[0-9A-Fa-f]+)", headers).group(1), 16)
    if not re.search(r"PDBFileName: kinema_kernels\.pdb\b", headers):
        raise AssertionError("the DLL does not name kinema_kernels.pdb (without a build path) in its debug directory")
    sections = [int(rva, 16) for rva in re.findall(r"VirtualAddress: (0x[0-9A-Fa-f]+)", headers)]
    exports = {name: int(rva, 16) for name, rva in re.findall(r"Name: (\w+)\s+RVA: (0x[0-9A-Fa-f]+)", headers)}
    publics = []  # (rva, name) of every function public
    listing = run("llvm-pdbutil-14", "dump", "--publics", pdb)
    for name, flags, section, offset in re.findall(
            r"S_PUB32 \[size = \d+\] `([^`]+)`\s+flags = ([^,]+), addr = (\d+):(\d+)", listing):
        if "function" in flags:
            publics.append((sections[int(section) - 1] + int(offset), name))
    publics.sort()
    for kernel in KERNELS:
        address = body_address("llvm-objdump-14", dll, image_base + exports[export_rows()[kernel][0]])
        rva = address - image_base
        preceding = [name for start, name in publics if start <= rva]
        if not preceding:
            raise AssertionError(f"{kernel}: no public symbol at or below {rva:#x}")
        check(kernel, demangled(preceding[-1]), "PDB public symbols")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("linux", "windows"):
        sys.exit(__doc__)
    {"linux": linux, "windows": windows}[sys.argv[1]](sys.argv[2])
