# Cross build for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64) with Debian's
# g++-aarch64-linux-gnu, against a root of Debian arm64 packages made by
# scripts/aarch64-sysroot; programs run through qemu-aarch64 in that root.
#
#   cmake -S . -B build-aarch64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DQUORVEL_AARCH64_SYSROOT=<root>
#
# Qt's host tools (moc, rcc, uic) come from the machine's own Qt 6 (QT_HOST_PATH).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT QUORVEL_AARCH64_SYSROOT AND DEFINED ENV{QUORVEL_AARCH64_SYSROOT})
    set(QUORVEL_AARCH64_SYSROOT "$ENV{QUORVEL_AARCH64_SYSROOT}")
endif()
if(NOT QUORVEL_AARCH64_SYSROOT)
    message(FATAL_ERROR "QUORVEL_AARCH64_SYSROOT: the arm64 root (scripts/aarch64-sysroot makes it)")
endif()
# The checks CMake compiles on its own see the root too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_AARCH64_SYSROOT)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${QUORVEL_AARCH64_SYSROOT}")

# Libraries, headers and CMake packages from the root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QUORVEL_AARCH64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUORVEL_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${QUORVEL_AARCH64_SYSROOT}/usr/share/pkgconfig")

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Every program of the build (tests, their discovery) runs under the user-mode
# emulator with the root as its file-system prefix: no binfmt_misc is needed.
find_program(QUORVEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEL_QEMU_AARCH64};-L;${QUORVEL_AARCH64_SYSROOT}")
