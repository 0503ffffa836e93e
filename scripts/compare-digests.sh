#!/usr/bin/env bash
# Runs the digest tool on every artifact (the Linux module built by gcc and by clang, natively,
# the DLL under Wine, and the reference build of each, with every fast path compiled out) and
# fails unless each one's digests equal the golden digests committed in
# tools/digest/golden_digests.txt. A fault that all artifacts share changes the digests and
# fails here too, not only a difference between them. Each artifact comes with its own digest
# tool and recording engine, built by the same compiler. Build the linux, linux-clang and
# windows presets first.
#
#   scripts/compare-digests.sh               compare
#   scripts/compare-digests.sh --regenerate  rewrite the golden file from the Linux module,
#                                            after checking that the clang module and the DLL
#                                            agree with it; only for a deliberate change of
#                                            results
set -euo pipefail
cd "$(dirname "$0")/.."
golden=tools/digest/golden_digests.txt
out=build/digests
mkdir -p "$out"

artifacts=(linux linux-reference linux-clang linux-clang-reference windows windows-reference)
run_linux() { build/linux/bin/kinema_digest; }
run_linux-clang() { build/linux-clang/bin/kinema_digest; }
run_windows() { scripts/wine-run.sh build/windows/bin/kinema_digest.exe | tr -d '\r'; }
run_linux-reference() { KINEMA_MODULE=build/linux/bin/libkinema_kernels_reference.so run_linux; }
run_linux-clang-reference() { KINEMA_MODULE=build/linux-clang/bin/libkinema_kernels_reference.so run_linux-clang; }
run_windows-reference() { KINEMA_MODULE=build/windows/bin/kinema_kernels_reference.dll run_windows; }

for preset in linux linux-clang windows; do
  if [ ! -d "build/$preset/bin" ]; then
    echo "compare-digests: build/$preset is missing: run scripts/build.sh $preset first" >&2
    exit 1
  fi
done

if [ "${1:-}" = "--regenerate" ]; then
  run_linux > "$out/linux.txt"
  for artifact in linux-clang windows; do
    "run_$artifact" > "$out/$artifact.txt"
    if ! diff -u "$out/linux.txt" "$out/$artifact.txt"; then
      echo "compare-digests: the $artifact artifact computes other bits than linux; golden file left alone" >&2
      exit 1
    fi
  done
  {
    echo "# Golden digests: one per kernel export, <hash> <name> <digest>, as kinema_digest prints them."
    echo "# Regenerate only for a deliberate change of results: scripts/compare-digests.sh --regenerate"
    cat "$out/linux.txt"
  } > "$golden"
  echo "compare-digests: wrote $golden ($(wc -l < "$out/linux.txt") kernel exports)"
  exit 0
fi

grep -v '^#' "$golden" > "$out/golden.txt"
failed=0
for artifact in "${artifacts[@]}"; do
  "run_$artifact" > "$out/$artifact.txt"
  if ! diff -u "$out/golden.txt" "$out/$artifact.txt"; then
    echo "compare-digests: the $artifact artifact's digests differ from $golden" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "compare-digests: $(wc -l < "$out/golden.txt") kernel exports, every artifact equals the golden digests"
