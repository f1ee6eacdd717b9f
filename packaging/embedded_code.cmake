# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run after the executable is linked: reads the linker's map for the static archives whose
# members went into the binary and the start files linked whole (Scrt1.o, crti.o, crtbeginS.o
# and the like, which the compiler driver adds to every link), and asks scripts/file-owners
# which package, source package and version each came from. Writes, into the build folder:
#   embedded-code         one line per archive or start file, tab-separated: its name, the package it came
#                         from, that package's version and architecture, its source package
#                         and the source's version
#   static-built-using    the Debian control field's value, one "source (= version)" each
# Usage: cmake -DMAP=FILE -DOWN_DIR=DIR -DOUT_DIR=DIR -DSCRIPTS_DIR=DIR [-DPREFIX=NAME-]
#              [-DOWNERS=FILE] -P embedded_code.cmake
# Archives under OWN_DIR are the project's own and are left out, unless OWNERS (lines as
# scripts/file-owners prints them) names them: files unpacked or built from others' sources.
# PREFIX goes before the names of the files written.
file(STRINGS "${MAP}" map_lines)
set(in_members FALSE)
set(archives "")
foreach(line IN LISTS map_lines)
  if(line MATCHES "^Archive member included")
    set(in_members TRUE)
  elseif(in_members AND line MATCHES "^(Discarded input sections|Memory Configuration|Allocating common symbols)")
    set(in_members FALSE)
  elseif(in_members AND line MATCHES "^([^ (]+\\.a)\\(")
    list(APPEND archives "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^LOAD ([^ ]+\\.o)$")
    list(APPEND archives "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES archives)
set(owners_given "")
set(owners_option "")
if(OWNERS)
  file(READ "${OWNERS}" owners_given)
  set(owners_given "\n${owners_given}")
  set(owners_option --owners "${OWNERS}")
endif()

# The files from outside the build, in link order, and their owners from scripts/file-owners.
set(paths "")
foreach(archive IN LISTS archives)
  file(REAL_PATH "${archive}" path BASE_DIRECTORY "${OWN_DIR}")  # the link ran there
  cmake_path(IS_PREFIX OWN_DIR "${path}" NORMALIZE own)
  if(own AND NOT owners_given STREQUAL "")
    string(FIND "${owners_given}" "\n${path}\t" listed)
    if(NOT listed EQUAL -1)
      set(own FALSE)
    endif()
  endif()
  if(NOT own)
    list(APPEND paths "${path}")
  endif()
endforeach()
list(JOIN paths "\n" path_lines)
file(WRITE "${OUT_DIR}/${PREFIX}embedded-code.paths" "${path_lines}\n")
execute_process(COMMAND bash "${SCRIPTS_DIR}/file-owners" ${owners_option} INPUT_FILE "${OUT_DIR}/${PREFIX}embedded-code.paths"
                OUTPUT_VARIABLE owners RESULT_VARIABLE failed)
file(REMOVE "${OUT_DIR}/${PREFIX}embedded-code.paths")
if(failed)
  message(FATAL_ERROR "scripts/file-owners failed on the embedded code")
endif()
string(REPLACE ";" "\\;" owners "${owners}")
string(REPLACE "\n" ";" owner_lines "${owners}")

set(lines "")
set(sources "")
foreach(path IN LISTS paths)
  get_filename_component(name "${path}" NAME)
  set(found FALSE)
  foreach(owner IN LISTS owner_lines)
    string(REPLACE "\t" ";" fields "${owner}")
    list(GET fields 0 owned)
    if(owned STREQUAL path)
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    message(WARNING "${path}, linked into the binary, belongs to no installed Debian package")
    string(APPEND lines "${name}\tunknown\tunknown\tunknown\tunknown\tunknown\n")
    continue()
  endif()
  list(GET fields 4 source_package)
  list(GET fields 5 source_version)
  list(SUBLIST fields 1 5 record)
  list(JOIN record "\t" record)
  string(APPEND lines "${name}\t${record}\n")
  list(APPEND sources "${source_package} (= ${source_version})")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " static_built_using)

# Written only when changed, so that nothing downstream rebuilds for nothing.
file(CONFIGURE OUTPUT "${OUT_DIR}/${PREFIX}embedded-code" CONTENT "${lines}" @ONLY)
file(CONFIGURE OUTPUT "${OUT_DIR}/${PREFIX}static-built-using" CONTENT "${static_built_using}\n" @ONLY)
