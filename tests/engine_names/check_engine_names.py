#!/usr/bin/env python3
"""A Linux module speaks the engine names of the file it was built with, and no other.

    check_engine_names.py --module LIBKINEMA_KERNELS.SO --names NAMES.txt --export-table export_table.h
    check_engine_names.py --refusals --generator cmake/engine_names.py --export-table export_table.h

With --module: the module's dynamic symbol table holds exactly the exports that the names give
(the start-up pair, and for every row of the export table the kernel's hash and its two
initialisers under the two prefixes); its start-up export, called with a recording resolver,
asks for exactly the names that the table's rows and the names file give, in that order; and a
kernel that fails hands the names file's report type to the engine's abort. The expectation is
worked out here from the two source files, apart from the build's own reading of them.

With --refusals: the generator refuses each broken names file, saying why, and takes the
default file and a probe file.

Exits 1 and says what differs on the first failed check."""

import argparse
import ctypes
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

KEYS = ["initialize", "setup_extra", "externals_prefix", "statics_prefix",
        "abort", "check_write", "check_read", "vector3_slerp", "index_out_of_range"]
# The engine functions each kind of kernel asks for after the abort.
NEEDS = {
    "NOTHING_MORE": [],
    "WRITE_CHECK": ["check_write"],
    "WRITE_AND_READ_CHECKS": ["check_write", "check_read"],
    "VECTOR3_SLERP": ["vector3_slerp"],
}


def fail(message):
    print(f"check_engine_names: {message}", file=sys.stderr)
    sys.exit(1)


def read_names(path):
    names = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            key, _, name = line.partition("=")
            names[key] = name
    if sorted(names) != sorted(KEYS):
        fail(f"{path} names {sorted(names)}, not the keys {sorted(KEYS)}")
    return names


def kernel_rows(export_table):
    """(hash, name, needs) of every row, in order; every line that starts a row must parse."""
    text = pathlib.Path(export_table).read_text()
    rows = re.findall(r"^KERNEL\(([0-9a-f]{32}), (\w+), \w+, (\w+)\)$", text, re.M)
    started = len(re.findall(r"^KERNEL\(", text, re.M))
    if not rows or len(rows) != started:
        fail(f"{export_table}: {started} lines start a row, {len(rows)} of them read as KERNEL(hash, Name, Body, Needs)")
    return rows


def exported_symbols(module):
    listing = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", module],
                             check=True, capture_output=True, text=True).stdout
    return {line.split(" ")[0] for line in listing.splitlines() if line}


def resolved_names(module, initialize_name):
    library = ctypes.CDLL(str(pathlib.Path(module).resolve()))
    asked = []
    # The start-up export only stores the answers; none is called, so any address serves.
    placeholder = ctypes.c_void_p(ctypes.addressof(ctypes.c_char(0)))

    @ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_char_p)
    def resolver(name):
        asked.append(name.decode("ascii"))
        return placeholder.value

    initialize = library[initialize_name]
    initialize.argtypes = [ctypes.c_void_p]
    initialize.restype = ctypes.c_void_p
    initialize(ctypes.cast(resolver, ctypes.c_void_p))
    return asked


def check_module(module, names_file, export_table):
    names = read_names(names_file)
    rows = kernel_rows(export_table)

    expected = {names["initialize"], names["setup_extra"]}
    for kernel, _, _ in rows:
        expected |= {kernel, names["externals_prefix"] + kernel, names["statics_prefix"] + kernel}
    actual = exported_symbols(module)
    if actual != expected:
        fail(f"{module} exports {len(actual)} names; missing {sorted(expected - actual)[:3]},"
             f" extra {sorted(actual - expected)[:3]}")

    wanted = []
    for _, _, needs in rows:
        wanted += [names["abort"]] + [names[key] for key in NEEDS[needs]]
    asked = resolved_names(module, names["initialize"])
    if asked != wanted:
        at = next((i for i, (a, b) in enumerate(zip(asked, wanted)) if a != b), min(len(asked), len(wanted)))
        fail(f"{names['initialize']} asked for {len(asked)} names, not the {len(wanted)} expected;"
             f" the first difference is name {at + 1}")
    job = next((kernel for kernel, name, _ in rows if name == "AnimateFloatJob"), None)
    if job is None:
        fail(f"{export_table} has no AnimateFloatJob row")
    report = subprocess.run([sys.executable, __file__, "--report-of", module, "--export-table", export_table,
                             "--names", names_file, "--job", job], capture_output=True, text=True)
    expected_report = [names["index_out_of_range"], "Index 0 is out of range of '0' Length."]
    if report.returncode != 0 or report.stdout.splitlines() != expected_report:
        fail(f"a job over an empty curve reported {report.stdout.splitlines()} (status {report.returncode},"
             f" {report.stderr.strip()!r}), not {expected_report}")
    print(f"check_engine_names: {module}: the {len(expected)} exports, the {len(asked)} names asked and the"
          f" report type are those of {names_file}")


