#!/usr/bin/env bash
# Installs the Linux build into a staged prefix (build/staged-install) and builds and runs the
# example consumer against it twice: through find_package with its own CMakeLists, and through
# pkg-config with the C compiler alone. Run after scripts/build.sh linux.
#
#   scripts/test-install.sh PREFIX NAME   the same against a tree installed otherwise (an
#                                         unpacked package), building in build/example-NAME
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 2 ]; then
  prefix="$(realpath "$1")"
  example="$PWD/build/example-$2"
  rm -rf "$example"
else
  prefix="$PWD/build/staged-install"
  example="$PWD/build/example"
  rm -rf "$prefix" "$example"
  cmake --install build/linux --prefix "$prefix" > build/staged-install.log
fi

cmake -S examples -B "$example" -DCMAKE_PREFIX_PATH="$prefix" > "$example.log" 2>&1 || { cat "$example.log"; exit 1; }
cmake --build "$example" >> "$example.log" 2>&1 || { cat "$example.log"; exit 1; }
"$example/kinema_example"

export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name kinema_kernels.pc)")"
module="$(pkg-config --variable=module kinema_kernels)"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Werror examples/consumer.c -o "$example/kinema_example_pkgconfig" \
  -DKINEMA_EXPECTED_VERSION="\"$(pkg-config --modversion kinema_kernels)\"" \
  $(pkg-config --cflags --libs kinema_kernels) -Wl,-rpath,"$(pkg-config --variable=libdir kinema_kernels)"
"$example/kinema_example_pkgconfig" "$module" > /dev/null

echo "test-install: the example built against $prefix ($(du -sh "$prefix" | cut -f1)) runs, by find_package and by pkg-config"
