# The part the ARM toolchain files share: a cross build with Debian's cross compiler
# for QUORVEL_CROSS_TRIPLE against a root of Debian packages of that architecture made
# by scripts/cross-sysroot (QUORVEL_SYSROOT), whose programs run through the user-mode
# emulator QUORVEL_CROSS_QEMU in that root. The including file sets the three
# QUORVEL_CROSS_* names and CMAKE_SYSTEM_PROCESSOR.
#
# Qt's host tools (moc, rcc, uic) come from the machine's own Qt 6 (QT_HOST_PATH).

set(CMAKE_SYSTEM_NAME Linux)

if(NOT QUORVEL_SYSROOT AND DEFINED ENV{QUORVEL_SYSROOT})
    set(QUORVEL_SYSROOT "$ENV{QUORVEL_SYSROOT}")
endif()
if(NOT QUORVEL_SYSROOT)
    message(FATAL_ERROR "QUORVEL_SYSROOT: the ${QUORVEL_CROSS_ARCH} root (scripts/cross-sysroot makes it)")
endif()
# The checks CMake compiles on its own see the root too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_SYSROOT)

set(CMAKE_C_COMPILER ${QUORVEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_CROSS_TRIPLE}-g++)
set(CMAKE_SYSROOT "${QUORVEL_SYSROOT}")

# Libraries, headers and CMake packages from the root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QUORVEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUORVEL_SYSROOT}/usr/lib/${QUORVEL_CROSS_TRIPLE}/pkgconfig:${QUORVEL_SYSROOT}/usr/share/pkgconfig")

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Every program of the build (tests, their discovery) runs under the user-mode
# emulator with the root as its file-system prefix: no binfmt_misc is needed.
find_program(QUORVEL_QEMU ${QUORVEL_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEL_QEMU};-L;${QUORVEL_SYSROOT}")
