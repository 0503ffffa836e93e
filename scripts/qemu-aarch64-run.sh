#!/usr/bin/env bash
# Runs a Linux arm64 executable under qemu-aarch64 as the linux-arm64 preset's tests run
# (cmake/toolchain-linux-arm64.cmake): the dynamic loader, the C and the C++ libraries from the
# cross compiler's tree, the other arm64 libraries (SLEEF) from the multiarch folders.
exec qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib "$@"
