# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The installation layout and the release's packages, a folder a format: common/ (the manual,
# the changelog, the copyright file), deb/ (the .deb and its dbgsym package, through CPack) and
# static/ (the static binary's tarball and .rpm).
include(GNUInstallDirs)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(TARSEL_PACKAGE_NAME tarsel-probe)  # Debian package names take no underscore
set(CPACK_PACKAGE_CONTACT "tarsel_probe developers <maintainers@tarsel-probe.example>")
# Folders an install creates get these modes whatever the umask of the build, as Debian's
# policy asks and every package of the release shows.
set(tarsel_directory_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${tarsel_directory_permissions})

include(${packaging}/common/docs.cmake)
tarsel_hand_over(version ${PROJECT_VERSION})

install(TARGETS tarsel_probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright file: the tree's, and where mimalloc is linked in, its paragraph after the
# tree's paragraphs of embedded code and its licence text after theirs.
set(deb_copyright ${packaging}/common/copyright)
if(TARGET tarsel_mimalloc_static)
  set(MIMALLOC_VERSION ${mimalloc_version})
  configure_file(${packaging}/deb/copyright-mimalloc.in ${PROJECT_BINARY_DIR}/copyright-mimalloc @ONLY)
  file(READ ${packaging}/common/copyright tree_copyright)
  file(READ ${PROJECT_BINARY_DIR}/copyright-mimalloc mimalloc_copyright)
  string(FIND "${mimalloc_copyright}" "Files: " mimalloc_start)
  string(SUBSTRING "${mimalloc_copyright}" ${mimalloc_start} -1 mimalloc_copyright)
  string(FIND "${tree_copyright}" "\n\nLicense: " tree_texts)
  string(FIND "${mimalloc_copyright}" "\n\nLicense: " mimalloc_text)
  string(SUBSTRING "${tree_copyright}" 0 ${tree_texts} tree_files)
  string(SUBSTRING "${tree_copyright}" ${tree_texts} -1 tree_licences)
  string(SUBSTRING "${mimalloc_copyright}" 0 ${mimalloc_text} mimalloc_files)
  string(SUBSTRING "${mimalloc_copyright}" ${mimalloc_text} -1 mimalloc_licence)
  string(STRIP "${tree_licences}" tree_licences)
  string(STRIP "${mimalloc_licence}" mimalloc_licence)
  set(deb_copyright ${PROJECT_BINARY_DIR}/copyright)
  file(WRITE ${deb_copyright} "${tree_files}\n\n${mimalloc_files}\n\n${tree_licences}\n\n${mimalloc_licence}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/common/copyright)
endif()
install(FILES ${deb_copyright} ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARSEL_PACKAGE_NAME})

include(${packaging}/deb/deb.cmake)
include(${packaging}/static/static_package.cmake)

# The compiler that made it, whose version the build record states, and the flags the shipped
# binary was compiled with; the link line as it ran is handed over by the link itself.
tarsel_hand_over(compiler ${CMAKE_CXX_COMPILER})
string(TOUPPER "${CMAKE_BUILD_TYPE}" TARSEL_BUILD_TYPE_UPPER)
file(GENERATE OUTPUT ${TARSEL_HAND_OVER}/build-flags CONTENT
"Build-Type: $<CONFIG>
CXXFLAGS: -std=c++${CMAKE_CXX_STANDARD} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${TARSEL_BUILD_TYPE_UPPER}} $<JOIN:$<TARGET_PROPERTY:tarsel_probe,COMPILE_OPTIONS>, >
")
