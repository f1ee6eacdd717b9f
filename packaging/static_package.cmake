# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The static build's release files, for Linux systems other than Debian: an .rpm, made by
# CPack's RPM generator through a configuration of its own (cpack --config CPackStatic.cmake),
# and a tarball, made by scripts/package from the same files. Both take the install component
# "static", which the .deb leaves out:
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
set(names_amd64 x86_64 x86_64)
set(names_arm64 aarch64 aarch64)
set(names_i386 i686 i686)
set(names_armhf armv7hl armv7l)
set(names_ppc64el ppc64le ppc64le)
set(names_s390x s390x s390x)
if(NOT DEFINED names_${TARSEL_DEB_ARCH})
  message(FATAL_ERROR "no rpm or uname name for ${TARSEL_DEB_ARCH}")
endif()
list(GET names_${TARSEL_DEB_ARCH} 0 TARSEL_RPM_ARCH)
list(GET names_${TARSEL_DEB_ARCH} 1 TARSEL_UNAME_ARCH)
file(WRITE ${PROJECT_BINARY_DIR}/static-names "tarball=${PROJECT_NAME}-${PROJECT_VERSION}-linux-${TARSEL_UNAME_ARCH}
rpm=${TARSEL_PACKAGE_NAME}-${PROJECT_VERSION}-1.${TARSEL_RPM_ARCH}.rpm
")

string(REGEX MATCH "libc6-dev:[^=]+=([^ \n]+)" _ "${static_versions}")
set(GLIBC_VERSION ${CMAKE_MATCH_1})
set(MIMALLOC_VERSION ${mimalloc_version})
# The paragraphs of what the static binary embeds, then the licence texts the .deb's copyright
# file already holds (its stand-alone License paragraphs, from the first on).
configure_file(${packaging}/copyright-static.in ${PROJECT_BINARY_DIR}/copyright-static.head @ONLY)
file(READ ${packaging}/copyright deb_copyright)
string(FIND "${deb_copyright}" "\n\nLicense: " texts_start)
string(SUBSTRING "${deb_copyright}" ${texts_start} -1 licence_texts)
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
configure_file(${packaging}/CPackStatic.cmake.in ${PROJECT_BINARY_DIR}/CPackStatic.cmake @ONLY)
