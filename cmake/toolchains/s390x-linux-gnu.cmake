# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Debian's cross compiler for s390x (IBM Z, the one big-endian machine the project builds for);
# the tests run the binaries through qemu-user.
# Its libraries usually come from a sysroot (cmake/cross_sysroot.cmake): Debian's s390x C library
# lags the machine's, which keeps multiarch from installing any s390x library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(TARSEL_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/../cross_sysroot.cmake)
