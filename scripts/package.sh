#!/usr/bin/env bash
# The release, into build/packages/, for <arch> = amd64 and arm64:
#   kinema-kernels_<v>_<arch>.deb        the module and its reference page
#   libkinema-host1_<v>_<arch>.deb       the host library's shared object
#   libkinema-host-dev_<v>_<arch>.deb    headers, the .so link, the static library, pkg-config, CMake
#   kinema-tools_<v>_<arch>.deb          kinema and its man page
#   <each of the three with binaries>-dbgsym_<v>_<arch>.deb   their debug files, keyed by build-id
#   python3-kinema_<v>_all.deb           the Python package over the installed library and module
#   kinema_kernels-<v>-linux-x86_64.tar.gz, -linux-aarch64.tar.gz   the relocatable Linux trees,
#                                        debug files in debug/
#   kinema_kernels-<v>-windows-x64.zip   the DLL, its PDB, the reference DLL, kinema.exe, the host
#                                        DLL and its import libraries, C headers
#   kinema-<v>-py3-none-<platform>.whl   the Python package for Linux x86-64 and arm64 and Windows
#                                        x64, each with the libraries it calls (scripts/build-wheels.sh)
#   SHA256SUMS
# It builds only what the packages hold, in build/linux, build/linux-arm64 and build/windows
# (already built trees are reused). The version is the project version, with "+dirty" when the
# tree has uncommitted changes: such files never pass for a release, and SHA256SUMS is not written
# for them (the script then ends with status 1). Every time stamp in the packages is the last
# commit's (SOURCE_DATE_EPOCH): two runs on one commit, in any folders, give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source packaging/require.sh
require cmake=cmake gcc=gcc aarch64-linux-gnu-g++=g++-aarch64-linux-gnu x86_64-w64-mingw32-g++=g++-mingw-w64-x86-64-posix \
  dpkg-deb=dpkg dpkg-gencontrol=dpkg-dev dpkg-shlibdeps=dpkg-dev help2man=help2man zip=zip git=git \
  aarch64-linux-gnu-objcopy=binutils-aarch64-linux-gnu /usr/lib/aarch64-linux-gnu/libsleef.so.3=libsleef3:arm64 \
  /usr/lib/aarch64-linux-gnu/libstdc++.so.6=libstdc++6:arm64
start=$(date +%s)

suffix=""
[ -z "$(git status --porcelain)" ] || suffix="+dirty"
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export TZ=UTC LC_ALL=C.UTF-8
umask 022

declare -A targets=([linux]="kinema_module kinema_host kinema_host_static kinema"
                     [linux-arm64]="kinema_module kinema_host kinema_host_static kinema"
                     [windows]="kinema_module kinema_module_reference kinema_host kinema")
for preset in linux linux-arm64 windows; do
  built=$(date +%s)
  cmake --preset "$preset" -DKINEMA_VERSION_SUFFIX="$suffix" > /dev/null
  # shellcheck disable=SC2086 # the targets are words
  cmake --build "build/$preset" -j "$(nproc)" --target ${targets[$preset]}
  echo "package: $preset: ${targets[$preset]} built ($(( $(date +%s) - built )) s)"
done
version="$(build/linux/bin/kinema --version | sed -n 's/^kinema //p')"
echo "package: kinema_kernels $version"

out=build/packages
work=build/package-work
rm -rf "$out" "$work"
mkdir -p "$out" "$work/doc"
out="$PWD/$out"
work="$PWD/$work"
email="$(git log -1 --format=%ae)"

