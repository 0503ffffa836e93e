# Sourced by the release scripts: require TOOL=PACKAGE... stops with the Debian package to install
# for the first tool that is missing. A TOOL that starts with / is a file (a library another
# architecture's packages are checked against), looked for as it is.
require() {
  local entry tool package
  for entry in "$@"; do
    tool=${entry%%=*} package=${entry#*=}
    if [ "${tool:0:1}" = / ]; then [ -e "$tool" ] && continue; else command -v "$tool" > /dev/null && continue; fi
    echo "$(basename "$0"): $tool is missing: install the Debian package $package (scripts/install-deps.sh does)" >&2
    exit 1
  done
}
