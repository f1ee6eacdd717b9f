# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The manual page and the changelog every package ships, compressed as Debian's policy asks
# (gzip -9n: no name, no time stamp), so that their bytes do not depend on when they were built.
# The project version in CMakeLists.txt is the only one: the manual page and the changelog take
# theirs from it, as the packages do; their dates come from its entry in CHANGELOG.md.
find_program(GZIP gzip REQUIRED)
function(tarsel_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarsel_probe.1.in ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1 @ONLY)
tarsel_gzip(${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1 ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz)
tarsel_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(tarsel_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
