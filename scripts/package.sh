#!/usr/bin/env bash
# The release, into build/packages/:
#   kinema-kernels_<version>_amd64.deb          the Debian package
#   kinema-kernels-dbgsym_<version>_amd64.deb   its debug files, keyed by build-id
#   kinema_kernels-<version>-linux-x86_64.tar.gz    the relocatable Linux tree, debug files in debug/
#   kinema_kernels-<version>-windows-x64.zip        the DLL, its PDB, the reference DLL, kinema.exe,
#                                                   the host DLL and its import libraries, C headers
#   SHA256SUMS
# It builds only what the packages hold, in build/linux and build/windows (already built trees
# are reused). The version is the project version, with "+dirty" when the tree has uncommitted
# changes, so that such a build never passes for a release. Every time stamp in the packages is
# the last commit's time (SOURCE_DATE_EPOCH): two runs on one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
start=$(date +%s)

suffix=""
[ -z "$(git status --porcelain)" ] || suffix="+dirty"
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export TZ=UTC LC_ALL=C.UTF-8
umask 022

for preset in linux windows; do
  cmake --preset "$preset" -DKINEMA_VERSION_SUFFIX="$suffix" > /dev/null
done
cmake --build build/linux -j "$(nproc)" --target kinema_module kinema_host kinema_host_static kinema
cmake --build build/windows -j "$(nproc)" --target kinema_module kinema_module_reference kinema_host kinema
version="$(build/linux/bin/kinema --version | sed -n 's/^kinema //p')"
echo "package: kinema_kernels $version"

out=build/packages
work=build/package-work
rm -rf "$out" "$work"
mkdir -p "$out" "$work"
out="$PWD/$out"
work="$PWD/$work"
triplet="$(gcc -print-multiarch)"

notices() { # the licence notices every package carries
  cat <<EOF
kinema_kernels $version: a native kernel module for a game engine, its host library and tools.
Copyright: the kinema_kernels developers.

The Linux module and host library link SLEEF (the SIMD Library for Evaluating Elementary
Functions), and the Windows module kinema_kernels.dll and the host library kinema_host.dll carry
SLEEF's machine code, taken from Debian's libsleef3. SLEEF's copyright and licences, as Debian's
libsleef3 package states them (/usr/share/doc/libsleef3/copyright):

EOF
  cat /usr/share/doc/libsleef3/copyright
}

# Strips an ELF file in place and keeps its debug information as
# <debug root>/.build-id/<first two hex digits>/<rest>.debug, where gdb, perf and
# debuginfod-style tools look it up by the build-id the stripped file still carries.
split_debug() {
  local file=$1 debug_root=$2 id
  id="$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')"
  [ -n "$id" ] || { echo "package: $file has no build-id" >&2; exit 1; }
  mkdir -p "$debug_root/.build-id/${id:0:2}"
  objcopy --only-keep-debug --compress-debug-sections=zlib "$file" "$debug_root/.build-id/${id:0:2}/${id:2}.debug"
  chmod 0644 "$debug_root/.build-id/${id:0:2}/${id:2}.debug"
  strip --strip-unneeded --remove-section=.comment "$file"
  echo "$id"
}

# Every file's time stamp the commit's, every permission bit from the umask.
normalise_tree() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# ---- Linux: one install, placed as Debian places it -----------------------------------------
# In debian/<package>/, where dpkg-shlibdeps expects a package's files.
deb_root="$work/debian/kinema-kernels"
dbg_root="$work/debian/kinema-kernels-dbgsym"
DESTDIR="$deb_root" cmake --install build/linux --prefix /usr > "$work/install.log"
doc="$deb_root/usr/share/doc/kinema-kernels"
mkdir -p "$doc" "$deb_root/usr/share/man/man1"
mv "$deb_root/usr/share/doc/kinema_kernels/"* "$doc/"
rmdir "$deb_root/usr/share/doc/kinema_kernels"
strip --strip-debug --enable-deterministic-archives "$deb_root/usr/lib/$triplet/libkinema_host.a"
build_ids=()
host_library="usr/lib/$triplet/libkinema_host.so.${version%+dirty}"
for file in "usr/lib/$triplet/kinema_kernels/libkinema_kernels.so" "$host_library" usr/bin/kinema; do
  build_ids+=("$(split_debug "$deb_root/$file" "$dbg_root/usr/lib/debug")")
done
chmod 0644 "$deb_root/usr/lib/$triplet/kinema_kernels/libkinema_kernels.so" "$deb_root/$host_library"

help2man --no-info --no-discard-stderr --name="work with a kinema_kernels module file" \
  --version-string="$version" "$deb_root/usr/bin/kinema" > "$work/kinema.1"
gzip -9n < "$work/kinema.1" > "$deb_root/usr/share/man/man1/kinema.1.gz"
notices > "$doc/copyright"
gzip -9n < CHANGELOG.md > "$doc/CHANGELOG.md.gz"
changelog_date="$(date -R -d "@$SOURCE_DATE_EPOCH")"
maintainer="kinema_kernels developers <$(git log -1 --format=%ae)>"
printf 'kinema-kernels (%s) unstable; urgency=medium\n\n  * Release %s; what changed is in CHANGELOG.md.gz.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$changelog_date" | gzip -9n > "$doc/changelog.gz"

