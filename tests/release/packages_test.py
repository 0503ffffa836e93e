#!/usr/bin/python3
"""The release files hold what each must, as a distribution and a user read them:

  packages_test.py PACKAGES_DIR      (build/packages, as scripts/package.sh writes it)

- each Debian package, for amd64 and arm64, holds its own files and no other package's, its
  binaries are for its architecture and stripped, and its -dbgsym holds exactly the debug files of
  those binaries under the build-ids the control file names;
- the relations that dpkg and apt act on are exact: the development files on the same version of
  the library and the module, the tool on the module, a -dbgsym on its package; the run-time
  dependencies come from dpkg-shlibdeps;
- a Multi-Arch: same package ships the same bytes on both architectures outside the triplet
  folders, or dpkg refuses to install the two together;
- every copyright file is machine-readable (Debian's format, parsed strictly) with the MIT
  licence of LICENSE and SLEEF's BSL-1.0, and every lintian override carries its reason;
- each Linux tarball holds exactly its architecture's packaged files, and the zip the licence and
  the notices naming SLEEF's code inside the Windows binaries;
- python3-kinema, one package for both architectures, holds the Python package and no library, tied
  to this release of the library and the module; every wheel carries the MIT licence and SLEEF's.
"""

import glob
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from debian import copyright as dep5

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TRIPLETS = {"amd64": "x86_64-linux-gnu", "arm64": "aarch64-linux-gnu"}
MACHINES = {"amd64": "x86_64", "arm64": "aarch64"}
ELF_MACHINE = {"amd64": 62, "arm64": 183}  # e_machine: EM_X86_64, EM_AARCH64

# Package -> files it must hold ({lib} = usr/lib/<triplet>, {so} = the library's full version).
# Every other file must belong to no other package either (checked for all files below).
HOLDS = {
    "kinema-kernels": ["{lib}/kinema_kernels/libkinema_kernels.so", "usr/share/doc/kinema-kernels/kernels.md"],
    "libkinema-host1": ["{lib}/libkinema_host.so.1", "{lib}/libkinema_host.so.{so}"],
    "libkinema-host-dev": ["{lib}/libkinema_host.so", "{lib}/libkinema_host.a", "usr/include/kinema/host.h",
                           "usr/include/kinema/host.hpp", "usr/include/kinema/kernels.h",
                           "{lib}/pkgconfig/kinema_kernels.pc", "{lib}/cmake/kinema_kernels/kinema_kernelsConfig.cmake"],
    "kinema-tools": ["usr/bin/kinema", "usr/share/man/man1/kinema.1.gz"],
}
# Package -> relations its Depends must hold as written ({v} = the version); a bare name is a
# dependency dpkg-shlibdeps found, with whatever version its library's package asks.
DEPENDS = {
    "kinema-kernels": ["libsleef3"],
    "libkinema-host1": ["libc6", "libstdc++6", "libsleef3"],
    "libkinema-host-dev": ["libkinema-host1 (= {v})", "kinema-kernels (= {v})", "libsleef-dev"],
    "kinema-tools": ["kinema-kernels (= {v})", "libc6", "libstdc++6", "libsleef3"],
}
WITH_BINARIES = ["kinema-kernels", "libkinema-host1", "kinema-tools"]


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def fail(message):
    raise AssertionError(message)


def relations(field):
    """'a (>= 1), b' -> {'a': 'a (>= 1)', 'b': 'b'}"""
    found = {}
    for relation in filter(None, (part.strip() for part in field.split(","))):
        found[relation.split()[0]] = re.sub(r"\s+", " ", relation)
    return found


