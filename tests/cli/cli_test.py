#!/usr/bin/env python3
"""The command-line tool, run as a user runs it: every command once for success and once for
each class of error, as a table of cases, against one artifact (the Linux module with the
Linux tool, or the DLL with the Windows tool under Wine).

    cli_test.py --tool KINEMA --module MODULE --golden GOLDEN --work DIR
                [--runner WRAPPER] [--other-module FILE]

Expected values are the documented examples of the kernels, worked by hand; hostile module
files are made here from the artifact by truncating it and by overwriting header fields.
"""
import argparse
import concurrent.futures
import math
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools/interface"))
import export_table  # noqa: E402  (the counts the export table gives)

# The counts a report states: kernels, exported names, names with the engine's prefixes, names resolved.
COUNTS = export_table.counts()
KERNELS = COUNTS["kernels"]
NAMES = COUNTS["exported-names"]
options = None
pool = None
Timeout = 180  # seconds a run may take before it counts as hung; check under Wine on a loaded machine takes ~10
results = []  # (label, future of the list of problems), printed in this order at the end


def run(*arguments, module_variable=None, tool=None):
    """The tool (or a copy of it) on arguments; KINEMA_MODULE is set only when module_variable is."""
    command = ([options.runner] if options.runner else []) + [str(tool or options.tool)] + [str(a) for a in arguments]
    env = {k: v for k, v in os.environ.items() if k != "KINEMA_MODULE"}
    if module_variable is not None:
        env["KINEMA_MODULE"] = str(module_variable)
    # Output goes to files, not pipes: a Wine server that the run starts inherits them and may
    # outlive it, and a pipe would keep this case waiting for the server to exit.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=Timeout,
                              env=env).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode(errors="replace").replace("\r", ""), err.read().decode(errors="replace").replace("\r", "")


def evaluate(arguments, status, stdout, stderr, **how):
    try:
        code, out, err = run(*arguments, **how)
    except subprocess.TimeoutExpired:
        return [f"hung: no exit within {Timeout} s: kinema {' '.join(map(str, arguments))}"], ""
    except OSError as error:
        return [f"cannot run {options.tool}: {error}"], ""
    problems = []
    if code != status:
        problems.append(f"status {code}, expected {status}")
    for text in stdout:
        if text not in out:
            problems.append(f"stdout lacks {text!r}")
    lines = err.splitlines()
    if status == 0 and err:
        problems.append(f"stderr not empty: {err!r}")
    if status != 0:
        if len(lines) != 1:
            problems.append(f"stderr is {len(lines)} lines, expected one: {err!r}")
        elif stderr and not re.search(stderr, lines[0]):
            problems.append(f"stderr {lines[0]!r} does not match {stderr!r}")
    if problems:
        problems.append(f"kinema {' '.join(map(str, arguments))}\n      stdout: {out[-2000:]!r}")
    return problems, out


def expect(label, arguments, status, stdout=(), stderr=None, after=None, **how):
    """Runs the tool; the status must be status, every text in stdout must appear on stdout, and
    stderr must be empty (status 0) or one line matching the regular expression stderr. Cases
    run concurrently (a case given after= starts once that earlier case is done); how may set
    KINEMA_MODULE (module_variable=) or run a copy of the tool (tool=). Returns the future of
    (problems, stdout)."""
    def case():
        if after is not None:
            after.result()
        return evaluate(arguments, status, stdout, stderr, **how)

    future = pool.submit(case)
    results.append((label, lambda: future.result()[0]))
    return future


def verify(label, check, after):
    """A check of what an earlier case produced, made once that case is done."""
    def checked():
        after.result()
        try:
            check()
        except Exception as error:  # a malformed file, a missing series or a wrong point
            return [f"{type(error).__name__} {error}"]
        return []

    results.append((label, checked))


# ---- Hostile copies of a module file -----------------------------------------------------------

def patched(source, name, edits):
    """A copy of source with bytes overwritten: edits maps offsets to bytes."""
    data = bytearray(pathlib.Path(source).read_bytes())
    for offset, value in edits.items():
        data[offset:offset + len(value)] = value
    path = pathlib.Path(options.work) / name
    path.write_bytes(bytes(data))
    return path


def truncated(source, name, length):
    path = pathlib.Path(options.work) / name
    path.write_bytes(pathlib.Path(source).read_bytes()[:length])
    return path


def renamed_export(source, name):
    """kinema.setup_extra renamed in the file's string table: one export missing, one extra."""
    data = pathlib.Path(source).read_bytes()
    at = data.index(b"kinema.setup_extra\0")
    return patched(source, name, {at + len("kinema.setup_extr"): b"X"})


