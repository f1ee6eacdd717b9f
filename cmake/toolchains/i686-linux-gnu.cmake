# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Debian's cross compiler for 32-bit x86, with the i386 libraries of Debian's multiarch
# packages; an amd64 kernel runs the binaries natively, so no emulator is named.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# An amd64 kernel runs these binaries natively: no emulator.
set(TARSEL_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/../cross_sysroot.cmake)
