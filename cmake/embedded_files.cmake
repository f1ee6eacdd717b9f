# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run after a shipped binary is linked: reads the linker's map for the static archives whose
# members went into the binary and the start files linked whole (Scrt1.o, crti.o, crtbeginS.o
# and the like, which the compiler driver adds to every link), and writes their real paths, in
# link order, one a line, to OUT. Which package each came from is the release's question
# (readers/embedded-code), not the build's.
# Usage: cmake -DMAP=FILE -DLINK_DIR=DIR -DOUT=FILE -P embedded_files.cmake
#   LINK_DIR: the folder the link ran in, against which the map's relative paths are read.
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
set(paths "")
foreach(archive IN LISTS archives)
  file(REAL_PATH "${archive}" path BASE_DIRECTORY "${LINK_DIR}")
  list(APPEND paths "${path}")
endforeach()
list(REMOVE_DUPLICATES paths)
list(JOIN paths "\n" lines)
# Written only when changed, so that nothing downstream rebuilds for nothing.
file(CONFIGURE OUTPUT "${OUT}" CONTENT "${lines}\n" @ONLY)
