#!/usr/bin/env bash
# All tests: installs what is missing, builds, runs the suite natively against the Linux
# module built by gcc and by clang, builds and runs the example consumer against a staged
# install, runs the suite under Wine against the DLL and the sanitizer build's suite, runs each
# fuzz target briefly, and compares every artifact's digests with the golden digests.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/install-deps.sh

scripts/build.sh linux
ctest --preset linux
scripts/test-install.sh

scripts/build.sh linux-clang
ctest --preset linux-clang

scripts/build.sh windows
scripts/wine-init.sh
ctest --preset windows

scripts/build.sh linux-sanitize
ctest --preset linux-sanitize

# The fuzz targets, each for a short bounded time from the committed corpus (scripts/fuzz.sh
# runs them longer).
scripts/build.sh linux-fuzz
scripts/fuzz.sh 15

scripts/compare-digests.sh
echo "test: all passed in $(( $(date +%s) - start )) s"
