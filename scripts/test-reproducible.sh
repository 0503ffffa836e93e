#!/usr/bin/env bash
# Builds the two module files (and the DLL's PDB) a second time, from a copy of the tree in another folder (and so at
# another time), and requires the same bytes as build/linux and build/windows: no build path and
# no time stamp may reach a module. Only the module targets are built, to keep this short. Run
# after scripts/build.sh linux and scripts/build.sh windows.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
other="$(mktemp -d /tmp/kinema-reproduce.XXXXXX)"
trap 'rm -rf "$other"' EXIT
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$other"

failed=0
for preset in linux windows; do
  # The same version suffix as the first build: the DLL's version resource carries it.
  suffix="$(sed -n 's/^KINEMA_VERSION_SUFFIX:STRING=//p' "build/$preset/CMakeCache.txt")"
  (cd "$other" && cmake --preset "$preset" -DKINEMA_VERSION_SUFFIX="$suffix" > "$other/$preset-configure.log" &&
     cmake --build "build/$preset" -j "$(nproc)" --target kinema_module > "$other/$preset-build.log") ||
    { cat "$other/$preset-configure.log" "$other/$preset-build.log" 2>/dev/null; exit 1; }
  for file in libkinema_kernels.so kinema_kernels.dll kinema_kernels.pdb; do
    [ -f "$other/build/$preset/bin/$file" ] || continue
    if cmp "build/$preset/bin/$file" "$other/build/$preset/bin/$file"; then
      echo "reproducible: $preset $file built in $other equals build/$preset/bin/$file ($(sha256sum < "$other/build/$preset/bin/$file" | cut -c1-16))"
    else
      echo "reproducible: $preset $file differs between two builds in different folders" >&2
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] || exit 1
echo "reproducible: both module files reproduce to the byte ($(( $(date +%s) - start )) s)"
