#!/usr/bin/env bash
# Runs `kinema check` on every artifact (the Linux module built by gcc and by clang, natively,
# the DLL under Wine, and the reference build of each, with every fast path compiled out) and
# fails unless each one's digests equal the golden digests committed in
# tools/digest/golden_digests.txt, NaN bits included. A fault that all artifacts share changes
# the digests and fails here too, not only a difference between them. Each artifact is checked
# by the tool built with it, by the same compiler. Each must also equal the NaN-canonical golden
# digests (tools/digest/golden_digests_nan_canonical.txt, every NaN digested as one value),
# which the Linux arm64 module and its reference build (run under qemu-aarch64) are held to:
# AArch64's NaNs carry other bits, everything else must be x86's. That file comes from the x86
# artifacts. Build the linux, linux-clang, windows and linux-arm64 presets first.
#
#   scripts/compare-digests.sh               compare
#   scripts/compare-digests.sh --regenerate  rewrite both golden files from the Linux module,
#                                            after checking that the clang module and the DLL
#                                            agree with it; only for a deliberate change of
#                                            results
# To find the first call on which two artifacts part, run each with --trace KERNEL and compare.
set -euo pipefail
cd "$(dirname "$0")/.."
golden=tools/digest/golden_digests.txt
canonical=tools/digest/golden_digests_nan_canonical.txt
out=build/digests
mkdir -p "$out"

artifacts=(linux linux-reference linux-clang linux-clang-reference windows windows-reference
           linux-arm64 linux-arm64-reference)
# check ARTIFACT ARGUMENTS...: kinema check on that artifact's module, by the tool built with it.
check() {
  local artifact="$1"
  shift
  case "$artifact" in
    linux | linux-clang) "build/$artifact/bin/kinema" check "build/$artifact/bin/libkinema_kernels.so" "$@" ;;
    linux-arm64)
      scripts/qemu-aarch64-run.sh build/linux-arm64/bin/kinema check build/linux-arm64/bin/libkinema_kernels.so "$@" ;;
    *-reference) local preset="${artifact%-reference}"
      case "$preset" in
        windows) scripts/wine-run.sh build/windows/bin/kinema.exe check build/windows/bin/kinema_kernels_reference.dll "$@" ;;
        linux-arm64) scripts/qemu-aarch64-run.sh build/linux-arm64/bin/kinema check \
                       build/linux-arm64/bin/libkinema_kernels_reference.so "$@" ;;
        *) "build/$preset/bin/kinema" check "build/$preset/bin/libkinema_kernels_reference.so" "$@" ;;
      esac ;;
    windows) scripts/wine-run.sh build/windows/bin/kinema.exe check build/windows/bin/kinema_kernels.dll "$@" ;;
  esac
}

for preset in linux linux-clang windows linux-arm64; do
  if [ ! -d "build/$preset/bin" ]; then
    echo "compare-digests: build/$preset is missing: run scripts/build.sh $preset first" >&2
    exit 1
  fi
done

if [ "${1:-}" = "--regenerate" ]; then
  for mode in exact nan-canonical; do
    options=()
    [ "$mode" = exact ] || options=(--nan-canonical)
    check linux "${options[@]}" --write-golden "$out/linux-$mode.txt" > /dev/null
    for artifact in linux-clang windows; do
      # The Windows tool writes through Wine: a path relative to the project folder works for both.
      check "$artifact" "${options[@]}" --write-golden "$out/$artifact-$mode.txt" > /dev/null
      if ! diff -u --strip-trailing-cr "$out/linux-$mode.txt" "$out/$artifact-$mode.txt"; then
        echo "compare-digests: the $artifact artifact computes other bits than linux; golden files left alone" >&2
        exit 1
      fi
    done
  done
  cp "$out/linux-exact.txt" "$golden"
  cp "$out/linux-nan-canonical.txt" "$canonical"
  echo "compare-digests: wrote $golden and $canonical ($(grep -vc '^#' "$golden") kernel exports)"
  exit 0
fi

failed=0
for artifact in "${artifacts[@]}"; do
  files=("$golden" "$canonical")
  # arm64's NaNs carry other bits: it is held to the canonical digests alone.
  [[ "$artifact" == linux-arm64* ]] && files=("$canonical")
  for file in "${files[@]}"; do
    options=(--golden "$file")
    [ "$file" = "$golden" ] || options+=(--nan-canonical)
    result="$out/$artifact-$(basename "$file" .txt).txt"
    if check "$artifact" "${options[@]}" | tr -d '\r' > "$result"; then :; else
      grep -v '^pass' "$result" || true
      echo "compare-digests: the $artifact artifact's digests differ from $file" >&2
      failed=1
      continue
    fi
    echo "compare-digests: $artifact against $(basename "$file"): $(tail -n 1 "$result")"
  done
done
[ "$failed" -eq 0 ] || exit 1
echo "compare-digests: $(grep -vc '^#' "$golden") kernel exports, every artifact equals the golden digests"