def files_of(root):
    """Relative path -> ('file', bytes) or ('link', target), for every non-directory."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                found[relative] = ("link", os.readlink(path))
            else:
                with open(path, "rb") as data:
                    found[relative] = ("file", data.read())
    return found


class Deb:
    def __init__(self, path, scratch):
        self.path = path
        self.fields = {}
        for line in run("dpkg-deb", "-f", path).splitlines():
            if line[:1] not in (" ", ""):
                key, _, value = line.partition(":")
                self.fields[key] = value.strip()
        self.root = os.path.join(scratch, os.path.basename(path))
        subprocess.run(["dpkg-deb", "-x", path, self.root], check=True)
        self.files = files_of(self.root)


def license_text(text):
    return " ".join(text.split())


def check_copyright(path, where, licensed_files):
    """A strictly parsed DEP-5 file: licensed_files -> the licence its Files paragraph gives."""
    with open(path) as data:
        parsed = dep5.Copyright(data, strict=True)
    texts = {paragraph.license.synopsis: paragraph.license.text for paragraph in parsed.all_license_paragraphs()}
    with open(os.path.join(ROOT, "LICENSE")) as data:
        mit = data.read().split("\n", 3)[3]  # after the title and the copyright line
    with open(os.path.join(ROOT, "packaging", "licenses", "BSL-1.0.txt")) as data:
        bsl = data.read()
    for name, expected in (("MIT", mit), ("BSL-1.0", bsl)):
        if license_text(texts.get(name, "")) != license_text(expected):
            fail(f"{where}: the {name} licence paragraph does not hold the licence's text")
    for file, expected in licensed_files.items():
        paragraph = parsed.find_files_paragraph(file)
        if paragraph is None or paragraph.license.synopsis != expected:
            fail(f"{where}: {file} is licensed {paragraph and paragraph.license.synopsis!r}, not {expected!r}")


def elf_machine(data):
    return int.from_bytes(data[18:20], "little") if data[:4] == b"\x7fELF" else None


def build_id(path, binutils):
    return re.search(r"Build ID: ([0-9a-f]+)", run(binutils + "readelf", "-n", path)).group(1)


def check_architecture(arch, debs, version):
    triplet = TRIPLETS[arch]
    binutils = "aarch64-linux-gnu-" if arch == "arm64" else ""
    names = {"lib": f"usr/lib/{triplet}", "so": version.split("+")[0]}
    owner = {}
    for package, deb in debs.items():
        for path in deb.files:
            if path in owner:
                fail(f"{arch}: {path} is in both {owner[path]} and {package}")
            owner[path] = package

    for package, paths in HOLDS.items():
        deb = debs[package]
        for path in paths:
            if path.format(**names) not in deb.files:
                fail(f"{package} {arch}: {path.format(**names)} is missing")
        got = relations(deb.fields.get("Depends", ""))
        for relation in DEPENDS[package]:
            relation = relation.format(v=version)
            name = relation.split()[0]
            if name not in got or (" " in relation and got[name] != relation):
                fail(f"{package} {arch}: Depends {deb.fields.get('Depends')!r} lacks {relation!r}")
        if deb.fields["Architecture"] != arch or deb.fields["Version"] != version:
            fail(f"{package} {arch}: Architecture {deb.fields['Architecture']}, Version {deb.fields['Version']}")
        for file in ("copyright", "changelog.gz"):
            if f"usr/share/doc/{package}/{file}" not in deb.files:
                fail(f"{package} {arch}: no usr/share/doc/{package}/{file}")
        check_copyright(os.path.join(deb.root, "usr/share/doc", package, "copyright"), f"{package} {arch}",
                        {path.format(**names): "MIT" for path in paths})

    for package in WITH_BINARIES:
        deb, dbgsym = debs[package], debs[package + "-dbgsym"]
        ids = set()
        for path, (kind, data) in deb.files.items():
            if kind == "file" and elf_machine(data) is not None:
                if elf_machine(data) != ELF_MACHINE[arch]:
                    fail(f"{package} {arch}: {path} is built for ELF machine {elf_machine(data)}")
                if ".debug_info" in run(binutils + "readelf", "-S", "-W", os.path.join(deb.root, path)):
                    fail(f"{package} {arch}: {path} is not stripped")
                ids.add(build_id(os.path.join(deb.root, path), binutils))
        if set(dbgsym.fields.get("Build-Ids", "").split()) != ids:
            fail(f"{package}-dbgsym {arch}: Build-Ids {dbgsym.fields.get('Build-Ids')!r}, the binaries' {sorted(ids)}")
        expected = {f"usr/lib/debug/.build-id/{i[:2]}/{i[2:]}.debug" for i in ids}
        expected.add(f"usr/share/doc/{package}-dbgsym")
        if set(dbgsym.files) != expected:
            fail(f"{package}-dbgsym {arch}: holds {sorted(dbgsym.files)}, not {sorted(expected)}")
        if dbgsym.files[f"usr/share/doc/{package}-dbgsym"] != ("link", package):
            fail(f"{package}-dbgsym {arch}: its documentation folder is not a link to {package}'s")
        if relations(dbgsym.fields["Depends"]) != {package: f"{package} (= {version})"}:
            fail(f"{package}-dbgsym {arch}: Depends {dbgsym.fields['Depends']!r}")
        # Co-installable for every architecture where its package is; nothing else applies to it.
        if dbgsym.fields.get("Multi-Arch") != ("same" if deb.fields.get("Multi-Arch") == "same" else None):
            fail(f"{package}-dbgsym {arch}: Multi-Arch {dbgsym.fields.get('Multi-Arch')}, {package}'s is "
                 f"{deb.fields.get('Multi-Arch')}")
        for path in expected - {f"usr/share/doc/{package}-dbgsym"}:
            if b".debug_info" not in dbgsym.files[path][1] and b".zdebug_info" not in dbgsym.files[path][1]:
                fail(f"{package}-dbgsym {arch}: {path} holds no debug information")

    for package, deb in debs.items():
        for path in deb.files:
            if path.startswith("usr/share/lintian/overrides/"):
                with open(os.path.join(deb.root, path)) as data:
                    lines = data.read().splitlines()
                for number, line in enumerate(lines):
                    if line and not line.startswith("#") and not (number and lines[number - 1].startswith("#")):
                        fail(f"{package} {arch}: the lintian override {line!r} carries no reason")


def check_tarball(arch, debs, version, packages):
    """The tree holds the packages' files (their Debian folders aside) and their debug files."""
    name = f"kinema_kernels-{version}-linux-{MACHINES[arch]}"
    expected = {}
    for package, deb in debs.items():
        for path, content in deb.files.items():
            if path.startswith("usr/lib/debug/"):
                expected["debug/" + path[len("usr/lib/debug/"):]] = content
            elif not path.startswith(("usr/share/doc/", "usr/share/lintian/")):
                expected[path[len("usr/"):]] = content
    for file, source in (("kernels.md", "docs/kernels.md"), ("CHANGELOG.md", "CHANGELOG.md"), ("LICENSE", "LICENSE")):
        with open(os.path.join(ROOT, source), "rb") as data:
            expected["share/doc/kinema_kernels/" + file] = ("file", data.read())
    with tempfile.TemporaryDirectory() as scratch:
        with tarfile.open(os.path.join(packages, name + ".tar.gz")) as tar:
            tar.extractall(scratch)
        tree = files_of(os.path.join(scratch, name))
        check_copyright(os.path.join(scratch, name, "share/doc/kinema_kernels/copyright"), name + ".tar.gz",
                        {"lib/" + TRIPLETS[arch] + "/kinema_kernels/libkinema_kernels.so": "MIT"})
    del tree["share/doc/kinema_kernels/copyright"]
    if tree.keys() != expected.keys():
        fail(f"{name}.tar.gz: files beyond the packages' {sorted(tree.keys() - expected.keys())}, "
             f"missing {sorted(expected.keys() - tree.keys())}")
    differing = [path for path in tree if tree[path] != expected[path]]
    if differing:
        fail(f"{name}.tar.gz: {differing} differ from the packaged files")
    print(f"packages: {name}.tar.gz holds the {arch} packages' {len(tree)} files and the notices")