# Depends from the libraries the binaries load, as dpkg-shlibdeps finds them (in a package root:
# a folder holding DEBIAN/).
mkdir -p "$deb_root/DEBIAN"
printf 'Source: kinema-kernels\n\nPackage: kinema-kernels\nArchitecture: amd64\n' > "$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O "debian/kinema-kernels/usr/lib/$triplet/kinema_kernels/libkinema_kernels.so" \
  "debian/kinema-kernels/$host_library" debian/kinema-kernels/usr/bin/kinema | sed -n 's/^shlibs:Depends=//p')"

# The module is linked without the C library on purpose: it calls none of its functions (the DLL
# built from the same objects imports nothing), so nothing binds it to one C library.
mkdir -p "$deb_root/usr/share/lintian/overrides"
cat > "$deb_root/usr/share/lintian/overrides/kinema-kernels" <<EOF
# The module calls no C library function (its Windows build imports nothing at all).
kinema-kernels: library-not-linked-against-libc [usr/lib/$triplet/kinema_kernels/libkinema_kernels.so]
EOF

mkdir -p "$deb_root/DEBIAN"
cat > "$deb_root/DEBIAN/control" <<EOF
Package: kinema-kernels
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb_root" | cut -f1)
Depends: $depends
Section: libs
Priority: optional
Description: bit-exact compute kernels for a game engine, host library and tool
 The kinema_kernels module: 72 compute kernels (value animation along baked
 curves, Bezier paths, transform blending, small geometry questions) whose
 results are defined to the bit, exported under 32-hex-digit hashes.
 .
 This package holds the Linux module, the host library that loads, checks
 and starts it and calls its kernels from C and C++, its headers, pkg-config
 and CMake files, the kinema command-line tool and the kernels' reference page.
EOF
echo "libkinema_host 1 kinema-kernels (>= ${version%+dirty})" > "$deb_root/DEBIAN/shlibs"
echo "activate-noawait ldconfig" > "$deb_root/DEBIAN/triggers"
(cd "$deb_root" && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums)
chmod 0644 "$deb_root/DEBIAN/"*
normalise_tree "$deb_root"
dpkg-deb --root-owner-group -Zxz --build "$deb_root" "$out/kinema-kernels_${version}_amd64.deb" > /dev/null

mkdir -p "$dbg_root/usr/share/doc" "$dbg_root/DEBIAN"
ln -s kinema-kernels "$dbg_root/usr/share/doc/kinema-kernels-dbgsym"
cat > "$dbg_root/DEBIAN/control" <<EOF
Package: kinema-kernels-dbgsym
Source: kinema-kernels
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$dbg_root" | cut -f1)
Depends: kinema-kernels (= $version)
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: ${build_ids[*]}
Description: debug symbols for kinema-kernels
EOF
(cd "$dbg_root" && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums)
chmod 0644 "$dbg_root/DEBIAN/"*
normalise_tree "$dbg_root"
dpkg-deb --root-owner-group -Zxz --build "$dbg_root" "$out/kinema-kernels-dbgsym_${version}_amd64.deb" > /dev/null

# The relocatable tree: the same files under one folder, the debug files in debug/.
tree_name="kinema_kernels-$version-linux-x86_64"
tree="$work/$tree_name"
mkdir -p "$tree"
cp -a "$deb_root/usr/." "$tree/"
cp -a "$dbg_root/usr/lib/debug" "$tree/debug"
rm -rf "$tree/share/doc/kinema-kernels/changelog.gz" "$tree/share/lintian"
mv "$tree/share/doc/kinema-kernels" "$tree/share/doc/kinema_kernels"
normalise_tree "$tree"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$work" -cf - "$tree_name" | gzip -9n > "$out/$tree_name.tar.gz"

# ---- Windows --------------------------------------------------------------------------------
zip_name="kinema_kernels-$version-windows-x64"
win="$work/$zip_name"
mkdir -p "$win/bin" "$win/lib" "$win/include/kinema" "$win/doc"
cp build/windows/bin/kinema_kernels.dll build/windows/bin/kinema_kernels.pdb \
   build/windows/bin/kinema_kernels_reference.dll build/windows/bin/kinema.exe \
   build/windows/bin/kinema_host.dll "$win/bin/"
cp build/windows/host/kinema_host.lib build/windows/host/libkinema_host.dll.a "$win/lib/"
cp include/kinema/kernels.h include/kinema/kernel_calls.h include/kinema/kernel_batches.h include/kinema/host.h \
   "$win/include/kinema/"
cp docs/kernels.md CHANGELOG.md "$win/doc/"
notices > "$win/doc/NOTICES.txt"
normalise_tree "$win"
(cd "$work" && find "$zip_name" | sort | zip -X -q -9 "$out/$zip_name.zip" -@)

(cd "$out" && sha256sum -- *.deb *.tar.gz *.zip > SHA256SUMS)
echo "package: $(cd "$out" && ls | tr '\n' ' ')in build/packages ($(( $(date +%s) - start )) s)"
