#!/usr/bin/env bash
# Makes the Debian packages of one architecture from a built tree, as packaging/debian/control
# describes them, with a -dbgsym package beside each one that holds binaries:
#
#   packaging/debian/make-debs.sh ARCH BUILD_TREE WORK OUT
#
# ARCH is amd64 or arm64; BUILD_TREE a configured tree of that architecture with the module, the
# host library (shared and static) and kinema built; the packages go to OUT, the trees they are
# made of to WORK/debian/<package>/. scripts/package.sh calls it and sets, in the environment:
#   KINEMA_VERSION      the version, e.g. 1.0.0 or 1.0.0+dirty
#   KINEMA_EMAIL        the maintainer's address
#   KINEMA_DOC          a folder holding copyright, changelog.gz (the Debian changelog),
#                       CHANGELOG.md.gz and kinema.1.gz, the same for every architecture
#   SOURCE_DATE_EPOCH   every time stamp in the packages
#
# Every file cmake --install writes lands in exactly one package (the install components of
# cmake/install.cmake); a file in none stops the script.
set -euo pipefail
[ $# -eq 4 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
arch=$1 build="$(realpath "$2")" work="$(realpath -m "$3")" out="$(realpath -m "$4")"
here="$(cd "$(dirname "$0")" && pwd)"
case "$arch" in
  amd64) triplet=x86_64-linux-gnu binutils="" ;;
  arm64) triplet=aarch64-linux-gnu binutils=aarch64-linux-gnu- ;;
  *) echo "make-debs: no packages for the architecture '$arch'" >&2; exit 2 ;;
esac
# dpkg-shlibdeps and dpkg-gencontrol read the architecture they make packages for from here;
# dpkg-shlibdeps then looks up each library a binary needs in that architecture's multiarch
# folders and in the records of the packages installed there.
export DEB_HOST_ARCH="$arch"
version="$KINEMA_VERSION"
lib="usr/lib/$triplet"

rm -rf "$work"
mkdir -p "$work/debian" "$out"
cp "$here/control" "$work/debian/control"
zcat "$KINEMA_DOC/changelog.gz" > "$work/debian/changelog"
cd "$work"

declare -A component_of=([kinema-kernels]=module [libkinema-host1]=runtime [libkinema-host-dev]=development
                         [kinema-tools]=tools)
packages=(kinema-kernels libkinema-host1 libkinema-host-dev kinema-tools)
for package in "${packages[@]}"; do
  DESTDIR="$work/debian/$package" cmake --install "$build" --prefix /usr --component "${component_of[$package]}" \
    > "$work/install-$package.log"
done
DESTDIR="$work/everything" cmake --install "$build" --prefix /usr > "$work/install-everything.log"
unpackaged="$(comm -23 <(cd everything && find . ! -type d | sort) \
                       <(for package in "${packages[@]}"; do (cd "debian/$package" && find . ! -type d); done | sort))"
[ -z "$unpackaged" ] || { echo "make-debs: installed but in no package: $unpackaged" >&2; exit 1; }

# ---- the files Debian wants beside the installed ones ----------------------------------------
for package in "${packages[@]}"; do
  mkdir -p "debian/$package/usr/share/doc/$package" "debian/$package/DEBIAN"
  cp "$KINEMA_DOC/copyright" "$KINEMA_DOC/changelog.gz" "debian/$package/usr/share/doc/$package/"
done
mv debian/kinema-kernels/usr/share/doc/kinema_kernels/kernels.md debian/kinema-kernels/usr/share/doc/kinema-kernels/
rmdir debian/kinema-kernels/usr/share/doc/kinema_kernels
cp "$KINEMA_DOC/CHANGELOG.md.gz" debian/kinema-kernels/usr/share/doc/kinema-kernels/
mkdir -p debian/kinema-tools/usr/share/man/man1
cp "$KINEMA_DOC/kinema.1.gz" debian/kinema-tools/usr/share/man/man1/

