# Cross build for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64) with Debian's
# g++-aarch64-linux-gnu, against a root of Debian arm64 packages made by
# scripts/cross-sysroot; programs run through qemu-aarch64 in that root.
#
#   cmake -S . -B build-aarch64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DQUORVEL_SYSROOT=<root>

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVEL_CROSS_ARCH arm64)
set(QUORVEL_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORVEL_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCrossRoot.cmake)
