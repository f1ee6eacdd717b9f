# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The static build's release files, for Linux systems other than Debian: an .rpm, made by
# CPack's RPM generator through a configuration of its own (cpack --config CPackStatic.cmake),
# and a tarball of the same files; packaging/static/pack makes both. Both take the install
# component "static", which the .deb leaves out:
#   bin/tarsel_probe                          the static binary
#   share/man/man1/tarsel_probe.1.gz
#   share/doc/tarsel-probe/                   README.md, CHANGELOG.md
#   share/licenses/tarsel-probe/              LICENSE, copyright (what the binary embeds and
#                                             under which terms), Debian's copyright files of
#                                             the C library and of mimalloc
# The architecture is named as its systems name it: rpm's name for the .rpm, and `uname -m`'s
# for the tarball, which is what a download script asks.
if(NOT TARGET tarsel_probe_static)
  return()
endif()
tarsel_architecture_row(${TARSEL_DEB_ARCH} target)
tarsel_hand_over(static-tarball ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${target_UNAME})
tarsel_hand_over(static-rpm ${TARSEL_PACKAGE_NAME}-${PROJECT_VERSION}-1.${target_RPM}.rpm)
set(TARSEL_RPM_ARCH ${target_RPM})
# Its own, GCC's runtime (and libbacktrace's), the C library's and mimalloc's.
set(TARSEL_STATIC_LICENCE
    "Apache-2.0 AND GPL-3.0-or-later WITH GCC-exception-3.1 AND BSD-3-Clause AND LGPL-2.1-or-later AND MIT")
tarsel_hand_over(static-licence "${TARSEL_STATIC_LICENCE}")
# The npm platform package of the same binary (packaging/npm/pack), named after Node's cpu.
tarsel_hand_over(static-npm-name @tarsel-probe/linux-${target_NPM})
tarsel_hand_over(static-npm tarsel-probe-linux-${target_NPM}-${PROJECT_VERSION}.tgz)

string(REGEX MATCH "libc6-dev:[^=]+=([^ \n]+)" _ "${static_versions}")
set(GLIBC_VERSION ${CMAKE_MATCH_1})
set(MIMALLOC_VERSION ${mimalloc_version})
# The paragraphs of what the static binary embeds, then the licence texts the .deb's copyright
# file already holds (its stand-alone License paragraphs, from the first on; mimalloc's among
# them, as the .deb links it in too).
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright-static.in ${PROJECT_BINARY_DIR}/copyright-static.head @ONLY)
file(READ ${deb_copyright} deb_copyright_text)
string(FIND "${deb_copyright_text}" "\n\nLicense: " texts_start)
string(SUBSTRING "${deb_copyright_text}" ${texts_start} -1 licence_texts)
file(READ ${PROJECT_BINARY_DIR}/copyright-static.head static_head)
string(STRIP "${static_head}" static_head)
file(WRITE ${PROJECT_BINARY_DIR}/copyright-static "${static_head}${licence_texts}")

# The binary keeps its debug information, compressed, for the fatal path's stack trace: a
# stripped binary would name nothing, wherever it is unpacked.
set(shipped ${PROJECT_BINARY_DIR}/static-release)
file(MAKE_DIRECTORY ${shipped})
add_custom_command(OUTPUT ${shipped}/tarsel_probe
                   COMMAND ${CMAKE_OBJCOPY} --compress-debug-sections=zlib $<TARGET_FILE:tarsel_probe_static> ${shipped}/tarsel_probe
                   DEPENDS tarsel_probe_static VERBATIM)
add_custom_target(tarsel_static_release ALL DEPENDS ${shipped}/tarsel_probe)

set(licences share/licenses/${TARSEL_PACKAGE_NAME})
install(PROGRAMS ${shipped}/tarsel_probe DESTINATION bin COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz DESTINATION share/man/man1
        COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION share/doc/${TARSEL_PACKAGE_NAME} COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${licences} COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/copyright-static DESTINATION ${licences} RENAME copyright
        COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${TARSEL_STATIC_LIBRARIES}/libc/usr/share/doc/libc6-dev/copyright DESTINATION ${licences}
        RENAME glibc.copyright COMPONENT static EXCLUDE_FROM_ALL)
install(FILES ${TARSEL_STATIC_LIBRARIES}/mimalloc/debian/copyright DESTINATION ${licences}
        RENAME mimalloc.copyright COMPONENT static EXCLUDE_FROM_ALL)
# The project's public address, the first line of packaging/common/project-address that is no
# comment, as the OCI image's source annotation takes it.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/common/project-address address_lines REGEX "^[^#]")
set(TARSEL_PROJECT_ADDRESS "")
if(address_lines)
  list(GET address_lines 0 TARSEL_PROJECT_ADDRESS)
  string(STRIP "${TARSEL_PROJECT_ADDRESS}" TARSEL_PROJECT_ADDRESS)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/common/project-address)
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackStatic.cmake.in ${PROJECT_BINARY_DIR}/CPackStatic.cmake @ONLY)
tarsel_hand_over(static-cpack ${PROJECT_BINARY_DIR}/CPackStatic.cmake)
