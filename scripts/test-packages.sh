#!/usr/bin/env bash
# Checks the release that scripts/package.sh wrote into build/packages/, as a user receives it:
#   - the checksums, and lintian on both Debian packages (no error);
#   - the .deb unpacked with dpkg -x into a temporary root: the tool's version, and the example
#     consumer built and run against that tree through CMake and through pkg-config;
#   - the tarball's stripped module and its debug files, and the zip's DLL and PDB: an address
#     inside three kernels' bodies resolves to the kernel's name (tests/release/symbols_test.py);
#   - the zip's DLL: it keeps the module's contract, carries the version resource, and passes
#     kinema check under Wine with the zip's kinema.exe;
#   - the zip's host DLL: the example consumer built with the C header and kinema_host.lib alone,
#     run under Wine against the zip's DLL.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
packages="$PWD/build/packages"
work="$PWD/build/package-test"
rm -rf "$work"
mkdir -p "$work"

(cd "$packages" && sha256sum --quiet -c SHA256SUMS)
deb="$(ls "$packages"/kinema-kernels_*_amd64.deb)"
version="$(dpkg-deb -f "$deb" Version)"

# lintian: errors fail; the warnings that stay are listed in the README.
lintian --tag-display-limit 0 "$deb" "$packages"/kinema-kernels-dbgsym_*_amd64.deb > "$work/lintian.txt" || true
if grep -q '^E:' "$work/lintian.txt"; then
  cat "$work/lintian.txt"
  echo "test-packages: lintian reports errors" >&2
  exit 1
fi
echo "test-packages: lintian: no errors, $(grep -c '^W:' "$work/lintian.txt" || true) warnings (build/package-test/lintian.txt)"

dpkg -x "$deb" "$work/deb-root"
tool_version="$("$work/deb-root/usr/bin/kinema" --version)"
[ "$tool_version" = "kinema $version" ] || { echo "test-packages: kinema --version says '$tool_version', the package $version" >&2; exit 1; }
scripts/test-install.sh "$work/deb-root/usr" deb

mkdir -p "$work/tarball" "$work/zip"
tar -xzf "$packages"/kinema_kernels-*-linux-x86_64.tar.gz -C "$work/tarball"
python3 tests/release/symbols_test.py linux "$work"/tarball/kinema_kernels-*
(cd "$work/zip" && unzip -q "$packages"/kinema_kernels-*-windows-x64.zip)
windows_tree="$(echo "$work"/zip/kinema_kernels-*)"
python3 tests/release/symbols_test.py windows "$windows_tree"

dll="$windows_tree/bin/kinema_kernels.dll"
# No import, no entry point, exactly the module's exports, unwind data for every one.
"$work/deb-root/usr/bin/kinema" info "$dll" > "$work/dll-info.txt" &&
  grep -q '^ *imports *none' "$work/dll-info.txt" && grep -q '^ *entry point *none' "$work/dll-info.txt" &&
  grep -Eq '^ *unwind *([0-9]+) of \1 exports covered' "$work/dll-info.txt" ||
  { cat "$work/dll-info.txt"; echo "test-packages: the zip's DLL breaks the module's contract" >&2; exit 1; }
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
  { grep -v '^pass' "$work/dll-check.txt"; echo "test-packages: kinema check fails on the zip's DLL" >&2; exit 1; }
echo "test-packages: the zip's DLL: $(tr -d '\r' < "$work/dll-check.txt" | tail -n 1)"

# The host DLL through its import library and the C header alone.
x86_64-w64-mingw32-gcc -std=c99 -Wall -Werror -DKINEMA_EXPECTED_VERSION="\"$version\"" \
  -I"$windows_tree/include" examples/consumer.c "$windows_tree/lib/kinema_host.lib" -o "$windows_tree/bin/consumer.exe"
# The import table goes to a file first: grep -q in a pipe may stop reading early, and under
# pipefail objdump's broken pipe would fail the check at random.
x86_64-w64-mingw32-objdump -p "$windows_tree/bin/consumer.exe" > "$work/consumer-headers.txt"
if grep -q 'DLL Name: kinema_host.dll' "$work/consumer-headers.txt"; then :; else
  echo "test-packages: the consumer does not import kinema_host.dll" >&2
  exit 1
fi
scripts/wine-run.sh "$windows_tree/bin/consumer.exe" "$dll" | tr -d '\r' > "$work/consumer.txt" ||
  { cat "$work/consumer.txt"; echo "test-packages: the consumer fails against the host DLL" >&2; exit 1; }
echo "test-packages: a C program linked with kinema_host.lib runs under Wine: $(head -n 1 "$work/consumer.txt")"
echo "test-packages: all passed ($(( $(date +%s) - start )) s)"
