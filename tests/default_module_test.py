#!/usr/bin/env python3
"""The default module (KinemaOpenModule(NULL)) found from the host library's own file: a small C
program and copies of the shared host library (the DLL on Windows) laid out as an installed tree,
a build tree or a wheel, moved, with the module missing or the variable KINEMA_MODULE set.

    default_module_test.py --probe PROBE --host LIBRARY --module MODULE --work DIR [--runner WRAPPER]
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys


def run(options, probe, library_dir, variable=None):
    env = {k: v for k, v in os.environ.items() if k != "KINEMA_MODULE"}
    env["LD_LIBRARY_PATH"] = str(library_dir)
    if variable is not None:
        env["KINEMA_MODULE"] = str(variable)
    command = ([options.runner] if options.runner else []) + [str(probe)]
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.stdout.decode(errors="replace").replace("\r", "").strip()


def place(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, target)
    return target


def main():
    parser = argparse.ArgumentParser()
    for name in ("--probe", "--host", "--module", "--work"):
        parser.add_argument(name, required=True, type=pathlib.Path)
    parser.add_argument("--runner")
    options = parser.parse_args()
    windows = options.host.suffix == ".dll"
    host_name = "kinema_host.dll" if windows else "libkinema_host.so.1"  # as the probe asks for it
    module_name = options.module.name
    shutil.rmtree(options.work, ignore_errors=True)

    def tree(name, module_places, beside_probe=True):
        """A directory holding the host library (and the probe beside it, or in bin/), and the
        module at each of module_places (relative to the library's directory), or there a file
        that is not a module when the place is given as ("not a module", path)."""
        root = options.work / name
        library_dir = root / ("lib" if not beside_probe else "")
        place(options.host, library_dir / host_name)
        probe = place(options.probe, (library_dir if beside_probe else root / "bin") / options.probe.name)
        probe.chmod(0o755)
        for where in module_places:
            if isinstance(where, tuple):
                (library_dir / where[1]).parent.mkdir(parents=True, exist_ok=True)
                (library_dir / where[1]).write_text("not a module\n")
            else:
                place(options.module, library_dir / where)
        return root, library_dir, probe

    problems = []

    def expect(label, output, *texts):
        for text in texts:
            if text not in output:
                problems.append(f"{label}: the probe printed {output!r}, which lacks {text!r}")

    installed = [f"kinema_kernels/{module_name}"] if not windows else [module_name]
    root, library_dir, probe = tree("installed", installed, beside_probe=windows)
    expect("installed", run(options, probe, library_dir), "opened: 25")
    moved = root.rename(options.work / "moved elsewhere")
    library_dir, probe = moved / library_dir.relative_to(root), moved / probe.relative_to(root)
    expect("the same tree moved", run(options, probe, library_dir), "opened: 25")
    missing = options.work / "no-such-module"
    expect("KINEMA_MODULE before the module beside", run(options, probe, library_dir, missing),
           "refused 2", str(missing))

    if not windows:
        root, library_dir, probe = tree("build tree or wheel", [module_name])
        expect("beside the library", run(options, probe, library_dir), "opened: 25")
        root, library_dir, probe = tree("both", [("not a module", f"kinema_kernels/{module_name}"), module_name])
        expect("the installed place first", run(options, probe, library_dir),
               "refused 2", str(library_dir / "kinema_kernels" / module_name))

    root, library_dir, probe = tree("neither", [])
    places = [library_dir / module_name] if windows else \
        [library_dir / "kinema_kernels" / module_name, library_dir / module_name]
    output = run(options, probe, library_dir)
    expect("neither", output, "refused 2", "KINEMA_MODULE", "beside the host library")
    for path in places:
        expect("neither", output.replace("\\", "/").replace("//", "/"), str(path).replace("\\", "/")
               if not windows else path.name)

    for problem in problems:
        print(problem)
    print(f"default module: {'ok' if not problems else f'{len(problems)} problems'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