# ---- notices ----------------------------------------------------------------------------------
# A licence text as a DEP-5 field's continuation lines: indented by one space, "." for a blank.
dep5_text() { sed -e 's/^$/./' -e 's/^/ /' "$1"; }
# The copyright file, in Debian's machine-readable format with SPDX licence names. The Linux
# files link SLEEF (Debian's libsleef3); the Windows files carry SLEEF's machine code.
copyright() { # linked | embedded
  cat <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kinema_kernels
Upstream-Contact: kinema_kernels developers <$email>
EOF
  if [ "$1" = linked ]; then
    cat <<EOF
Comment: The module, the host library and kinema link SLEEF, the SIMD Library
 for Evaluating Elementary Functions (Debian's libsleef3), under BSL-1.0.

Files: *
Copyright: 2026 the kinema_kernels developers
License: MIT
EOF
  else
    cat <<EOF
Comment: kinema_kernels.dll, kinema_kernels_reference.dll, kinema_host.dll and
 kinema.exe carry the machine code of SLEEF, the SIMD Library for Evaluating
 Elementary Functions, as Debian's libsleef3 builds it, under BSL-1.0.

Files: *
Copyright: 2026 the kinema_kernels developers
License: MIT

Files: bin/kinema_kernels.dll bin/kinema_kernels_reference.dll bin/kinema_host.dll bin/kinema.exe
Copyright: 2026 the kinema_kernels developers
 2010-2018 Naoki Shibata (SLEEF)
 2010-2017 ARM Ltd. (SLEEF)
License: MIT and BSL-1.0
EOF
  fi
  printf '\nLicense: MIT\n'
  sed '1,/^Copyright/d' LICENSE | sed '/./,$!d' > "$work/mit.txt"
  dep5_text "$work/mit.txt"
  printf '\nLicense: BSL-1.0\n'
  dep5_text packaging/licenses/BSL-1.0.txt
  echo "Comment: SLEEF's licence. SLEEF: Copyright 2010-2018 Naoki Shibata; 2010-2017 ARM Ltd."
}

# What every Debian package's documentation holds (the same for both architectures, as
# Multi-Arch: same asks), and the man page, written from kinema --help by help2man.
doc="$work/doc"
copyright linked > "$doc/copyright"
gzip -9n < CHANGELOG.md > "$doc/CHANGELOG.md.gz"
printf 'kinema-kernels (%s) unstable; urgency=medium\n\n  * Release %s; what changed is in CHANGELOG.md.gz, in the\n    documentation of kinema-kernels.\n\n -- %s  %s\n' \
  "$version" "$version" "kinema_kernels developers <$email>" "$(date -R -d "@$SOURCE_DATE_EPOCH")" | gzip -9n > "$doc/changelog.gz"
help2man --no-info --no-discard-stderr --name="work with a kinema_kernels module file" \
  --version-string="$version" build/linux/bin/kinema > "$work/kinema.1"
gzip -9n < "$work/kinema.1" > "$doc/kinema.1.gz"

# ---- Debian packages --------------------------------------------------------------------------
export KINEMA_VERSION="$version" KINEMA_EMAIL="$email" KINEMA_DOC="$doc"
packaging/debian/make-debs.sh amd64 build/linux "$work/amd64" "$out"
packaging/debian/make-debs.sh arm64 build/linux-arm64 "$work/arm64" "$out"
packaging/debian/make-python-deb.sh "$work/python" "$out"

# Every file's time stamp the commit's.
normalise_tree() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# ---- the relocatable Linux trees: the packages' files under one folder, debug files in debug/ --
linux_tree() { # Debian architecture, machine name
  local name="kinema_kernels-$version-linux-$2" package
  local tree="$work/$name" debian="$work/$1/debian"
  mkdir -p "$tree/debug" "$tree/share/doc/kinema_kernels"
  for package in kinema-kernels libkinema-host1 libkinema-host-dev kinema-tools; do
    cp -a "$debian/$package/usr/." "$tree/"
    rm -rf "$tree/share/doc/$package"
    [ ! -d "$debian/$package-dbgsym" ] || cp -a "$debian/$package-dbgsym/usr/lib/debug/." "$tree/debug/"
  done
  rm -rf "$tree/share/lintian"
  cp docs/kernels.md CHANGELOG.md LICENSE "$doc/copyright" "$tree/share/doc/kinema_kernels/"
  normalise_tree "$tree"
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$work" -cf - "$name" | gzip -9n > "$out/$name.tar.gz"
}
linux_tree amd64 x86_64
linux_tree arm64 aarch64

# ---- Windows ----------------------------------------------------------------------------------
zip_name="kinema_kernels-$version-windows-x64"
win="$work/$zip_name"
mkdir -p "$win/bin" "$win/lib" "$win/include/kinema" "$win/doc"
cp build/windows/bin/kinema_kernels.dll build/windows/bin/kinema_kernels.pdb \
   build/windows/bin/kinema_kernels_reference.dll build/windows/bin/kinema.exe \
   build/windows/bin/kinema_host.dll "$win/bin/"
cp build/windows/host/kinema_host.lib build/windows/host/libkinema_host.dll.a "$win/lib/"
cp include/kinema/*.h "$win/include/kinema/"  # the C interface, all the DLL exports
cp docs/kernels.md CHANGELOG.md "$win/doc/"
cp LICENSE "$win/doc/LICENSE.txt"
copyright embedded > "$win/doc/NOTICES.txt"
normalise_tree "$win"
(cd "$work" && find "$zip_name" | sort | zip -X -q -9 "$out/$zip_name.zip" -@)

# ---- the wheels ---------------------------------------------------------------------------------
scripts/build-wheels.sh > "$work/wheels.log" 2>&1 || { cat "$work/wheels.log"; exit 1; }

files="$(cd "$out" && ls | tr '\n' ' ')"
if [ -n "$suffix" ]; then
  echo "package: the tree has uncommitted changes: $files are marked $version, and SHA256SUMS is not written" \
       "(a release is made from a commit)" >&2
  exit 1
fi
(cd "$out" && sha256sum -- * > SHA256SUMS)
echo "package: $files SHA256SUMS in build/packages ($(( $(date +%s) - start )) s)"
