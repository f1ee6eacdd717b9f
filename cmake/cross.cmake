# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The toolchain file of every cross build: Debian's cross compiler for the Debian architecture
# TARSEL_ARCH, whose row in architectures.tsv names the rest.
#   cmake -B build-arm64 --toolchain cmake/cross.cmake -DTARSEL_ARCH=arm64
# The target's libraries come from Debian's multiarch packages, or from a sysroot
# (cmake/cross_sysroot.cmake); the tests run the binaries through the row's qemu-user emulator,
# or natively where it names none.
if(NOT TARSEL_ARCH)
  message(FATAL_ERROR "cmake/cross.cmake builds for the Debian architecture TARSEL_ARCH: -DTARSEL_ARCH=arm64, for one")
endif()
# try_compile's own projects read this file again, and need the same architecture.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARSEL_ARCH)
include(${CMAKE_CURRENT_LIST_DIR}/architecture_row.cmake)
tarsel_architecture_row(${TARSEL_ARCH} target)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${target_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${target_MULTIARCH})
set(CMAKE_C_COMPILER ${target_GNU}-gcc)
set(CMAKE_CXX_COMPILER ${target_GNU}-g++)
set(TARSEL_QEMU "${target_EMULATOR}")
include(${CMAKE_CURRENT_LIST_DIR}/cross_sysroot.cmake)
