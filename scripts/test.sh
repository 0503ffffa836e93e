#!/usr/bin/env bash
# All tests: installs what is missing, builds, runs the suite natively against the Linux
# module built by gcc and by clang, builds and runs the example consumer against a staged
# install, runs the suite under Wine against the DLL and the sanitizer build's suite, and
# compares every artifact's digests with the golden digests.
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

scripts/compare-digests.sh
echo "test: all passed in $(( $(date +%s) - start )) s"
