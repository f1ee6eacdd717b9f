# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Debian's cross compiler for arm64, with the arm64 libraries of Debian's multiarch packages;
# the tests run the arm64 binaries through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(TARSEL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/../cross_sysroot.cmake)
