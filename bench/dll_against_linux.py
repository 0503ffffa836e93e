#!/usr/bin/python3
"""The DLL against the Linux module, from the JSON files of interleaved benchmark runs.

usage: dll_against_linux.py FOLDER [cpu|wall]

FOLDER holds linux-N.json (kinema_bench) and windows-N.json (kinema_bench.exe under Wine), as
scripts/bench-dll.sh writes them. Every repetition of every run counts: each line is the
median time per call (thread CPU time, or wall time) of the export through the DLL and
through the Linux module, their
difference, and the allowance: 1 ns, or 5 % of the Linux figure when that exceeds 20 ns. The
fastest repetitions follow, since interference from other work only ever adds time. Lines
timed in a baseline module as well (--baseline_module) show its difference beside.
"""

import glob
import json
import os
import statistics
import sys


def load(folder, platform, field):
    """Time per call (ns) of every repetition, by benchmark name."""
    times = {}
    for path in sorted(glob.glob(os.path.join(folder, f"{platform}-*.json"))):
        with open(path) as file:
            for run in json.load(file)["benchmarks"]:
                if run.get("run_type") != "iteration" or run.get("error_occurred"):
                    continue
                if run["time_unit"] != "ns":
                    sys.exit(f"dll_against_linux: {run['name']} is timed in {run['time_unit']}, not ns")
                times.setdefault(run["name"], []).append(run[field])
    return times


def label(name):
    """The kernel (and variant, and point count) of an export's benchmark name."""
    parts = name.split("/")
    return "/".join(part for part in parts if part not in ("export", "baseline_export"))


def order(name):
    """Per-call lines first, then per point; by kernel, variant and point count."""
    last = name.split("/")[-1]
    points = int(last) if last.isdigit() else 0
    return (points > 0, label(name).rsplit("/", 1)[0] if points else label(name), points)


def allowance(linux_ns):
    return 0.05 * linux_ns if linux_ns > 20.0 else 1.0


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["cpu"], ["wall"]):
        sys.exit(__doc__)
    folder, clock = sys.argv[1], (sys.argv[2:] or ["wall"])[0]
    field = {"cpu": "cpu_time", "wall": "real_time"}[clock]
    dll, linux = load(folder, "windows", field), load(folder, "linux", field)
    names = [name for name in dll if name.split("/")[-1] == "export" or "/export/" in name]
    names = sorted((name for name in names if name in linux), key=order)
    if not names:
        sys.exit(f"dll_against_linux: no export was timed on both platforms in {folder}")
    repetitions = min(len(dll[name]) for name in names)
    print(f"The DLL under Wine against the Linux module: {clock} time per call (ns), medians of "
          f"{repetitions} interleaved repetitions or more;")
    print("allowed: DLL <= Linux + 1 ns, or + 5 % over 20 ns; then the fastest repetitions.")
    with_baseline = any(name.replace("/export", "/baseline_export", 1) in dll for name in names)
    header = f"{'kernel':<44} {'DLL':>9} {'Linux':>9} {'DLL-Linux':>10} {'allowed':>8}  {'':<7}" \
             f" {'fastest':>8} {'':>8} {'':>9}"
    if with_baseline:
        header += f"   {'baseline:':<9} {'DLL':>9} {'Linux':>9} {'DLL-Linux':>10}"
    print(header)
    met = 0
    for name in names:
        d, li = statistics.median(dll[name]), statistics.median(linux[name])
        fd, fl = min(dll[name]), min(linux[name])
        verdict = "met" if d - li <= allowance(li) else "NOT MET"
        met += verdict == "met"
        line = (f"{label(name):<44} {d:9.2f} {li:9.2f} {d - li:+10.2f} {allowance(li):+8.2f}  {verdict:<7}"
                f" {fd:8.2f} {fl:8.2f} {fd - fl:+9.2f}")
        baseline = name.replace("/export", "/baseline_export", 1)
        if with_baseline and baseline in dll and baseline in linux:
            bd, bl = statistics.median(dll[baseline]), statistics.median(linux[baseline])
            line += f"   {'':<9} {bd:9.2f} {bl:9.2f} {bd - bl:+10.2f}"
        print(line)
    print(f"{met} of {len(names)} lines within the allowance")


if __name__ == "__main__":
    main()