def other_names(source, name):
    """Every start-up export under another prefix, as a module built for other engine names has them."""
    path = pathlib.Path(options.work) / name
    path.write_bytes(pathlib.Path(source).read_bytes().replace(b"kinema.", b"kinemb."))
    return path


def elf_architecture(module):
    """The architecture an ELF module is built for, as the tool names it."""
    machine, = struct.unpack_from("<H", pathlib.Path(module).read_bytes(), 18)
    return {62: "x86-64", 183: "AArch64"}[machine]


def hostile_copies(module):
    """(label, file, stderr pattern): files that must be refused with one clear line."""
    data = pathlib.Path(module).read_bytes()
    stem = pathlib.Path(module).name
    copies = []
    for length in (0, 1, 4, 63, 200, 1024, len(data) // 2):
        copies.append((f"{stem} truncated to {length} bytes", truncated(module, f"{stem}.cut{length}", length),
                       r"neither an ELF nor a PE file|truncated or corrupt"))
    copies.append((f"{stem} with an export renamed", renamed_export(module, f"{stem}.renamed"),
                   r"does not export kinema\.setup_extra; exports what the module does not: kinema\.setup_extrX$"))
    copies.append((f"{stem} with every start-up name of another name set", other_names(module, f"{stem}.other-names"),
                   rf"does not export {COUNTS['engine-named-exports']} names, the first being kinema\.initialize; "
                   rf"exports what the module does not: {COUNTS['engine-named-exports']} names, the first being "
                   r"kinemb\.initialize"))
    if data[:4] == b"\x7fELF":
        section_table, = struct.unpack_from("<Q", data, 0x28)
        entry_size, count = struct.unpack_from("<HH", data, 0x3A)
        dynsym = next(section_table + i * entry_size for i in range(count)
                      if struct.unpack_from("<I", data, section_table + i * entry_size + 4)[0] == 11)
        copies += [
            (f"{stem} dynamic symbols past the end",
             patched(module, f"{stem}.dynsym", {dynsym + 24: struct.pack("<Q", len(data) - 8)}),
             r"the dynamic symbol table lies outside the file"),
            (f"{stem} built for i386", patched(module, f"{stem}.i386", {18: struct.pack("<H", 3)}),
             r"built for x86, not x86-64 or AArch64"),
            (f"{stem} as 32-bit ELF", patched(module, f"{stem}.elf32", {4: b"\x01"}), r"32-bit"),
            (f"{stem} section table past the end",
             patched(module, f"{stem}.shoff", {0x28: struct.pack("<Q", len(data) + 4096)}),
             r"the section table lies outside the file"),
            (f"{stem} section table at the top of the address space",
             patched(module, f"{stem}.shoff-wrap", {0x28: struct.pack("<Q", 2**64 - 6)}),
             r"the section table lies outside the file"),
            (f"{stem} with 65535 sections", patched(module, f"{stem}.shnum", {0x3C: struct.pack("<H", 0xFFFF)}),
             r"the section table lies outside the file"),
        ]
    else:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        optional = pe + 24
        copies += [
            (f"{stem} built for i386", patched(module, f"{stem}.i386", {pe + 4: struct.pack("<H", 0x014C)}),
             r"built for x86, not x86-64"),
            (f"{stem} with an entry point", patched(module, f"{stem}.entry", {optional + 16: struct.pack("<I", 0x1000)}),
             r"entry point"),
            (f"{stem} marked an executable",
             patched(module, f"{stem}.exe", {pe + 22: struct.pack("<H", struct.unpack_from("<H", data, pe + 22)[0] & ~0x2000)}),
             r"an executable image, not a DLL"),
            (f"{stem} PE header past the end", patched(module, f"{stem}.lfanew", {0x3C: struct.pack("<I", 0xFFFFFFF0)}),
             r"the PE signature lies outside the file"),
            (f"{stem} export directory outside every section",
             patched(module, f"{stem}.exports", {optional + 112: struct.pack("<I", 0xFFFFFF00)}),
             r"the export directory lies outside every section"),
            (f"{stem} with 65535 sections", patched(module, f"{stem}.sections", {pe + 6: struct.pack("<H", 0xFFFF)}),
             r"more than 96 sections"),
        ]
    return copies


# ---- Pictures ------------------------------------------------------------------------------------

def series(document, label):
    """The exact values of the plotted series with this label, as (x, y) floats."""
    for group in document.getElementsByTagName("g"):
        if group.getAttribute("data-label") == label:
            return [tuple(float(v) for v in point.split(",")) for point in group.getAttribute("data-points").split()]
    raise AssertionError(f"no series {label!r}")


def value_at(points, x):
    matches = [y for px, y in points if px == x]
    if not matches:
        raise AssertionError(f"no point at x = {x}")
    return matches[0]


def close(a, b, tolerance):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance


def quadratic(p0, p1, p2, t):
    u = 1 - t
    return tuple(u * u * a + 2 * u * t * b + t * t * c for a, b, c in zip(p0, p1, p2))


def check_easing(document):
    bounce, two = series(document, "EaseOutBounceLerp"), series(document, "EaseOutTwoBounceLerp")
    assert value_at(bounce, 0) == 0 and value_at(bounce, 1) == 1
    assert value_at(bounce, 0.5) == 0.765625 and value_at(two, 0.5) == 0.765625
    assert value_at(two, 1) == 1.1875
    assert value_at(series(document, "QuadraticBiasLerp bias 0.5"), 0.5) == 0.75
    assert value_at(series(document, "StagedEase level 0.05"), 0.5) == 0.8125
    assert value_at(series(document, "StagedEase level 1/90"), 0.25) == 0.25


def check_bezier(document):
    start, control, end = (0, 0), (0, 2), (4, 0)
    curve = series(document, "curve, 65 samples")
    assert len(curve) == 65 and curve[0] == start and curve[64] == end
    for i, expected in ((16, (0.25, 0.75)), (32, (1, 1)), (48, (2.25, 0.75))):
        assert close(curve[i], expected, 1e-6), (i, curve[i])
    # Trims become parameters through the length by max(9 / 2, 4) = 4 chords.
    chord = [quadratic(start, control, end, i / 4) for i in range(5)]
    length = sum(math.dist(chord[i], chord[i + 1]) for i in range(4))
    t_start, t_end = 1 / length, (length - 0.5) / length
    trimmed = series(document, "trimmed, 9 samples")
    assert len(trimmed) == 9
    for i in range(9):
        expected = quadratic(start, control, end, t_start + (t_end - t_start) / 8 * i)
        assert close(trimmed[i], expected, 1e-5), (i, trimmed[i], expected)


def check_polyline(document):
    source = series(document, "source points")
    written = series(document, "AppendPolyline, cap 8")
    # Zigzag segments are sqrt(1 + 1.5^2) = 1.80 long: four fit under 8, the fifth is cut.
    assert len(written) == 6 and written[:5] == source[:5]
    length = sum(math.dist(written[i], written[i + 1]) for i in range(5))
    assert abs(length - 8) < 1e-5, length


def check_ballistic(document):
    labels = [g.getAttribute("data-label") for g in document.getElementsByTagName("g")
              if g.getAttribute("data-label").startswith("t = ")]
    assert len(labels) == 3
    for label in labels:
        assert series(document, label)[0] == (0, 0)
    # The full launch reaches the target: the 45-degree solution passes through (10, 2).
    full = series(document, [label for label in labels if label.startswith("t = 1:")][0])
    assert any(close(point, (10, 2), 1e-4) for point in full), full


def check_falloff(document):
    plain, floored = series(document, "Falloff, lower 0"), series(document, "Falloff, lower 0.25")
    squared = series(document, "SquaredDistanceFalloff")
    for x, y in ((-2, 1), (0, 1), (5, 0.5), (10, 0), (12, 0)):
        assert value_at(plain, x) == y, (x, value_at(plain, x))
    assert value_at(floored, 9) == 0.25 and value_at(floored, 5) == 0.5
    assert value_at(squared, 5) == 0.75 and value_at(squared, 10) == 0


PICTURES = {"easing": check_easing, "bezier": check_bezier, "polyline": check_polyline,
            "ballistic": check_ballistic, "falloff": check_falloff}


def picture(path, check):
    def parse_and_check():
        document = xml.dom.minidom.parse(str(path))
        assert document.documentElement.tagName in ("svg", "html")
        check(document)
    return parse_and_check


# ---- The table ------------------------------------------------------------------------------------

def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--module", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--other-module")
    options = parser.parse_args()
    global pool
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=4)
    if options.runner and "wine" in pathlib.Path(options.runner).name:
        # Every case starts the tool under Wine. Without a server that outlives each process,
        # Wine starts its server and devices anew each time (seconds per case); this one stays
        # up across the cases and exits by itself 30 s after the last.
        subprocess.run(["wineserver", "-p", "30"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    work = pathlib.Path(options.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    m = options.module
    text_file = work / "notes.txt"
    text_file.write_text("not a module\n")
    missing = work / "no-such-module.so"

    for label, arguments, status, stdout, stderr in [
        ("overview", ["--help"], 0, ["usage: kinema COMMAND"], None),
        ("no command", [], 2, [], r"expected a COMMAND: info, call, check, plot"),
        ("unknown command", ["frobnicate"], 2, [], r"unknown command 'frobnicate' \(commands: info, call, check, plot"),
        ("info --help", ["info", "--help"], 0, ["usage: kinema info [MODULE]", "KINEMA_MODULE"], None),
        ("call --help lists every kernel", ["call", "--help"], 0,
         ["usage: kinema call", "DistanceSquared3(Float3 a, Float3 b) -> float", "a83735b7c0a11424acbbeb20b66fb291",
          "AnimateFloat4WeightedJob(field=value...): a Float4 job record"], None),
        ("check --help", ["check", "--help"], 0, ["usage: kinema check [MODULE]"], None),
        ("plot --help", ["plot", "--help"], 0, ["usage: kinema plot WHAT", "gallery"], None),
    ]:
        expect(label, arguments, status, stdout, stderr)

    native = pathlib.Path(m).suffix == ".dll"
    kept = [f"exports      {NAMES} names, {NAMES} expected; none missing; none extra",
            f"start-up     {COUNTS['resolved-names']} engine names resolved, in the export table's order",
            "contract     kept"]
    if native:
        kept += ["format       PE32+ DLL, x86-64", "imports      none", "entry point  none",
                 f"unwind       {NAMES} of {NAMES} exports covered"]
    else:
        kept += [f"format       ELF 64-bit shared object, {elf_architecture(m)}"]
    expect(f"info {pathlib.Path(m).name}", ["info", m], 0, kept)
    for label, arguments, status, stderr in [
        ("info with two files", ["info", m, m], 2, r"expected one MODULE"),
        ("info on a missing path", ["info", missing], 2, r"no such file"),
        ("info on a directory", ["info", work], 2, r"not a regular file"),
        ("info on a text file", ["info", text_file], 1, r"neither an ELF nor a PE file"),
    ]:
        expect(label, arguments, status, [], stderr)
    # Without a MODULE: the file KINEMA_MODULE names, else the module beside the tool; a copy of
    # the tool alone in a folder has neither, and says so naming both.
    beside = f"{pathlib.Path(m).name}, {os.path.getsize(m)} bytes"  # the file row names it by the tool's path
    lonely = work / "lonely"
    lonely.mkdir()
    lonely_tool = shutil.copy2(options.tool, lonely / pathlib.Path(options.tool).name)
    for label, arguments, status, stdout, stderr, how in [
        ("info of the module beside the tool", ["info"], 0, kept + [beside], None, {}),
        ("info of the module KINEMA_MODULE names", ["info"], 1, [], r"notes\.txt: neither an ELF nor a PE file",
         {"module_variable": text_file}),
        ("call in the default module", ["call", "DistanceSquared3", "1,2,3", "4,6,3"], 0, ["result = 25 [0x41C80000]"],
         None, {}),
        ("call in the module KINEMA_MODULE names", ["call", "DistanceSquared3", "1,2,3", "4,6,3"], 1, [],
         r"notes\.txt: neither an ELF nor a PE file", {"module_variable": text_file}),
        ("call: a module named first still wins over KINEMA_MODULE", ["call", m, "DistanceSquared3", "1,2,3", "4,6,3"],
         0, ["result = 25"], None, {"module_variable": text_file}),
        ("check of the module KINEMA_MODULE names", ["check"], 1, [], r"notes\.txt: neither an ELF nor a PE file",
         {"module_variable": text_file}),
        ("plot in the module KINEMA_MODULE names", ["plot", "easing", "--out", work / "x.svg"], 1, [],
         r"notes\.txt: neither an ELF nor a PE file", {"module_variable": text_file}),
    ] + [(f"{command} without any module", arguments, 1, [],
          r"KINEMA_MODULE names none, and none is installed beside the host library \(.*lonely", {"tool": lonely_tool})
         for command, arguments in [("info", ["info"]), ("call", ["call", "DistanceSquared3", "1,2,3", "4,6,3"]),
                                    ("check", ["check"])]]:
        expect(label, arguments, status, stdout, stderr, **how)
    hostile = hostile_copies(m)
    if options.other_module and not os.path.exists(options.other_module):
        print(f"--    not read: the other platform's module {options.other_module} (its preset is not built)")
    if options.other_module and os.path.exists(options.other_module):
        other = options.other_module
        expect(f"info reads the other platform's {pathlib.Path(other).name}", ["info", other], 0,
               [f"exports      {NAMES} names, {NAMES} expected", "start-up     not run: this platform cannot load"])
        hostile += hostile_copies(other)
    for label, path, stderr in hostile:
        expect(f"info refuses {label}", ["info", path], 1, [], stderr)
    if not native:
        # The Linux module of the other architecture keeps the contract, and only its own
        # architecture's host loads it.
        other_machine, other_architecture = (62, "x86-64") if elf_architecture(m) == "AArch64" else (183, "AArch64")
        foreign = patched(m, f"{pathlib.Path(m).name}.{other_architecture}", {18: struct.pack("<H", other_machine)})
        expect(f"info reads an {other_architecture} module", ["info", foreign], 0,
               [f"format       ELF 64-bit shared object, {other_architecture}", "contract     kept",
                f"start-up     not run: this platform cannot load an {other_architecture} module"])
        expect(f"call refuses an {other_architecture} module", ["call", foreign, "DistanceSquared3", "1,2,3", "4,6,3"],
               1, [], rf"built for {other_architecture}, not {elf_architecture(m)}, the architecture this host runs")

    for label, arguments, stdout in [
        ("a float result", ["DistanceSquared3", "1,2,3", "4,6,3"], ["result = 25 [0x41C80000]"]),
        ("floats as bits, kernel by hash", ["a83735b7c0a11424acbbeb20b66fb291", "0x3F800000,2,3", "4,6,3"],
         ["result = 25 [0x41C80000]"]),
        ("a written Float3", ["StepToward3", "0,0,0", "0,0,10", "3", "-"], ["out = 0,0,3 [0x00000000,0x00000000,0x40400000]"]),
        ("a written Quat", ["LookRotationOrthoUp", "0,0,1", "0,1,0", "-"], ["out = 0,0,0,1 [0x00000000,0x00000000,0x00000000,0x3F800000]"]),
        ("poses snapped to the target", ["BlendTransformToward", "0,0,0,0,0,0,1", "1,1,1", "1,2,3,0,0,0.70710677,0.70710677",
                                         "2,2,2", "0.1", "false", "1", "0", "0", "1", "0", "2", "1", "0"],
         ["current = 1,2,3,0,0,0.70710677,0.70710677 [0x3F800000,0x40000000,0x40400000,0x00000000,0x00000000,0x3F3504F3,0x3F3504F3]",
          "currentScale = 2,2,2"]),
        ("a truth byte of 2 is false", ["LimitStepLength", "5", "2", "10,0,0", "0,0,0", "10,0,0", "0"],
         ["result = 1 (true)", "point = 5,0,0", "travelled = 10 [0x41200000]"]),
        ("an array written", ["SampleTrimmedSegment", "0,0,0", "10,0,0", "1", "2", "zeros:3"],
         ["result = 1 (true)", "points[0] = 1,0,0", "points[1] = 4.5,0,0", "points[2] = 8,0,0"]),
        ("an array read and written", ["AppendPolyline", "1", "3", "2.5", "0", "1", "1", "1,0,0/2,0,0/3,0,0", "zeros:3",
                                       "0,0,0/9,9,9/9,9,9/9,9,9/9,9,9"],
         ["result = 4", "points[1] = 1,0,0", "points[2] = 2,0,0", "points[3] = 2.5,0,0", "points[4] = 9,9,9"]),
        ("a version word that sends writes to the engine", ["SampleTrimmedSegment", "0,0,0", "10,0,0", "1", "2", "zeros:3#10"],
         ["engine: 0 read checks, 3 write checks\n"]),
        ("a job record", ["AnimateFloatJob", "curve=0,1", "progress=51", "from=10", "to=20", "previous=0"],
         ["output[0] = 12 [0x41400000]"]),
        # The largest byte is taken: progress 255 is exactly the curve's last sample.
        ("a job at progress 255", ["AnimateFloatJob", "curve=0,1", "progress=255", "from=10", "to=20", "previous=0"],
         ["output[0] = 20 [0x41A00000]"]),
        ("a printed decimal reads back to its bits", ["MultiplyComponents3", "0.24999999,1,1", "1,1,1", "-"],
         ["out = 0.24999999,1,1 [0x3E7FFFFF,0x3F800000,0x3F800000]"]),
    ]:
        expect(f"call: {label}", ["call", m] + arguments, 0, stdout)
    for label, arguments, status, stdout, stderr in [
        ("an out-of-range abort", ["SampleDirectedCurve", "5", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:5@0:2"], 1,
         ["points[2] = 1,1,0", "points[3] = 0,0,0", "abort = System.IndexOutOfRangeException: Index 3 is out of restricted"],
         r"SampleDirectedCurve aborted with System\.IndexOutOfRangeException: Index 3 is out of restricted"),
        ("an empty array range", ["SampleDirectedCurve", "2", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:3@2:1"], 1,
         ["points[0] = 0,0,0"], r"Index 0 is out of restricted parallel-for range \[2\.\.\.1\]"),
        ("a job with an empty output", ["AnimateFloatJob", "output=zeros:0"], 1, ["output = (empty)"],
         r"System\.IndexOutOfRangeException: Index 0 is out of range of '0' Length\.$"),
        ("no kernel", [], 2, [], r"expected \[MODULE\] KERNEL"),
        ("an unknown kernel", ["Frobnicate3"], 2, [], r"no kernel is called 'Frobnicate3'"),
        ("too few arguments", ["DistanceSquared3", "1,2,3"], 2, [], r"takes 2 arguments, 1 given"),
        ("too many arguments", ["DistanceSquared3", "1,2,3", "1,2,3", "1"], 2, [], r"takes 2 arguments, 3 given"),
        ("a malformed float", ["DistanceSquared3", "1,2,x", "0,0,0"], 2, [], r"'x' is not a float"),
        ("a float out of range", ["DistanceSquared3", "1e40,0,0", "0,0,0"], 2, [], r"outside the float range"),
        ("a malformed bit pattern", ["DistanceSquared3", "0x3F80000G,0,0", "0,0,0"], 2, [], r"not a bit pattern"),
        ("too many bits", ["DistanceSquared3", "0x3F8000000,0,0", "0,0,0"], 2, [], r"more than 32 bits"),
        ("a Float3 of two components", ["DistanceSquared3", "1,2", "0,0,0"], 2, [], r"not a Float3"),
        ("a malformed integer", ["CubicBezierLength", "0,0,0", "1,0,0", "2,0,0", "3,0,0", "2.5"], 2, [], r"not an integer"),
        ("an integer out of range", ["CubicBezierLength", "0,0,0", "1,0,0", "2,0,0", "3,0,0", "3000000000"], 2, [],
         r"outside the 32-bit signed range"),
        ("a malformed truth", ["LimitStepLength", "5", "maybe", "1,0,0", "0,0,0", "1,0,0", "0"], 2, [],
         r"'maybe' is not a truth byte"),
        ("a truth byte out of range", ["LimitStepLength", "5", "256", "1,0,0", "0,0,0", "1,0,0", "0"], 2, [],
         r"not a truth byte"),
        ("a negative array length", ["SampleTrimmedSegment", "0,0,0", "1,0,0", "0", "0", "zeros:-1"], 2, [],
         r"0 to \d+ elements"),
        ("a malformed array range", ["SampleTrimmedSegment", "0,0,0", "1,0,0", "0", "0", "zeros:3@1"], 2, [],
         r"a range is @MIN:MAX"),
        # The kernel takes the range on trust, as the engine's: one reaching past the array would have
        # it write outside the tool's memory.
        ("an array range past the end", ["SampleDirectedCurve", "50", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:3@0:49"],
         2, [], r"the range @MIN:MAX lies within the 3 elements"),
        ("an array range below 0", ["SampleDirectedCurve", "5", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:3@-4:1"],
         2, [], r"the range @MIN:MAX lies within the 3 elements"),
        ("a job's output range past the end", ["AnimateFloatJob", "output=zeros:1@0:5"], 2, [],
         r"the range @MIN:MAX lies within the 1 elements"),
        ("an unknown job field", ["AnimateFloatJob", "colour=3"], 2, [],
         r"the job record has no field colour \(fields: base, from, to, progress, curve, pre, post, previous, "
         r"smoothing, output\)$"),
        ("an unknown field of the weighted job", ["AnimateFloat4WeightedJob", "colour=3"], 2, [],
         r"no field colour \(fields: base, .*, output, blend, weight\)$"),
        ("a weighted job's field on another job", ["AnimateFloat4Job", "weight=0.5"], 2, [], r"no field weight "),
        ("a job field without '='", ["AnimateFloatJob", "from=1", "progress"], 2, [],
         r"'progress' is not a field=value of the job record"),
        ("a job field twice", ["AnimateFloatJob", "from=1", "from=2"], 2, [], r"given twice"),
        ("a progress beyond a byte", ["AnimateFloatJob", "progress=300"], 2, [], r"progress is a byte, 0 to 255$"),
        ("a progress one past a byte", ["AnimateFloatJob", "progress=256"], 2, [], r"progress is a byte, 0 to 255$"),
        ("a negative progress", ["AnimateFloatJob", "progress=-1"], 2, [], r"progress is a byte, 0 to 255$"),
        ("a blend mode beyond a byte", ["AnimateFloat4WeightedJob", "blend=256"], 2, [], r"blend is a byte, 0 to 255$"),
        ("a missing module", ["DistanceSquared3", "1,2,3", "4,6,3"], 2, [], r"no such file"),
    ]:
        path = [] if label == "no kernel" else [missing if label == "a missing module" else m]
        expect(f"call: {label}", ["call"] + path + arguments, status, stdout, stderr)
    for label, path, stderr in hostile[:1] + hostile[-3:] + [("a text file", text_file, r"neither an ELF nor a PE file")]:
        expect(f"call refuses {label}", ["call", path, "DistanceSquared3", "1,2,3", "4,6,3"], 1, [], stderr)
    if options.other_module and os.path.exists(options.other_module):
        expect("call refuses the other platform's module", ["call", options.other_module, "DistanceSquared3", "1,2,3",
                                                            "4,6,3"], 1, [], r"on (Linux|Windows) the host loads the")

    # The x86-64 artifacts are held to the exact golden digests; the arm64 module, whose NaNs carry
    # other bits than x86's, to the NaN-canonical ones (every other bit still counts).
    arm = not native and elf_architecture(m) == "AArch64"
    mode = ["--nan-canonical"] if arm else []
    canonical_path = pathlib.Path(options.golden).with_name("golden_digests_nan_canonical.txt")
    held_path = canonical_path if arm else pathlib.Path(options.golden)
    checked = expect("check against the built-in golden digests", ["check", m] + mode, 0, [f"{KERNELS} passed, 0 failed"])

    def one_line_per_export():
        lines = checked.result()[1].splitlines()
        assert sum(line.startswith("pass  ") for line in lines) == KERNELS, lines

    verify("check prints one line per export", one_line_per_export, checked)
    traced = expect("check --trace", ["check", m] + mode + ["--trace", "DistanceSquared3"], 0, [f"{KERNELS} passed, 0 failed"])

    def trace_ends_at_the_digest():
        lines = traced.result()[1].splitlines()
        calls = [line.split() for line in lines if line.startswith("  ")]
        assert {fields[0] for fields in calls} == {"a83735b7c0a11424acbbeb20b66fb291"}, calls[:3]
        assert [int(fields[2]) for fields in calls] == list(range(len(calls))) and len(calls) > 1000, len(calls)
        row = next(line for line in lines if line.startswith("pass  a83735b7c0a11424acbbeb20b66fb291"))
        assert calls[-1][3] == row.split()[-1], (calls[-1], row)

    verify("check --trace: the traced kernel's running digest, call by call, ends at its digest",
           trace_ends_at_the_digest, traced)
    written = work / "written_golden.txt"
    wrote = expect("check --write-golden", ["check", m] + mode + ["--write-golden", written], 0, ["wrote"])
    golden_rows = [l for l in held_path.read_text().splitlines() if not l.startswith("#")]

    def written_is_golden():
        assert [l for l in written.read_text().splitlines() if not l.startswith("#")] == golden_rows

    verify(f"the written golden file equals tools/digest/{held_path.name}", written_is_golden, wrote)
    expect("check against a golden file", ["check", m] + mode + ["--golden", written], 0, [f"{KERNELS} passed, 0 failed"],
           after=wrote)
    if arm:
        # Exactly, the arm64 module meets x86's digests in the kernels that cannot return NaN.
        expect("check: the exact digests differ only where NaN bits can", ["check", m], 1,
               ["pass  ee63a6f9ad3fd8f33d228e588b52d7ab IsWithinDistance3", "FAIL  a83735b7c0a11424acbbeb20b66fb291"],
               rf"differs from the golden digests in \d+ of {KERNELS} exports")
    # NaN-canonical: the built-in canonical digests, and the file they are built from, which
    # differs from the exact one in the rows of kernels that can return NaN.
    if not arm:
        expect("check --nan-canonical against the built-in canonical digests", ["check", m, "--nan-canonical"], 0,
               [f"{KERNELS} passed, 0 failed"])
        canonical_written = work / "written_canonical.txt"
        wrote_canonical = expect("check --nan-canonical --write-golden",
                                 ["check", m, "--nan-canonical", "--write-golden", canonical_written], 0, ["wrote"])

        def canonical_is_committed_and_differs_where_nan_can_appear():
            canonical_rows = [l for l in canonical_written.read_text().splitlines() if not l.startswith("#")]
            assert canonical_rows == [l for l in canonical_path.read_text().splitlines() if not l.startswith("#")]
            differing = {a.split()[1] for a, b in zip(golden_rows, canonical_rows) if a != b}
            assert "DistanceSquared3" in differing and "IsWithinDistance3" not in differing, differing

        verify("the canonical file written equals tools/digest/golden_digests_nan_canonical.txt",
               canonical_is_committed_and_differs_where_nan_can_appear, wrote_canonical)
    altered = work / "altered_golden.txt"
    altered.write_text("\n".join(golden_rows[:11] + [golden_rows[11][:-1] + ("0" if golden_rows[11][-1] != "0" else "1")]
                                 + golden_rows[12:] + ["0123456789abcdef0123456789abcdef Retired 0000000000000000"]) + "\n")
    malformed = work / "malformed_golden.txt"
    malformed.write_text("a83735b7c0a11424acbbeb20b66fb291 DistanceSquared3 xyz\n")
    for label, arguments, status, stdout, stderr in [
        ("check finds a changed digest and a retired export", ["check", m] + mode + ["--golden", altered], 1,
         ["FAIL  a83735b7c0a11424acbbeb20b66fb291 DistanceSquared3", "not an export of this module version",
          f"{KERNELS - 1} passed, 2 failed"], rf"differs from the golden digests in 2 of {KERNELS + 1} exports"),
        ("check with a malformed golden file", ["check", m, "--golden", malformed], 2, [], r"line 1 is not HASH NAME DIGEST"),
        ("check with a missing golden file", ["check", m, "--golden", missing], 2, [], r"cannot be read"),
        ("check with an unknown option", ["check", m, "--fast"], 2, [], r"unknown option --fast"),
        ("check --trace of no kernel", ["check", m, "--trace", "Nothing3"], 2, [], r"no kernel is called 'Nothing3'"),
        ("check with both golden options", ["check", m, "--golden", written, "--write-golden", altered], 2, [],
         r"exclude each other"),
        ("check on a missing path", ["check", missing], 2, [], r"no such file"),
        ("check on a text file", ["check", text_file], 1, [], r"neither an ELF nor a PE file"),
    ] + [(f"check refuses {label}", ["check", path], 1, [], stderr) for label, path, stderr in hostile[-2:]]:
        expect(label, arguments, status, stdout, stderr)

    for what, check in PICTURES.items():
        path = work / f"{what}.svg"
        if path.exists():
            path.unlink()
        plotted = expect(f"plot {what}", ["plot", what, "--out", path, "--module", m], 0, [f"wrote {path}"])
        verify(f"plot {what}: well-formed, the kernels' points", picture(path, check), plotted)
    gallery = work / "gallery.html"
    plotted = expect("plot gallery", ["plot", "gallery", "--out", gallery, "--module", m], 0, ["wrote"])
    def check_gallery(document):
        assert len(document.getElementsByTagName("svg")) == len(PICTURES)
        for check in PICTURES.values():
            check(document)

    verify("plot gallery: well-formed, every picture", picture(gallery, check_gallery), plotted)
    for label, arguments, status, stderr in [
        ("plot without WHAT", ["plot", "--out", work / "x.svg"], 2, r"expected WHAT"),
        ("plot of an unknown picture", ["plot", "sunset", "--out", work / "x.svg"], 2, r"nothing to plot called 'sunset'"),
        ("plot without --out", ["plot", "easing", "--module", m], 2, r"expected --out FILE"),
        ("plot with --out and no file", ["plot", "easing", "--out"], 2, r"--out needs a value"),
        ("plot into a missing directory", ["plot", "easing", "--out", work / "missing" / "x.svg", "--module", m], 1,
         r"cannot be written"),
        ("plot with a text file as module", ["plot", "easing", "--out", work / "x.svg", "--module", text_file], 1,
         r"neither an ELF nor a PE file"),
    ]:
        expect(label, arguments, status, [], stderr)

    failed = 0
    for label, outcome in results:
        problems = outcome()
        if problems:
            failed += 1
            print(f"FAIL  {label}: " + "\n      ".join(problems))
        else:
            print(f"ok    {label}")
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


sys.exit(main())