def check_zip(packages, version):
    name = f"kinema_kernels-{version}-windows-x64"
    with zipfile.ZipFile(os.path.join(packages, name + ".zip")) as archive:
        with open(os.path.join(ROOT, "LICENSE"), "rb") as data:
            if archive.read(f"{name}/doc/LICENSE.txt") != data.read():
                fail(f"{name}.zip: doc/LICENSE.txt is not LICENSE")
        with tempfile.NamedTemporaryFile("wb", suffix=".txt") as notices:
            notices.write(archive.read(f"{name}/doc/NOTICES.txt"))
            notices.flush()
            licensed = {f"bin/{file}": "MIT and BSL-1.0" for file in
                        ("kinema_kernels.dll", "kinema_kernels_reference.dll", "kinema_host.dll", "kinema.exe")}
            licensed["include/kinema/host.h"] = "MIT"
            check_copyright(notices.name, name + ".zip", licensed)
    print(f"packages: {name}.zip carries LICENSE and the notices of SLEEF's code in its binaries")


def check_python_package(packages, version, scratch):
    deb = Deb(os.path.join(packages, f"python3-kinema_{version}_all.deb"), scratch)
    site = "usr/lib/python3/dist-packages/"
    for path in ("kinema/__init__.py", "kinema/_library.py", "kinema/_version.py", "kinema/py.typed"):
        if site + path not in deb.files:
            fail(f"python3-kinema: {site + path} is missing")
    if f'VERSION = "{version}"' not in deb.files[site + "kinema/_version.py"][1].decode():
        fail(f"python3-kinema: kinema/_version.py does not say {version}")
    for path in deb.files:
        if path.startswith(site) and not path.startswith((site + "kinema/", site + "kinema-")):
            fail(f"python3-kinema: {path} is outside the package's folders")
        if re.search(r"\.(so(\.\d+)*|dll)$|__pycache__|/RECORD$", path):
            fail(f"python3-kinema: {path} is shipped (a bundled library, a byte-compiled file or an installer's record)")
    metadata = [content for path, (kind, content) in deb.files.items() if path.endswith(".dist-info/METADATA")]
    if len(metadata) != 1 or b"\nLicense: MIT\n" not in metadata[0]:
        fail("python3-kinema: no dist-info METADATA giving the licence MIT")
    got = [relation.strip() for relation in deb.fields["Depends"].split(",")]
    for name in ("libkinema-host1", "kinema-kernels"):
        for bound in (f"{name} (>= {version})", f"{name} (<< {version}.1~)"):
            if bound not in got:
                fail(f"python3-kinema: Depends {deb.fields['Depends']!r} lacks {bound!r}")
    if not any(relation.startswith("python3:any") for relation in got) or deb.fields["Architecture"] != "all":
        fail(f"python3-kinema: Architecture {deb.fields['Architecture']}, Depends {deb.fields['Depends']!r}")
    check_copyright(os.path.join(deb.root, "usr/share/doc/python3-kinema/copyright"), "python3-kinema",
                    {site + "kinema/__init__.py": "MIT"})
    scripts = run("dpkg-deb", "-I", deb.path)
    if "postinst" not in scripts or "prerm" not in scripts:
        fail("python3-kinema: no postinst and prerm to byte-compile the package and to remove what that makes")
    print("packages: python3-kinema holds the Python package alone, tied to this release's library and module")