def print_report(module, names_file, job):
    """Starts the module, runs the float job over an empty curve and prints the report type and
    message its abort receives, then ends the process: the abort may not return into the module."""
    names = read_names(names_file)
    library = ctypes.CDLL(str(pathlib.Path(module).resolve()))

    @ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p)
    def abort(type_name, message):
        sys.stdout.write(f"{type_name.decode('ascii')}\n{message.decode('ascii')}\n")
        sys.stdout.flush()
        os._exit(0)

    # Only the abort is called: the failing read's bounds test comes before its access test.
    placeholder = ctypes.c_void_p(ctypes.addressof(ctypes.c_char(0)))
    abort_address = ctypes.cast(abort, ctypes.c_void_p).value

    @ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_char_p)
    def resolver(name):
        return abort_address if name.decode("ascii") == names["abort"] else placeholder.value

    chain_head = ctypes.c_void_p(0)

    @ctypes.CFUNCTYPE(ctypes.c_void_p)
    def accessor():
        return ctypes.addressof(chain_head)

    for name, argument in ((names["initialize"], resolver), (names["setup_extra"], accessor)):
        start = library[name]
        start.argtypes = [ctypes.c_void_p]
        start.restype = ctypes.c_void_p
        start(ctypes.cast(argument, ctypes.c_void_p))

    # The float job's record, 128 bytes, all zero but the curve's sample view at offset 16:
    # length 0 (offset 8 in the view), range [0, -1]. Progress 0 reads sample 0 first.
    record = (ctypes.c_char * 128)()
    struct.pack_into("<iii", record, 16 + 8, 0, 0, -1)
    run = library[job]
    run.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32]
    run.restype = None
    run(ctypes.addressof(record), None, None, None, 0)
    print("the job returned instead of aborting")
    sys.exit(3)


def check_refusals(generator, export_table):
    default = pathlib.Path(export_table).parent / "engine_names.txt"
    good = default.read_bytes()
    first_line = b"initialize=kinema.initialize\n"
    broken = [
        ("an empty name", good.replace(b"abort=kinema_abort", b"abort="), "abort is empty"),
        ("a NUL in a name", good.replace(b"kinema_abort", b"kinema\0abort"), "holds a NUL byte"),
        ("a line break in a name", good.replace(b"kinema_abort", b"kinema\nabort"), "cannot hold a line break"),
        ("a carriage return", good.replace(b"kinema_abort\n", b"kinema_abort\r\n"), "cannot hold a line break"),
        ("a repeated name", good.replace(b"Engine.Vector3::Slerp", b"kinema_abort"),
         "vector3_slerp repeats abort: both are 'kinema_abort'"),
        ("a key given twice", good + first_line, "initialize is named twice"),
        ("a missing key", good.replace(first_line, b""), "initialize (the start-up export the engine calls first) is not named"),
        ("an unknown key", good + b"teardown=kinema.teardown\n", "is not key=name"),
        ("an export the tools cannot spell", good.replace(b"=kinema.setup_extra", b"=kinema setup"),
         "setup_extra 'kinema setup' is exported, so it may hold only letters"),
        ("an empty report type", good.replace(b"=System.IndexOutOfRangeException", b"="),
         "index_out_of_range is empty"),
        ("a control character in a report type", good.replace(b"System.IndexOutOfRange", b"System.Index\tOutOfRange"),
         "index_out_of_range holds a control character"),
        ("a missing report type", good.replace(b"index_out_of_range=System.IndexOutOfRangeException\n", b""),
         "index_out_of_range (the report type the engine's abort receives"),
        ("a start-up name that is an initialiser's", good.replace(
            b"=kinema.setup_extra", b"=kinema.initialize.statics.a83735b7c0a11424acbbeb20b66fb291"),
         "give two exports one name: kinema.initialize.statics.a83735b7c0a11424acbbeb20b66fb291"),
    ]
    with tempfile.TemporaryDirectory() as work:
        names = pathlib.Path(work) / "names.txt"
        for label, text, reason in broken:
            names.write_bytes(text)
            run = subprocess.run([sys.executable, generator, str(names), "--export-table", export_table],
                                 capture_output=True, text=True)
            if run.returncode != 1 or reason not in run.stderr:
                fail(f"{label}: status {run.returncode}, stderr {run.stderr!r}; expected 1 and {reason!r}")
        for accepted in (default, pathlib.Path(__file__).with_name("probe_names.txt")):
            run = subprocess.run([sys.executable, generator, str(accepted), "--export-table", export_table],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                fail(f"{accepted} refused: {run.stderr}")
    print(f"check_engine_names: {len(broken)} broken names files refused, each with its reason")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module")
    parser.add_argument("--names")
    parser.add_argument("--export-table", required=True)
    parser.add_argument("--refusals", action="store_true")
    parser.add_argument("--generator")
    parser.add_argument("--report-of", metavar="MODULE", help=argparse.SUPPRESS)
    parser.add_argument("--job", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.report_of:
        print_report(arguments.report_of, arguments.names, arguments.job)
    elif arguments.refusals:
        check_refusals(arguments.generator, arguments.export_table)
    else:
        check_module(arguments.module, arguments.names, arguments.export_table)


if __name__ == "__main__":
    main()
