#!/usr/bin/env bash
# Checks the release that scripts/package.sh wrote into build/packages/, as a distribution and a
# user receive it:
#   - SHA256SUMS: every file listed and matching (or, for a +dirty build, no SHA256SUMS at all);
#   - lintian on every Debian package: no error and no warning, overrides only with a reason;
#   - what each file holds (tests/release/packages_test.py): each package's own files, exact
#     relations, binaries of its architecture, stripped, debug files under their build-ids,
#     machine-readable copyright files, the tarballs equal to the packaged files;
#   - the amd64 set and python3-kinema installed on this machine with apt-get (the library's arm64
#     packages beside them, through multiarch): kinema checks the installed module, the example
#     consumer builds through CMake and through pkg-config from the installed files alone and runs,
#     the Python package calls the module through the system's library; apt-get purge then leaves
#     no file of the set behind;
#   - the arm64 packages and tarball unpacked: the example consumer cross-built against each tree
#     and run under qemu-aarch64, and kinema check --nan-canonical on the packaged module;
#   - the x86-64 tarball: the example built against it where it is unpacked (it is relocatable);
#   - every tarball's stripped module and its debug files, and the zip's DLL and PDB: an address
#     inside three kernels' bodies resolves to the kernel's name (tests/release/symbols_test.py);
#   - the zip's DLL: it keeps the module's contract, carries the version resource, and passes
#     kinema check under Wine with the zip's kinema.exe;
#   - the zip's host DLL: the example consumer built with the C header and kinema_host.lib alone,
#     run under Wine against the zip's DLL.
# Installing needs root (it is what CI runs as); the set must not be installed already.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/require.sh
require lintian=lintian apt-get=apt qemu-aarch64=qemu-user aarch64-linux-gnu-gcc=gcc-aarch64-linux-gnu \
  pkg-config=pkgconf unzip=unzip wine=wine x86_64-w64-mingw32-gcc=gcc-mingw-w64-x86-64-posix \
  llvm-pdbutil-14=llvm-14 /usr/bin/python3=python3 /usr/lib/python3/dist-packages/debian/copyright.py=python3-debian
start=$(date +%s)
packages="$PWD/build/packages"
work="$PWD/build/package-test"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "test-packages: $*" >&2; exit 1; }

deb="$(ls "$packages"/kinema-kernels_*_amd64.deb)"
version="$(dpkg-deb -f "$deb" Version)"
if [ "${version%+dirty}" != "$version" ]; then
  [ ! -e "$packages/SHA256SUMS" ] || fail "SHA256SUMS was written for a +dirty build"
  echo "test-packages: $version: a build of uncommitted changes, with no SHA256SUMS, as it must be"
else
  (cd "$packages" && sha256sum --quiet -c SHA256SUMS)
  unlisted="$(comm -23 <(cd "$packages" && ls | grep -vx SHA256SUMS) <(awk '{print $2}' "$packages/SHA256SUMS" | sort))"
  [ -z "$unlisted" ] || fail "SHA256SUMS does not list $unlisted"
  echo "test-packages: SHA256SUMS lists and matches all $(wc -l < "$packages/SHA256SUMS") files"
fi

