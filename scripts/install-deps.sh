#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need. Idempotent: it
# asks apt-get only for what is missing, and does nothing when everything is there.
set -euo pipefail

packages=(
  cmake make gcc g++ binutils python3      # native build and the SLEEF embedding step
  clang-14                                 # the second Linux compiler, held to the same bits
  libclang-rt-14-dev                       # clang 14's libFuzzer and sanitizer runtimes (linux-fuzz)
  libsleef-dev libsleef3                   # SLEEF: linked on Linux, embedded in the DLL
  g++-mingw-w64-x86-64-posix lld           # Windows cross build; lld-link links the DLL
  wine wine64                              # runs the Windows tests and tools
  googletest libbenchmark-dev              # GoogleTest sources, Google Benchmark
  pkgconf                                  # the example consumer built through pkg-config
  llvm-14                                  # llvm-dlltool (host DLL import library), llvm-pdbutil, llvm-objdump
  dpkg-dev lintian help2man zip unzip      # the release packages (scripts/package.sh) and their checks
  python3-debian                           # reads their machine-readable copyright files (tests/release)
  gcc-aarch64-linux-gnu g++-aarch64-linux-gnu  # the Linux arm64 cross build (linux-arm64 preset)
  qemu-user                                # runs its tests and tools (qemu-aarch64)
  python3-numpy python3-pytest python3-hypothesis  # the Python package and its tests
  python3-dask python3-distributed         # the farm example: a path set baked on a local cluster
  python3-build python3-setuptools python3-wheel python3-venv  # its wheels, installed in a fresh venv
  libcpp-httplib-dev nlohmann-json3-dev    # kinema serve: its HTTP server and JSON
  chromium chromium-driver python3-selenium  # kinema serve's page, tested in headless Chromium
)
# The arm64 build links the arm64 SLEEF, installed beside the amd64 one through multiarch.
# GoogleTest needs nothing per architecture: the suite builds it from the googletest sources.
foreign_packages=(libsleef-dev:arm64 libsleef3:arm64)
# dpkg-shlibdeps finds an arm64 package's dependencies in the arm64 libraries' package records:
# the C++ run-time library's (the cross compiler's own copy belongs to no arm64 package).
foreign_packages+=(libstdc++6:arm64)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
arm64_known=true
dpkg --print-foreign-architectures | grep -qx arm64 || arm64_known=false
for package in "${foreign_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $arm64_known || $sudo dpkg --add-architecture arm64
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Google Benchmark's sources, which the Windows build compiles (Debian ships the library for
# Linux only): Debian's source package, unpacked with its patches into /usr/src/benchmark,
# where the build looks for them (KINEMA_BENCHMARK_SOURCE), as the googletest package puts
# its sources in /usr/src/googletest. apt-get source needs deb-src entries: they are derived
# from the machine's own Debian entries (the same archives, suites and components).
benchmark_source=/usr/src/benchmark
if [ ! -f "$benchmark_source/CMakeLists.txt" ]; then
  echo "install-deps: unpacking Google Benchmark's Debian sources into $benchmark_source"
  derived=/etc/apt/sources.list.d/kinema-deb-src
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list | $sudo tee "$derived.list" >/dev/null
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # Each stanza that lists binary packages ("deb" among its Types), again for sources.
    awk 'function flush() {
           if (binary) { for (i = 1; i <= n; i++) print (lines[i] ~ /^Types:/ ? "Types: deb-src" : lines[i]); print "" }
           n = 0; binary = 0
         }
         /^[ \t]*$/ { flush(); next }
         { lines[++n] = $0; if ($0 ~ /^Types:/) for (f = 2; f <= NF; f++) if ($f == "deb") binary = 1 }
         END { flush() }' /etc/apt/sources.list.d/debian.sources | $sudo tee "$derived.sources" >/dev/null
  fi
  $sudo apt-get update -qq
  unpacked=$(mktemp -d)
  (cd "$unpacked" && apt-get source -qq benchmark >/dev/null)
  $sudo mkdir -p "$(dirname "$benchmark_source")"
  $sudo mv "$unpacked"/benchmark-*/ "$benchmark_source"
  rm -rf "$unpacked"
fi
