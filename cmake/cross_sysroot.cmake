# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Included by the cross toolchain files after they name the compiler. The target's libraries
# come from Debian's multiarch packages where multiarch can install them beside the machine's
# own; where it cannot (it wants one C library version for every architecture, and the target's
# may lag), steps/make/sysroot unpacks the few the build needs into the build folder instead, and
# the test command does that first:
#   bash steps/make/sysroot ARCH BUILD_DIR/sysroot
# With a sysroot, the binaries run through qemu-user on the cross compiler's own C library, with
# mimalloc from the sysroot. TARSEL_QEMU names the emulator, or is empty for a native run.
# Set once, in the build folder; try_compile's own projects get the same path passed on.
if(NOT DEFINED TARSEL_SYSROOT)
  set(TARSEL_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARSEL_SYSROOT)

set(multiarch_dir lib/${CMAKE_LIBRARY_ARCHITECTURE})
if(EXISTS ${TARSEL_SYSROOT}/root/usr/${multiarch_dir}/cmake/mimalloc)
  # Libraries, headers and CMake packages from the sysroot as well as the cross compiler's own.
  set(CMAKE_FIND_ROOT_PATH ${TARSEL_SYSROOT}/root)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
  # No run path into the build folder: its length would change the binary's layout from one
  # folder to another even after the install drops it. The tests find mimalloc through the
  # emulator's LD_LIBRARY_PATH below.
  set(CMAKE_SKIP_BUILD_RPATH ON)
  # For the package's Depends: the unpacked packages whose shared libraries the binary needs.
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../packaging/deb/runtime-packages runtime_packages REGEX "^[^#]")
  list(TRANSFORM runtime_packages PREPEND ${TARSEL_SYSROOT}/packages/ OUTPUT_VARIABLE TARSEL_SHLIBS_PACKAGE_DIRS)
  set(emulator_arguments -L /usr/${CMAKE_LIBRARY_ARCHITECTURE} -E LD_LIBRARY_PATH=${TARSEL_SYSROOT}/root/usr/${multiarch_dir})
elseif(NOT EXISTS /usr/${multiarch_dir}/cmake/mimalloc)
  message(FATAL_ERROR "no ${CMAKE_LIBRARY_ARCHITECTURE} libraries: install libmimalloc-dev and libgtest-dev of the "
                      "target architecture, or unpack them with steps/make/sysroot ARCH ${TARSEL_SYSROOT}")
endif()

if(TARSEL_QEMU)
  # An absolute path: the tests start it with posix_spawn, which searches no PATH.
  find_program(TARSEL_QEMU_PATH ${TARSEL_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARSEL_QEMU_PATH} ${emulator_arguments})
endif()