# lintian: no error, no warning; what it overrides is shown with the reason the package gives.
lintian --tag-display-limit 0 --show-overrides "$packages"/*.deb > "$work/lintian.txt" 2>&1 || true
if grep -Eq '^[EW]:' "$work/lintian.txt"; then
  grep -E '^[EW]:' "$work/lintian.txt"
  fail "lintian reports errors or warnings (build/package-test/lintian.txt)"
fi
echo "test-packages: lintian: no error or warning on $(ls "$packages"/*.deb | wc -l) packages," \
     "$(grep -c '^O:' "$work/lintian.txt" || true) overridden with a reason (build/package-test/lintian.txt)"

/usr/bin/python3 tests/release/packages_test.py "$packages"

# ---- installed on this machine ----------------------------------------------------------------
# The set's own paths: every file and folder of the packages whose path names kinema (not the
# folders they share with the system, such as /usr/lib), each looked for with what lies inside it,
# so that a file made at run time in the set's folders counts too.
debs=("$packages"/*_amd64.deb "$packages"/*_all.deb "$packages"/{kinema-kernels,libkinema-host1,libkinema-host-dev}_*_arm64.deb)
installed=()
for file in "${debs[@]}"; do
  installed+=("$(dpkg-deb -f "$file" Package):$(dpkg-deb -f "$file" Architecture)")
  dpkg-deb -c "$file" | awk '{print $6}' | sed 's|^\.||; s|/$||' | grep kinema >> "$work/set-paths.txt"
done
set_files() {
  sort -u "$work/set-paths.txt" | while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || find "$path" 2>/dev/null
  done | sort -u
}
before="$(set_files)"
[ -z "$before" ] || fail "files of the set are on this machine before installing it: $before"
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${installed[@]}" > "$work/purge.log" 2>&1
}
trap 'purge || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install fails on the package set"; }
for package in "${installed[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] || fail "$package is not installed"
done
# (Through a file: grep -q may stop reading early, and under pipefail a broken pipe would count.)
/sbin/ldconfig -p > "$work/ldconfig.txt"
grep -q 'libkinema_host.so.1 (libc6,x86-64)' "$work/ldconfig.txt" || fail "ldconfig does not know libkinema_host.so.1"
[ "$(/usr/bin/kinema --version)" = "kinema $version" ] || fail "the installed kinema says $(/usr/bin/kinema --version)"
/usr/bin/kinema check /usr/lib/x86_64-linux-gnu/kinema_kernels/libkinema_kernels.so > "$work/installed-check.txt" ||
  { grep -v '^pass' "$work/installed-check.txt"; fail "kinema check fails on the installed module"; }
# The example from the installed files alone: CMake and pkg-config search only the system.
cmake -S examples -B "$work/example-installed" > "$work/example-installed.log" 2>&1 &&
  cmake --build "$work/example-installed" >> "$work/example-installed.log" 2>&1 ||
  { cat "$work/example-installed.log"; fail "the example does not build against the installed package"; }
"$work/example-installed/kinema_example" > /dev/null
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Werror examples/consumer.c -o "$work/consumer-installed" \
  -DKINEMA_EXPECTED_VERSION="\"$(pkg-config --modversion kinema_kernels)\"" $(pkg-config --cflags --libs kinema_kernels)
"$work/consumer-installed" "$(pkg-config --variable=module kinema_kernels)" > /dev/null
# The Python package from the installed files alone: the system's python3, no variable pointing
# into the tree, the system's host library (python3-kinema bundles none).
(cd "$work" && env -u PYTHONPATH -u KINEMA_HOST_LIBRARY -u KINEMA_MODULE /usr/bin/python3 - <<'EOF'
import numpy, kinema
assert kinema.__file__ == "/usr/lib/python3/dist-packages/kinema/__init__.py", kinema.__file__
installed = "/usr/lib/x86_64-linux-gnu/kinema_kernels/libkinema_kernels.so"
# The default module is the one the host library finds beside itself, kinema-kernels' module. A
# host library that opens no default refuses a null path; the package then needs the path below.
try:
    default = kinema.Module()
except kinema.ModuleError as error:
    if "path is null" not in str(error):
        raise
    print("test-packages: this host library opens no default module; Python opens the installed one by its path")
else:
    assert default.distance_squared3(numpy.float32([1, 2, 3]), numpy.float32([4, 6, 3])) == 25
    assert installed in open("/proc/self/maps").read(), "the default module is not the installed one"
module = kinema.Module(installed)
d = module.distance_squared3(numpy.float32([[1, 2, 3], [0, 0, 0]]), numpy.float32([4, 6, 3]))
assert d.dtype == numpy.float32 and d.tolist() == [25.0, 61.0], d
maps = open("/proc/self/maps").read()
assert "/usr/lib/x86_64-linux-gnu/libkinema_host.so.1.0.0" in maps, "the system's host library is not loaded"
EOF
) || fail "the installed Python package does not call the installed module through the installed library"
[ -n "$(find /usr/lib/python3/dist-packages/kinema -name '*.pyc')" ] || fail "python3-kinema was not byte-compiled when installed"
echo "test-packages: apt-get installs ${#installed[@]} packages; kinema checks the installed module;" \
     "the example builds from the installed files by CMake and pkg-config and runs; the Python package" \
     "calls the installed module through the installed library"
purge || { cat "$work/purge.log"; fail "apt-get purge fails"; }
trap - EXIT
left="$(set_files)"
[ -z "$left" ] || fail "apt-get purge leaves $left"
/sbin/ldconfig -p > "$work/ldconfig.txt"
! grep -q libkinema_host "$work/ldconfig.txt" || fail "ldconfig still knows libkinema_host after the purge"
for package in "${installed[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "dpkg still records $package: $status"
done
echo "test-packages: apt-get purge removes every file"

# ---- arm64, unpacked, under qemu-aarch64 ------------------------------------------------------
# The example cross-built against a tree and run under the emulator (CMake sets the run path to
# the tree's library folder; the pkg-config build is given it).
arm64_example() { # prefix, name
  local prefix=$1 build="$work/example-$2"
  cmake -S examples -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-linux-arm64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" > "$build.log" 2>&1 && cmake --build "$build" >> "$build.log" 2>&1 ||
    { cat "$build.log"; fail "the example does not cross-build against $2"; }
  scripts/qemu-aarch64-run.sh "$build/kinema_example" > "$build.txt" || { cat "$build.txt"; fail "the example fails on $2"; }
  local pc
  pc="$(dirname "$(find "$prefix" -name kinema_kernels.pc)")"
  # shellcheck disable=SC2046 # the flags are words
  aarch64-linux-gnu-gcc -std=c99 -Wall -Werror examples/consumer.c -o "$build/consumer-pkgconfig" \
    -DKINEMA_EXPECTED_VERSION="\"$version\"" $(PKG_CONFIG_LIBDIR="$pc" pkg-config --cflags --libs kinema_kernels) \
    -Wl,-rpath,"$(PKG_CONFIG_LIBDIR="$pc" pkg-config --variable=libdir kinema_kernels)"
  scripts/qemu-aarch64-run.sh "$build/consumer-pkgconfig" "$(PKG_CONFIG_LIBDIR="$pc" pkg-config --variable=module kinema_kernels)" > /dev/null
}
for file in "$packages"/*_arm64.deb; do
  case "$file" in *-dbgsym_*) ;; *) dpkg -x "$file" "$work/arm64-root" ;; esac
done
arm64_example "$work/arm64-root/usr" arm64-deb
scripts/qemu-aarch64-run.sh "$work/arm64-root/usr/bin/kinema" check --nan-canonical \
  "$work/arm64-root/usr/lib/aarch64-linux-gnu/kinema_kernels/libkinema_kernels.so" > "$work/arm64-check.txt" ||
  { grep -v '^pass' "$work/arm64-check.txt"; fail "kinema check fails on the arm64 package's module"; }
mkdir -p "$work/tarball"
tar -xzf "$packages"/kinema_kernels-*-linux-aarch64.tar.gz -C "$work/tarball"
arm64_example "$(echo "$work"/tarball/kinema_kernels-*-linux-aarch64)" arm64-tarball
echo "test-packages: arm64: the example cross-built against the unpacked packages and tarball runs under" \
     "qemu-aarch64; kinema check --nan-canonical: $(tail -n 1 "$work/arm64-check.txt")"

# ---- the x86-64 tarball, the debug files, the zip ---------------------------------------------
tar -xzf "$packages"/kinema_kernels-*-linux-x86_64.tar.gz -C "$work/tarball"
scripts/test-install.sh "$work"/tarball/kinema_kernels-*-linux-x86_64 tarball
for tree in "$work"/tarball/kinema_kernels-*; do
  python3 tests/release/symbols_test.py linux "$tree"
done
mkdir -p "$work/zip"
(cd "$work/zip" && unzip -q "$packages"/kinema_kernels-*-windows-x64.zip)
windows_tree="$(echo "$work"/zip/kinema_kernels-*)"
python3 tests/release/symbols_test.py windows "$windows_tree"

dll="$windows_tree/bin/kinema_kernels.dll"
linux_kinema="$(echo "$work"/tarball/kinema_kernels-*-linux-x86_64/bin/kinema)"
# No import, no entry point, exactly the module's exports, unwind data for every one.
"$linux_kinema" info "$dll" > "$work/dll-info.txt" &&
  grep -q '^ *imports *none' "$work/dll-info.txt" && grep -q '^ *entry point *none' "$work/dll-info.txt" &&
  grep -Eq '^ *unwind *([0-9]+) of \1 exports covered' "$work/dll-info.txt" ||
  { cat "$work/dll-info.txt"; fail "the zip's DLL breaks the module's contract"; }
# The version resource: the product name and version, as UTF-16 strings, in the resource section.
python3 - "$dll" "$version" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
for key, value in (("ProductName", "kinema_kernels"), ("ProductVersion", sys.argv[2]), ("FileVersion", sys.argv[2])):
    needle = key.encode("utf-16-le")
    at = data.find(needle)
    if at < 0 or data.find(value.encode("utf-16-le"), at, at + 128) < 0:
        sys.exit(f"test-packages: the DLL's version resource lacks {key} {value}")
EOF
[ -d "${WINEPREFIX:-$HOME/.wine}" ] || scripts/wine-init.sh
scripts/wine-run.sh "$windows_tree/bin/kinema.exe" check "$dll" > "$work/dll-check.txt" ||
  { grep -v '^pass' "$work/dll-check.txt"; fail "kinema check fails on the zip's DLL"; }
echo "test-packages: the zip's DLL: $(tr -d '\r' < "$work/dll-check.txt" | tail -n 1)"

# The host DLL through its import library and the C header alone.
x86_64-w64-mingw32-gcc -std=c99 -Wall -Werror -DKINEMA_EXPECTED_VERSION="\"$version\"" \
  -I"$windows_tree/include" examples/consumer.c "$windows_tree/lib/kinema_host.lib" -o "$windows_tree/bin/consumer.exe"
# The import table goes to a file first: grep -q in a pipe may stop reading early, and under
# pipefail objdump's broken pipe would fail the check at random.
x86_64-w64-mingw32-objdump -p "$windows_tree/bin/consumer.exe" > "$work/consumer-headers.txt"
grep -q 'DLL Name: kinema_host.dll' "$work/consumer-headers.txt" || fail "the consumer does not import kinema_host.dll"
scripts/wine-run.sh "$windows_tree/bin/consumer.exe" "$dll" | tr -d '\r' > "$work/consumer.txt" ||
  { cat "$work/consumer.txt"; fail "the consumer fails against the host DLL"; }
echo "test-packages: a C program linked with kinema_host.lib runs under Wine: $(head -n 1 "$work/consumer.txt")"
echo "test-packages: all passed ($(( $(date +%s) - start )) s)"
