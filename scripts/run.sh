#!/usr/bin/env bash
# The main job: installs what is missing, builds both artifacts quietly (the build log goes to
# build/run-build.log and is shown only when a build fails), loads each as the engine would
# (the Linux module natively, the DLL under Wine) and prints what the kernels compute, then
# writes the plot gallery: one HTML page of pictures drawn from the kernels' results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mkdir -p build
log=build/run-build.log
: > "$log"
for preset in linux windows; do
  echo "run: building the $preset artifacts (log in $log)"
  if ! scripts/build.sh "$preset" >> "$log" 2>&1; then
    cat "$log"
    echo "run: the $preset build failed; the log above is also in $log" >&2
    exit 1
  fi
done
scripts/wine-init.sh
echo
build/linux/bin/kinema_demo
scripts/wine-run.sh build/windows/bin/kinema_demo.exe | tr -d '\r'

mkdir -p build/gallery
build/linux/bin/kinema plot gallery --out build/gallery/index.html > /dev/null
echo "run: plot gallery written to $(pwd)/build/gallery/index.html"
