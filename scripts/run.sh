#!/usr/bin/env bash
# The main job: installs what is missing, builds both artifacts, loads each as the engine
# would (the Linux module natively, the DLL under Wine) and prints what the kernels compute.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh linux
scripts/build.sh windows
scripts/wine-init.sh
build/linux/bin/burst_demo
scripts/wine-run.sh build/windows/bin/burst_demo.exe | tr -d '\r'
