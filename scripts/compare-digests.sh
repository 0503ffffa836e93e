#!/usr/bin/env bash
# Runs the digest tool on both artifacts, the Linux module natively and the DLL under
# Wine, and fails unless every kernel's digest is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/digests
mkdir -p "$out"
build/linux/bin/burst_digest > "$out/linux.txt"
scripts/wine-run.sh build/windows/bin/burst_digest.exe | tr -d '\r' > "$out/windows.txt"
if ! diff -u "$out/linux.txt" "$out/windows.txt"; then
  echo "compare-digests: the two artifacts compute different bits" >&2
  exit 1
fi
echo "compare-digests: $(wc -l < "$out/linux.txt") kernel exports, identical digests on both artifacts"
