# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run after the executable is linked: reads the linker's map for the static archives whose
# members went into the binary, and asks dpkg which package, source package and version each
# came from. Writes, into the build folder:
#   embedded-code         one line per archive, tab-separated: its name, the package it came
#                         from, that package's version and architecture, its source package
#                         and the source's version
#   static-built-using    the Debian control field's value, one "source (= version)" each
# Usage: cmake -DMAP=FILE -DOWN_DIR=DIR -DOUT_DIR=DIR -P embedded_code.cmake
# Archives under OWN_DIR are the project's own and are left out.
file(STRINGS "${MAP}" map_lines)
set(in_members FALSE)
set(archives "")
foreach(line IN LISTS map_lines)
  if(line MATCHES "^Archive member included")
    set(in_members TRUE)
  elseif(in_members AND line MATCHES "^(Discarded input sections|Memory Configuration|Allocating common symbols)")
    break()
  elseif(in_members AND line MATCHES "^([^ (]+\\.a)\\(")
    list(APPEND archives "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES archives)

set(lines "")
set(sources "")
foreach(archive IN LISTS archives)
  file(REAL_PATH "${archive}" path BASE_DIRECTORY "${OWN_DIR}")  # the link ran there
  cmake_path(IS_PREFIX OWN_DIR "${path}" NORMALIZE own)
  if(own)
    continue()
  endif()
  get_filename_component(name "${path}" NAME)
  execute_process(COMMAND dpkg-query -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed OR NOT owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
    message(WARNING "${path}, linked into the binary, belongs to no installed Debian package")
    string(APPEND lines "${name}\tunknown\tunknown\tunknown\tunknown\tunknown\n")
    continue()
  endif()
  set(package "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  execute_process(COMMAND dpkg-query -W "-f=\${Version}\t\${Architecture}\t\${source:Package}\t\${source:Version}" "${package}"
                  OUTPUT_VARIABLE source RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "dpkg-query knows no source of ${package}")
  endif()
  string(REPLACE "\t" ";" fields "${source}")
  list(GET fields 2 source_package)
  list(GET fields 3 source_version)
  string(REGEX REPLACE ":.*" "" package "${package}")
  string(APPEND lines "${name}\t${package}\t${source}\n")
  list(APPEND sources "${source_package} (= ${source_version})")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " static_built_using)

# Written only when changed, so that nothing downstream rebuilds for nothing.
file(CONFIGURE OUTPUT "${OUT_DIR}/embedded-code" CONTENT "${lines}" @ONLY)
file(CONFIGURE OUTPUT "${OUT_DIR}/static-built-using" CONTENT "${static_built_using}\n" @ONLY)
