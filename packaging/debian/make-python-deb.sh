#!/usr/bin/env bash
# Makes python3-kinema_<version>_all.deb, the Python package over the system's host library:
#
#   packaging/debian/make-python-deb.sh WORK OUT
#
# The package is built from python/ as a pure wheel (py3-none-any: no library inside) and laid
# out where Debian's python3 finds it, /usr/lib/python3/dist-packages/, with its metadata
# (dist-info) but without the RECORD an installer keeps for itself (dpkg owns these files) and the
# licence (in the copyright file, as Debian has it). The byte-compiled files are made after
# installing and removed before removing, as Debian's dh_python3 arranges, so that apt-get purge
# leaves no __pycache__ behind. The environment is make-debs.sh's (KINEMA_VERSION, KINEMA_EMAIL,
# KINEMA_DOC, SOURCE_DATE_EPOCH).
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
source="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(realpath -m "$1")" out="$(realpath -m "$2")"
version="$KINEMA_VERSION"
package=python3-kinema
root="$work/debian/$package"

rm -rf "$work"
mkdir -p "$work/debian" "$work/stage/kinema" "$work/wheel" "$out"
cp "$source/packaging/debian/control" "$work/debian/control"
zcat "$KINEMA_DOC/changelog.gz" > "$work/debian/changelog"

# The pure wheel, from the package's sources and its version.
stage="$work/stage"
install -m 0644 "$source"/python/pyproject.toml "$source"/python/setup.py "$source"/python/README.md "$source"/LICENSE "$stage/"
install -m 0644 "$source"/python/kinema/*.py "$source"/python/kinema/*.pyi "$source"/python/kinema/py.typed "$stage/kinema/"
printf '# Written by packaging/debian/make-python-deb.sh.\nVERSION = "%s"\n' "$version" > "$stage/kinema/_version.py"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$stage" && env -u KINEMA_WHEEL_PLATFORM PYTHONHASHSEED=0 /usr/bin/python3 -m build --no-isolation --wheel \
   --outdir "$work/wheel" . > "$work/wheel.log" 2>&1) || { cat "$work/wheel.log"; exit 1; }
wheel="$(ls "$work"/wheel/kinema-*-py3-none-any.whl)"

site="$root/usr/lib/python3/dist-packages"
mkdir -p "$site" "$root/usr/share/doc/$package" "$root/DEBIAN"
(cd "$site" && unzip -q "$wheel")
# The licence is in the package's copyright file, where Debian keeps it.
rm "$site"/kinema-*.dist-info/RECORD "$site"/kinema-*.dist-info/LICENSE
chmod -R u=rwX,go=rX "$root"
bundled="$(find "$site" -name '*.so*' -o -name '*.dll')"
[ -z "$bundled" ] || { echo "make-python-deb: the package bundles a library: $bundled" >&2; exit 1; }
cp "$KINEMA_DOC/copyright" "$KINEMA_DOC/changelog.gz" "$root/usr/share/doc/$package/"

cat > "$root/DEBIAN/postinst" <<EOF
#!/bin/sh
set -e
if [ "\$1" = configure ] && command -v py3compile > /dev/null 2>&1; then
	py3compile -p $package
fi
EOF
cat > "$root/DEBIAN/prerm" <<EOF
#!/bin/sh
set -e
if command -v py3clean > /dev/null 2>&1; then
	py3clean -p $package
else
	dpkg -L $package | sed -En -e '/^(.*)\/(.+)\.py\$/s,,rm "\1/__pycache__/\2".*,e'
	find /usr/lib/python3/dist-packages/kinema -type d -name __pycache__ -empty -delete
fi
EOF

dpkg-gencontrol -p"$package" -P"$root" -f"$work/debian/files" -Vkinema:Email="$KINEMA_EMAIL" -Vmisc:Depends= \
  -c"$work/debian/control" -l"$work/debian/changelog"
(cd "$root" && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
chmod 0755 "$root/DEBIAN/postinst" "$root/DEBIAN/prerm"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_all.deb" > /dev/null
