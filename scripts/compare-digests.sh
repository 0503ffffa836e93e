#!/usr/bin/env bash
# Runs `kinema check` on every artifact (the Linux module built by gcc and by clang, natively,
# the DLL under Wine, and the reference build of each, with every fast path compiled out) and
# fails unless each one's digests equal the golden digests committed in
# tools/digest/golden_digests.txt. A fault that all artifacts share changes the digests and
# fails here too, not only a difference between them. Each artifact is checked by the tool
# built with it, by the same compiler. Build the linux, linux-clang and windows presets first.
#
#   scripts/compare-digests.sh               compare
#   scripts/compare-digests.sh --regenerate  rewrite the golden file from the Linux module,
#                                            after checking that the clang module and the DLL
#                                            agree with it; only for a deliberate change of
#                                            results
# To find the first call on which two artifacts part, run each with --trace KERNEL and compare.
set -euo pipefail
cd "$(dirname "$0")/.."
golden=tools/digest/golden_digests.txt
out=build/digests
mkdir -p "$out"

artifacts=(linux linux-reference linux-clang linux-clang-reference windows windows-reference)
# check ARTIFACT ARGUMENTS...: kinema check on that artifact's module, by the tool built with it.
check() {
  local artifact="$1"
  shift
  case "$artifact" in
    linux | linux-clang) "build/$artifact/bin/kinema" check "build/$artifact/bin/libkinema_kernels.so" "$@" ;;
    *-reference) local preset="${artifact%-reference}"
      if [ "$preset" = windows ]; then
        scripts/wine-run.sh build/windows/bin/kinema.exe check build/windows/bin/kinema_kernels_reference.dll "$@"
      else
        "build/$preset/bin/kinema" check "build/$preset/bin/libkinema_kernels_reference.so" "$@"
      fi ;;
    windows) scripts/wine-run.sh build/windows/bin/kinema.exe check build/windows/bin/kinema_kernels.dll "$@" ;;
  esac
}

for preset in linux linux-clang windows; do
  if [ ! -d "build/$preset/bin" ]; then
    echo "compare-digests: build/$preset is missing: run scripts/build.sh $preset first" >&2
    exit 1
  fi
done

if [ "${1:-}" = "--regenerate" ]; then
  check linux --write-golden "$out/linux.txt" > /dev/null
  for artifact in linux-clang windows; do
    # The Windows tool writes through Wine: a path relative to the project folder works for both.
    check "$artifact" --write-golden "$out/$artifact.txt" > /dev/null
    if ! diff -u --strip-trailing-cr "$out/linux.txt" "$out/$artifact.txt"; then
      echo "compare-digests: the $artifact artifact computes other bits than linux; golden file left alone" >&2
      exit 1
    fi
  done
  cp "$out/linux.txt" "$golden"
  echo "compare-digests: wrote $golden ($(grep -vc '^#' "$golden") kernel exports)"
  exit 0
fi

failed=0
for artifact in "${artifacts[@]}"; do
  if check "$artifact" --golden "$golden" | tr -d '\r' > "$out/$artifact.txt"; then :; else
    grep -v '^pass' "$out/$artifact.txt" || true
    echo "compare-digests: the $artifact artifact's digests differ from $golden" >&2
    failed=1
    continue
  fi
  echo "compare-digests: $artifact: $(tail -n 1 "$out/$artifact.txt")"
done
[ "$failed" -eq 0 ] || exit 1
echo "compare-digests: $(grep -vc '^#' "$golden") kernel exports, every artifact equals the golden digests"
