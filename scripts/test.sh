#!/usr/bin/env bash
# All tests: installs what is missing, builds, runs the suite natively against the Linux
# module built by gcc and by clang and under qemu-aarch64 against the arm64 module, builds and
# runs the example consumer against a staged install, checks a build for other engine names,
# runs the suite under Wine against the DLL and the sanitizer build's suite, runs each fuzz
# target briefly (and replays the kernel targets' corpora on arm64), checks every artifact's
# digests against the golden digests with kinema check, makes and checks the release (installed
# and purged on this machine, arm64 under qemu-aarch64), makes it again from a clone in another
# folder to the same bytes, and runs the Python package's
# tests from the tree and from its wheel installed in a fresh virtual environment.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/install-deps.sh

scripts/build.sh linux
ctest --preset linux
scripts/test-install.sh
scripts/test-engine-names.sh

scripts/build.sh linux-clang
ctest --preset linux-clang

# Linux arm64, cross-built and run under qemu-aarch64: the suite, and each kernel fuzz target's
# committed corpus replayed (the module against its reference build, every access against the
# oracle) for at most 60 s. Its digests are checked with the others below.
scripts/build.sh linux-arm64
ctest --preset linux-arm64
for target in jobs sampling polyline; do
  log=build/linux-arm64/fuzz-$target.log
  if ! scripts/qemu-aarch64-run.sh "build/linux-arm64/bin/fuzz_$target" 60 "fuzz/corpus/$target" > "$log" 2>&1; then
    cat "$log"
    echo "test: fuzz_$target finds a fault on arm64 (log: $log)" >&2
    exit 1
  fi
  echo "fuzz arm64: $target: $(tr '\n' ' ' < "$log")"
done

scripts/build.sh windows
scripts/wine-init.sh
ctest --preset windows

scripts/build.sh linux-sanitize
ctest --preset linux-sanitize

# The fuzz targets, each for a short bounded time from the committed corpus (scripts/fuzz.sh
# runs them longer).
scripts/build.sh linux-fuzz
scripts/fuzz.sh 15

# kinema check on every module and reference build, each with the tool built beside it (the
# DLLs with the Windows tool under Wine).
scripts/compare-digests.sh

# The release: made from the trees built above, checked as a distribution and a user receive it,
# and made again from a fresh clone in another folder, every file to the same bytes.
scripts/package.sh
scripts/test-packages.sh
scripts/test-reproducible.sh

# The Python package: its tests from the tree, then against its x86-64 wheel installed in a
# fresh virtual environment; the arm64 and Windows wheels checked.
scripts/test-python.sh

echo "test: all passed in $(( $(date +%s) - start )) s"
