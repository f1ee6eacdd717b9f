# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# tarsel_architecture_row(DEB PREFIX): sets PREFIX_GNU, PREFIX_MULTIARCH, PREFIX_PROCESSOR,
# PREFIX_EMULATOR (empty for a native run), PREFIX_UNAME, PREFIX_RPM and PREFIX_NPM from the row
# of architectures.tsv whose Debian name is DEB; a name without a row is a fatal error.
function(tarsel_architecture_row deb prefix)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/architectures.tsv rows REGEX "^${deb}\t")
  list(LENGTH rows found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "cmake/architectures.tsv has no row for the Debian architecture ${deb}")
  endif()
  string(REGEX REPLACE "\t+" ";" fields "${rows}")
  set(columns DEB GNU MULTIARCH PROCESSOR EMULATOR UNAME RPM NPM)
  foreach(i RANGE 1 7)
    list(GET columns ${i} column)
    list(GET fields ${i} value)
    if(value STREQUAL "-")
      set(value "")
    endif()
    set(${prefix}_${column} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
