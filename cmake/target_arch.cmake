# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# TARSEL_DEB_ARCH: the Debian name of the architecture the compiler builds for, taken from the
# compiler's target triple through dpkg's own table, never from the machine doing the build. It
# is also handed over to the release (arch). A cross build names it too (TARSEL_ARCH), and the
# two must agree.
# TARSEL_SIZE_T_MANGLING: the letter the Itanium C++ ABI mangles std::size_t as on the target
# (operator new's symbol is named after it), found by compiling for the target.
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
                OUTPUT_VARIABLE target_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(TARSEL_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
# dpkg-architecture checks the triple against the default C compiler; CC names the target's.
execute_process(COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER}
                        ${TARSEL_DPKG_ARCHITECTURE} -t ${target_triple} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE TARSEL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                RESULT_VARIABLE failed)
if(failed OR TARSEL_DEB_ARCH STREQUAL "")
  message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for the target ${target_triple}")
endif()
if(TARSEL_ARCH AND NOT TARSEL_ARCH STREQUAL TARSEL_DEB_ARCH)
  message(FATAL_ERROR "TARSEL_ARCH is ${TARSEL_ARCH}, and the compiler ${CMAKE_C_COMPILER} targets ${TARSEL_DEB_ARCH}")
endif()
tarsel_hand_over(arch ${TARSEL_DEB_ARCH})
# A cross build whose libraries come from a sysroot (cmake/cross_sysroot.cmake): the packages
# unpacked there, which the build record lists beside the installed ones.
if(DEFINED TARSEL_SYSROOT AND "${CMAKE_FIND_ROOT_PATH}" STREQUAL "${TARSEL_SYSROOT}/root" AND EXISTS ${TARSEL_SYSROOT}/packages.list)
  file(READ ${TARSEL_SYSROOT}/packages.list sysroot_packages)
  string(STRIP "${sysroot_packages}" sysroot_packages)
  tarsel_hand_over(sysroot-packages "${sysroot_packages}")
else()
  file(REMOVE ${TARSEL_HAND_OVER}/sysroot-packages)
endif()

include(CheckCXXSourceCompiles)
foreach(candidate "unsigned int:j" "unsigned long:m" "unsigned long long:y")
  string(REGEX MATCH "^[^:]*" type "${candidate}")
  string(REGEX MATCH "[^:]*$" letter "${candidate}")
  string(MAKE_C_IDENTIFIER "tarsel_size_t_is_${type}" result)
  check_cxx_source_compiles("#include <cstddef>
#include <type_traits>
static_assert(std::is_same_v<std::size_t, ${type}>);
int main() { return 0; }" ${result})
  if(${result})
    set(TARSEL_SIZE_T_MANGLING ${letter})
    break()
  endif()
endforeach()
if(NOT TARSEL_SIZE_T_MANGLING)
  message(FATAL_ERROR "std::size_t is no unsigned int, long or long long on ${target_triple}")
endif()
