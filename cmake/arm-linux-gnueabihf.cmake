# Cross build for 32-bit ARM Linux (Raspberry Pi OS 32-bit, Debian armhf: ARMv7 with
# hardware floating point, the Pi 2 and later) with Debian's g++-arm-linux-gnueabihf,
# against a root of Debian armhf packages made by scripts/cross-sysroot; programs run
# through qemu-arm in that root.
#
#   cmake -S . -B build-armhf -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake -DQUORVEL_SYSROOT=<root>

set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVEL_CROSS_ARCH armhf)
set(QUORVEL_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUORVEL_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCrossRoot.cmake)
