# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Debian's cross compiler for ppc64el (little-endian 64-bit POWER), with the ppc64el libraries of
# Debian's multiarch packages; the tests run the binaries through qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc64le-linux-gnu)
set(CMAKE_C_COMPILER powerpc64le-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc64le-linux-gnu-g++)
set(TARSEL_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/../cross_sysroot.cmake)