mkdir -p debian/kinema-kernels/usr/share/lintian/overrides
cat > debian/kinema-kernels/usr/share/lintian/overrides/kinema-kernels <<"EOF"
# The module calls no C library function, by design: it runs inside an engine that supplies
# everything it needs through a resolver, and its Windows build, from the same objects, imports
# nothing at all. Its one needed library is SLEEF.
kinema-kernels: library-not-linked-against-libc [usr/lib/*/kinema_kernels/libkinema_kernels.so]
EOF

# The host library: its SONAME's package for dpkg-shlibdeps (here and in packages built against
# it), and ldconfig run after it is installed or removed.
echo "libkinema_host 1 libkinema-host1 (>= ${version%+dirty})" > debian/libkinema-host1/DEBIAN/shlibs
echo "activate-noawait ldconfig" > debian/libkinema-host1/DEBIAN/triggers

# ---- stripped binaries, their debug files in the -dbgsym packages -----------------------------
# As Debian's dh_strip does: the debug information goes to
# /usr/lib/debug/.build-id/<first two hex digits>/<rest>.debug, where gdb, perf and
# debuginfod-style tools find it by the build-id the stripped file still carries.
declare -A build_ids=()
split_debug() { # package, file inside it, strip options
  local package=$1 file=$2 id debug
  shift 2
  id="$(readelf -n "debian/$package/$file" | sed -n 's/^ *Build ID: //p')"
  [ -n "$id" ] || { echo "make-debs: $file has no build-id" >&2; exit 1; }
  debug="debian/$package-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  mkdir -p "$(dirname "$debug")"
  "${binutils}objcopy" --only-keep-debug --compress-debug-sections=zlib "debian/$package/$file" "$debug"
  chmod 0644 "$debug"
  "${binutils}strip" --remove-section=.comment --remove-section=.note "$@" "debian/$package/$file"
  build_ids[$package]+="${build_ids[$package]:+ }$id"
}
split_debug kinema-kernels "$lib/kinema_kernels/libkinema_kernels.so" --strip-unneeded
split_debug libkinema-host1 "$lib/libkinema_host.so.${version%+dirty}" --strip-unneeded
split_debug kinema-tools usr/bin/kinema
chmod 0644 "debian/kinema-kernels/$lib/kinema_kernels/libkinema_kernels.so" \
           "debian/libkinema-host1/$lib/libkinema_host.so.${version%+dirty}"
"${binutils}strip" --strip-debug --remove-section=.comment --remove-section=.note --enable-deterministic-archives \
  "debian/libkinema-host-dev/$lib/libkinema_host.a"

# ---- control files and the packages -----------------------------------------------------------
shlibdeps() { # package, its binaries: ${shlibs:Depends} into debian/<package>.substvars
  local package=$1
  shift
  dpkg-shlibdeps -T"debian/$package.substvars" "${@/#/debian/$package/}"
}
shlibdeps kinema-kernels "$lib/kinema_kernels/libkinema_kernels.so"
shlibdeps libkinema-host1 "$lib/libkinema_host.so.${version%+dirty}"
shlibdeps kinema-tools usr/bin/kinema

# Every file's time stamp the commit's, every permission from the umask; the md5sums dpkg checks
# installed files against.
finish_tree() {
  local root=$1
  (cd "$root" && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums)
  chmod 0644 "$root/DEBIAN/"*
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
build_deb() { # root, the file it becomes
  dpkg-deb --root-owner-group -Zxz --build "$1" "$out/$2" > /dev/null
}
common=(-fdebian/files -Vkinema:Email="$KINEMA_EMAIL" -Vmisc:Depends=)
for package in "${packages[@]}"; do
  substvars=()
  [ -f "debian/$package.substvars" ] && substvars=(-T"debian/$package.substvars")
  dpkg-gencontrol -p"$package" -P"debian/$package" "${common[@]}" "${substvars[@]}"
  finish_tree "debian/$package"
  build_deb "debian/$package" "${package}_${version}_$arch.deb"
done

# The -dbgsym packages, written from their package's stanza as debhelper writes them.
for package in "${!build_ids[@]}"; do
  root="debian/$package-dbgsym"
  mkdir -p "$root/usr/share/doc" "$root/DEBIAN"
  ln -s "$package" "$root/usr/share/doc/$package-dbgsym"
  multi_arch=(-UMulti-Arch)
  [ "$(dpkg-deb -f "$out/${package}_${version}_$arch.deb" Multi-Arch)" != same ] || multi_arch=(-DMulti-Arch=same)
  dpkg-gencontrol -p"$package" -P"$root" "${common[@]}" -Vshlibs:Depends= -DPackage="$package-dbgsym" \
    -DDepends="$package (= $version)" -URecommends -USuggests -UPre-Depends -UProvides -UConflicts -UBreaks \
    -UReplaces -UEnhances -UBuilt-Using -DSection=debug -DPriority=optional -DAuto-Built-Package=debug-symbols \
    -DBuild-Ids="${build_ids[$package]}" -DDescription="debug symbols for $package" "${multi_arch[@]}"
  finish_tree "$root"
  build_deb "$root" "$package-dbgsym_${version}_$arch.deb"
done
