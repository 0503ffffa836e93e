#!/usr/bin/env bash
# The Python package as wheels, one per platform, into build/packages/:
#   kinema-<v>-py3-none-manylinux_2_<g>_x86_64.whl    the host library, the module and SLEEF
#   kinema-<v>-py3-none-manylinux_2_<g>_aarch64.whl   the same for Linux arm64
#   kinema-<v>-py3-none-win_amd64.whl                 kinema_host.dll and kinema_kernels.dll
# Each bundles its libraries in the package directory, where the package loads the host
# library and the host library finds the module beside itself. The tag is py3-none: any
# Python 3 from 3.7 on, no extension module (the package calls the libraries through ctypes).
# The Linux tags are manylinux_2_<g>: g is the newest glibc symbol version the bundled files
# need (checked here), and they need nothing else outside the manylinux set (libstdc++,
# libgcc_s, libm, libc) but SLEEF, which the wheel carries. It brings the libraries up to date
# in build/linux, build/linux-arm64 and build/windows (scripts/build-wheels.sh linux: one).
# Built offline from Debian's python3-build and python3-setuptools; every time stamp is the
# last commit's (SOURCE_DATE_EPOCH), files go in a fixed order: one commit gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
platforms=("${@:-linux linux-arm64 windows}")
platforms=(${platforms[*]})

suffix=""
[ -z "$(git status --porcelain)" ] || suffix="+dirty"
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export TZ=UTC LC_ALL=C.UTF-8 PYTHONHASHSEED=0
umask 022
version="$(sed -n 's/^project(kinema_kernels VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)$suffix"
out="$PWD/build/packages"
work="$PWD/build/wheel-work"
mkdir -p "$out"

python3=/usr/bin/python3
"$python3" tools/interface/generate_python.py --check

# The newest GLIBC_2.x symbol version any of the files needs: x.
glibc_floor() {
  local objdump=$1; shift
  "$objdump" -T "$@" | grep -o 'GLIBC_2\.[0-9]*' | sed 's/GLIBC_2\.//' | sort -n | tail -n 1
}

# Brings what a platform's wheel bundles up to date in its build tree (configured first if
# the tree is new; an up-to-date tree builds nothing).
ensure_built() {
  local preset=$1
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" > /dev/null
  cmake --build "build/$preset" -j "$(nproc)" --target kinema_module kinema_host > "build/wheel-build-$preset.log" 2>&1 ||
    { tail -n 30 "build/wheel-build-$preset.log"; echo "build-wheels: the $preset build failed" >&2; exit 1; }
}

notices() {
  cat <<NOTICE
kinema $version: the kinema_kernels module's kernels from Python.
Copyright: the kinema_kernels developers. Licence: MIT (LICENSE, in the package's dist-info).

The module and the host library bundled in this package link SLEEF (the SIMD Library for
Evaluating Elementary Functions) or carry its machine code, taken from Debian's libsleef3; the
Linux wheels also carry SLEEF's library itself (libsleef.so.3). SLEEF's copyright and licences,
as Debian's libsleef3 package states them:

NOTICE
  cat /usr/share/doc/libsleef3/copyright
}

# One wheel: the package's sources, the given libraries under the given names, the tag.
wheel() {
  local tag=$1; shift
  local stage="$work/$tag"
  rm -rf "$stage"
  mkdir -p "$stage/kinema"
  install -m 0644 python/pyproject.toml python/setup.py python/README.md LICENSE "$stage/"
  install -m 0644 python/kinema/*.py python/kinema/*.pyi python/kinema/py.typed "$stage/kinema/"
  printf '# Written by scripts/build-wheels.sh.\nVERSION = "%s"\n' "$version" > "$stage/kinema/_version.py"
  notices > "$stage/kinema/NOTICES.txt"
  while [ $# -gt 0 ]; do
    install -m 0755 "$1" "$stage/kinema/$2"
    shift 2
  done
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$out"/kinema-*-"$tag".whl
  (cd "$stage" && KINEMA_WHEEL_PLATFORM="$tag" "$python3" -m build --no-isolation --wheel --outdir "$out" . \
     > "$work/$tag.log" 2>&1) || { tail -n 30 "$work/$tag.log"; echo "build-wheels: the $tag wheel failed" >&2; exit 1; }
  ls "$out"/kinema-*-"$tag".whl
}

# A stripped copy of an ELF file (the release keeps the debug files; a wheel does not).
stripped() {
  local strip=$1 file=$2 copy="$work/stripped/$(basename "$2")-$3"
  mkdir -p "$work/stripped"
  cp "$file" "$copy"
  "$strip" --strip-unneeded --remove-section=.comment "$copy"
  echo "$copy"
}

for platform in "${platforms[@]}"; do
  case "$platform" in
    linux|linux-arm64)
      if [ "$platform" = linux ]; then arch=x86_64 triplet=x86_64-linux-gnu tools=""; else
        arch=aarch64 triplet=aarch64-linux-gnu tools="aarch64-linux-gnu-"; fi
      bin="build/$platform/bin"
      ensure_built "$platform"
      host="$(stripped "${tools}strip" "$(readlink -f "$bin/libkinema_host.so.1")" "$arch")"
      module="$(stripped "${tools}strip" "$bin/libkinema_kernels.so" "$arch")"
      sleef="$(readlink -f "/usr/lib/$triplet/libsleef.so.3")"
      floor="$(glibc_floor "${tools}objdump" "$host" "$module" "$sleef")"
      wheel "manylinux_2_${floor}_${arch}" "$host" libkinema_host.so.1 "$module" libkinema_kernels.so \
        "$sleef" libsleef.so.3
      ;;
    windows)
      ensure_built windows
      wheel win_amd64 build/windows/bin/kinema_host.dll kinema_host.dll \
        build/windows/bin/kinema_kernels.dll kinema_kernels.dll
      ;;
    *) echo "build-wheels: no platform $platform (linux, linux-arm64, windows)" >&2; exit 1 ;;
  esac
done