def check_wheels(packages, version):
    wheels = sorted(glob.glob(os.path.join(packages, "kinema-*.whl")))
    platforms = [re.sub(r"^kinema-[^-]+-py3-none-(.+)\.whl$", r"\1", os.path.basename(wheel)) for wheel in wheels]
    if sorted(re.sub(r"manylinux_2_\d+_", "manylinux_", p) for p in platforms) != [
            "manylinux_aarch64", "manylinux_x86_64", "win_amd64"]:
        fail(f"{packages}: wheels for {platforms}")
    with open(os.path.join(ROOT, "LICENSE"), "rb") as data:
        mit = data.read()
    with open(os.path.join(ROOT, "packaging", "licenses", "BSL-1.0.txt")) as data:
        bsl = license_text(data.read())
    for wheel in wheels:
        with zipfile.ZipFile(wheel) as archive:
            names = archive.namelist()
            info = [name for name in names if re.match(r"kinema-[^/]+\.dist-info/", name)]
            if not any(archive.read(name) == mit for name in info if name.endswith("/LICENSE")):
                fail(f"{os.path.basename(wheel)}: no dist-info LICENSE holding the MIT licence")
            metadata = archive.read(next(name for name in info if name.endswith("/METADATA")))
            if b"\nLicense: MIT\n" not in metadata or f"\nVersion: {version}\n".encode() not in metadata:
                fail(f"{os.path.basename(wheel)}: its METADATA does not give the licence MIT and the version {version}")
            # The notices may quote the licence as a copyright file does: " ." for an empty line.
            notices = re.sub(r"(?m)^ \.$", "", archive.read("kinema/NOTICES.txt").decode())
            if bsl not in license_text(notices):
                fail(f"{os.path.basename(wheel)}: kinema/NOTICES.txt lacks SLEEF's licence, whose code it carries")
    print(f"packages: {len(wheels)} wheels carry the MIT licence and SLEEF's")


def main(packages):
    deb_names = [os.path.basename(path) for path in glob.glob(os.path.join(packages, "*.deb"))]
    versions = [match.group(1) for match in (re.match(r"kinema-kernels_(.+)_amd64\.deb$", name) for name in deb_names) if match]
    if len(versions) != 1:
        fail(f"{packages}: kinema-kernels for amd64 in the versions {versions}, not one")
    version = versions[0]
    with tempfile.TemporaryDirectory() as scratch:
        by_arch = {}
        for arch in TRIPLETS:
            names = list(HOLDS) + [package + "-dbgsym" for package in WITH_BINARIES]
            by_arch[arch] = {name: Deb(os.path.join(packages, f"{name}_{version}_{arch}.deb"), scratch) for name in names}
            check_architecture(arch, by_arch[arch], version)
            check_tarball(arch, by_arch[arch], version, packages)
            print(f"packages: {arch}: {len(names)} packages hold their own files, exact relations, licences")
        for package, deb in by_arch["amd64"].items():
            if deb.fields.get("Multi-Arch") != "same":
                continue
            # Paths in the triplet folders or under build-ids differ; a path both ship must not.
            other = by_arch["arm64"][package].files
            differing = sorted(path for path in deb.files.keys() & other.keys() if deb.files[path] != other[path])
            if differing:
                fail(f"{package}: Multi-Arch: same, but amd64 and arm64 differ in {differing}")
        print("packages: the Multi-Arch: same packages share their common files byte for byte")
        check_python_package(packages, version, scratch)
    check_zip(packages, version)
    check_wheels(packages, version)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
