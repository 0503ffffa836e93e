#!/usr/bin/env bash
# Makes the release a second time, from a fresh clone of this commit in another folder (and so at
# another time), and requires every file to have the same bytes as build/packages/: each .deb,
# tarball, zip and SHA256SUMS. The clone shares nothing with this tree but the commit: its own
# build trees, no compiler cache; the same compilers. Only what the release holds is built there
# (scripts/package.sh builds the packaged targets alone). Run after scripts/package.sh, on a tree
# without uncommitted changes: a release is made from a commit.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
[ -z "$(git status --porcelain)" ] ||
  { echo "reproducible: the tree has uncommitted changes; a release is made from a commit: commit, then run again" >&2; exit 1; }
[ -f build/packages/SHA256SUMS ] || { echo "reproducible: no release in build/packages: run scripts/package.sh first" >&2; exit 1; }

other="$(mktemp -d /tmp/kinema-reproduce.XXXXXX)"
trap 'rm -rf "$other"' EXIT
git clone --quiet --no-hardlinks --no-checkout "$PWD" "$other/kinema_kernels"
git -C "$other/kinema_kernels" checkout --quiet --detach "$(git rev-parse HEAD)"
# Every object is compiled again in the clone's folder. Where this tree's builds go through a
# compiler cache (a launcher in their CMake cache), so does the clone's, with an empty cache of its
# own: a cache with a base folder hands the compiler paths relative to it, which then reach the
# debug information, so the clone's base folder is the clone when this tree has one.
launcher="$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' build/linux/CMakeCache.txt)"
if [ -n "$launcher" ]; then
  clone_env=(CMAKE_C_COMPILER_LAUNCHER="$launcher" CMAKE_CXX_COMPILER_LAUNCHER="$launcher" CCACHE_DIR="$other/cache")
  [ -z "${CCACHE_BASEDIR:-}" ] || clone_env+=(CCACHE_BASEDIR="$other")
else
  clone_env=(-u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER CCACHE_DISABLE=1)
fi
(cd "$other/kinema_kernels" && env "${clone_env[@]}" scripts/package.sh) > "$other/package.log" 2>&1 ||
  { cat "$other/package.log"; exit 1; }
grep '^package: .* built (' "$other/package.log" | sed 's/^package:/reproducible: second release:/'

again="$other/kinema_kernels/build/packages"
if ! diff <(cd build/packages && ls) <(cd "$again" && ls) > "$other/names.diff"; then
  cat "$other/names.diff"
  echo "reproducible: the second release holds other files" >&2
  exit 1
fi
rm -rf build/reproducible-differences
failed=0
for file in build/packages/*; do
  name="$(basename "$file")"
  if cmp -s "$file" "$again/$name"; then
    echo "reproducible: $name ($(sha256sum < "$file" | cut -c1-16))"
  else
    mkdir -p build/reproducible-differences
    cp "$again/$name" build/reproducible-differences/
    echo "reproducible: $name differs between two releases made in different folders" \
         "(the second one kept in build/reproducible-differences/)" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "reproducible: all $(ls build/packages | wc -l) release files reproduce to the byte from a clone in $other" \
     "($(( $(date +%s) - start )) s, of which the second release $(sed -n 's/.*SHA256SUMS in build\/packages (\([0-9]*\) s)$/\1/p' "$other/package.log") s)"
