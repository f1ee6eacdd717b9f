# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The hardening flags Debian builds its packages with. dpkg-buildflags gives them for the
# target's architecture where it is installed, so the build follows Debian when its defaults
# change; elsewhere the same list as Debian 12 gives is used. The build type keeps its own
# optimisation and debug flags, and the source folders are mapped by reproducible.cmake.
include(CheckCXXCompilerFlag)

set(fallback_compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(fallback_link_flags -Wl,-z,relro -Wl,-z,now)

find_program(TARSEL_DPKG_BUILDFLAGS dpkg-buildflags)
function(tarsel_dpkg_flags kind out)
  # The build type's -g -O2 and the reproducibility features are not hardening: strip them.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${TARSEL_DEB_ARCH}
            "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
            "DEB_${kind}_MAINT_STRIP=-g -O2"
            ${TARSEL_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed for ${TARSEL_DEB_ARCH}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(TARSEL_DPKG_BUILDFLAGS)
  tarsel_dpkg_flags(CPPFLAGS cppflags)
  tarsel_dpkg_flags(CXXFLAGS cxxflags)
  tarsel_dpkg_flags(LDFLAGS ldflags)
  set(TARSEL_HARDENING_COMPILE_FLAGS ${cppflags} ${cxxflags})
  set(TARSEL_HARDENING_LINK_FLAGS ${ldflags})
  set(source "dpkg-buildflags")
else()
  set(TARSEL_HARDENING_COMPILE_FLAGS ${fallback_compile_flags})
  set(TARSEL_HARDENING_LINK_FLAGS ${fallback_link_flags})
  set(source "the built-in list")
endif()

# Added by newer Debian releases; each only where the compiler has it for this target.
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "tarsel_has${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag} AND NOT flag IN_LIST TARSEL_HARDENING_COMPILE_FLAGS)
    list(APPEND TARSEL_HARDENING_COMPILE_FLAGS ${flag})
  endif()
endforeach()

message(STATUS "Hardening flags from ${source}: ${TARSEL_HARDENING_COMPILE_FLAGS};${TARSEL_HARDENING_LINK_FLAGS}")

# _FORTIFY_SOURCE checks nothing, and warns, without optimisation.
list(TRANSFORM TARSEL_HARDENING_COMPILE_FLAGS REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${TARSEL_HARDENING_COMPILE_FLAGS})
add_link_options(${TARSEL_HARDENING_LINK_FLAGS})
