# Cross-building the Linux arm64 (AArch64) module, tests and tools with Debian's aarch64 cross
# compiler, against the arm64 libraries that multiarch installs beside the amd64 ones (SLEEF in
# /usr/lib/aarch64-linux-gnu). Tests and tools run under qemu-aarch64 through the emulator, so
# CTest runs them unchanged: -L takes the dynamic loader from the cross compiler's tree, and
# LD_LIBRARY_PATH=/lib (that tree's lib/ under -L) has it take the C and C++ libraries from there
# too. Without it the loader finds the multiarch libc6:arm64 (a dependency of libsleef3:arm64)
# first, a C library of another build than the loader's, and threads hang at their creation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)

# The cross compiler's own tree first, then the multiarch folders of the machine (headers shared
# by every architecture in /usr/include, arm64 libraries in /usr/lib/aarch64-linux-gnu).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib)
