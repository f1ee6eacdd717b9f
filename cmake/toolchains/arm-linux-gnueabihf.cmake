# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Debian's cross compiler for armhf (32-bit ARM with hardware floating point, as on the 32-bit
# Raspberry Pi OS and most ARMv7 boards), with the armhf libraries of Debian's multiarch
# packages; the tests run the binaries through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(TARSEL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/../cross_sysroot.cmake)
