#!/usr/bin/env bash
# The Python package's tests (python/tests, pytest and hypothesis under Debian's python3):
#   1. from the source tree, on the Linux build's host library and module;
#   2. as a user receives it: the wheels built (scripts/build-wheels.sh), the x86-64 one
#      installed into a fresh virtual environment and the same tests run against the installed
#      package, on the host library and module it bundles (no variable points into the tree);
#   3. the arm64 and Windows wheels checked: their files, their tags, and that the Windows
#      wheel's loader asks for kinema_host.dll beside itself.
# Needs build/linux (scripts/build.sh linux); builds what the other wheels need.
set -euo pipefail
cd "$(dirname "$0")/.."
python3=/usr/bin/python3
root="$PWD"
"$python3" tools/interface/generate_python.py --check

echo "python: the tests from the source tree"
PYTHONPATH="$root/python" KINEMA_HOST_LIBRARY="$root/build/linux/bin/libkinema_host.so.1" \
  KINEMA_MODULE="$root/build/linux/bin/libkinema_kernels.so" \
  "$python3" -m pytest -q -p no:cacheprovider "$root/python/tests"

scripts/build-wheels.sh > build/wheels.log 2>&1 || { cat build/wheels.log; exit 1; }
wheel_of() { ls build/packages/kinema-*-py3-none-$1.whl; }  # $1 unquoted: a glob
linux_wheel="$(wheel_of 'manylinux_2_*_x86_64')"
arm_wheel="$(wheel_of 'manylinux_2_*_aarch64')"
windows_wheel="$(wheel_of win_amd64)"

echo "python: $(basename "$linux_wheel") in a fresh virtual environment"
venv="$(mktemp -d)"
trap 'rm -rf "$venv"' EXIT
"$python3" -m venv --system-site-packages "$venv/env"  # numpy, pytest, hypothesis, dask from Debian
"$venv/env/bin/pip" install --no-index --quiet "$linux_wheel"
(
  cd "$venv"
  unset PYTHONPATH KINEMA_HOST_LIBRARY KINEMA_MODULE
  installed="$("$venv/env/bin/python" -c 'import kinema, os; print(os.path.dirname(kinema.__file__))')"
  case "$installed" in "$venv"/env/*) ;; *) echo "python: kinema imported from $installed, not the venv" >&2; exit 1 ;; esac
  "$venv/env/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests"
)

echo "python: the arm64 and Windows wheels"
"$python3" - "$arm_wheel" "$windows_wheel" <<'PY'
import os
import subprocess
import sys
import tempfile
import zipfile

arm, windows = sys.argv[1:3]
expected = {
    arm: {"kinema/libkinema_host.so.1": "AArch64", "kinema/libkinema_kernels.so": "AArch64", "kinema/libsleef.so.3": "AArch64"},
    windows: {"kinema/kinema_host.dll": "x86-64", "kinema/kinema_kernels.dll": "x86-64"},
}
for wheel, files in expected.items():
    with zipfile.ZipFile(wheel) as z:
        names = set(z.namelist())
        for name, machine in files.items():
            assert name in names, "%s lacks %s" % (wheel, name)
            data = z.read(name)
            if name.endswith(".dll"):
                pe = int.from_bytes(data[0x3C:0x40], "little")
                assert data[pe:pe + 4] == b"PE\0\0" and data[pe + 4:pe + 6] == b"\x64\x86", name  # AMD64
            else:
                assert data[:4] == b"\x7fELF" and int.from_bytes(data[18:20], "little") == 183, name  # AArch64
        for needed in ("kinema/__init__.py", "kinema/_catalog.py", "kinema/__init__.pyi", "kinema/py.typed",
                       "kinema/NOTICES.txt"):
            assert needed in names, "%s lacks %s" % (wheel, needed)
        tag = [l for l in z.read([n for n in names if n.endswith(".dist-info/WHEEL")][0]).decode().splitlines()
               if l.startswith("Tag:")]
        assert tag == ["Tag: " + os.path.basename(wheel)[:-4].split("-", 2)[2]], tag

# The Windows wheel's loader, run from its own files as Windows would: it asks for the bundled
# kinema_host.dll, and the module file the host library looks for beside it is kinema_kernels.dll.
with tempfile.TemporaryDirectory() as unpacked:
    zipfile.ZipFile(windows).extractall(unpacked)
    probe = ("import sys; sys.platform = 'win32'; sys.path.insert(0, %r)\n"
             "import os, kinema._library as l\n"
             "c = l._candidates()\n"
             "assert l.HOST_FILE == 'kinema_host.dll' and l.MODULE_FILE == 'kinema_kernels.dll', (l.HOST_FILE, l.MODULE_FILE)\n"
             "assert c[0][0] == os.path.join(l.PACKAGE_DIR, 'kinema_host.dll') and os.path.exists(c[0][0]), c\n"
             "assert os.path.exists(os.path.join(l.PACKAGE_DIR, l.MODULE_FILE))\n"
             "print('windows loader:', os.path.basename(c[0][0]), 'then', c[1][0])\n" % unpacked)
    env = {k: v for k, v in os.environ.items() if k not in ("KINEMA_HOST_LIBRARY", "PYTHONPATH")}
    subprocess.run([sys.executable, "-c", probe], check=True, env=env)
print("python: wheels checked:", ", ".join(os.path.basename(w) for w in (arm, windows)))
PY
