# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Installation layout and the Debian package.
include(GNUInstallDirs)

# Debian policy: manual pages and changelogs compressed with gzip -9n (no name, no time stamp),
# so the package's bytes do not depend on when it was built.
find_program(GZIP gzip REQUIRED)
function(tarsel_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(TARSEL_PACKAGE_NAME tarsel-probe)  # Debian package names take no underscore
set(CPACK_PACKAGE_CONTACT "tarsel_probe developers <maintainers@tarsel-probe.example>")
# The project version in CMakeLists.txt is the only one: the manual page and the changelog take
# theirs from it, as the packages do; their dates come from its entry in CHANGELOG.md.
include(${packaging}/changelog.cmake)
configure_file(${packaging}/tarsel_probe.1.in ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1 @ONLY)
tarsel_gzip(${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1 ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz)
tarsel_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(tarsel_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

# For the release script, which names the source tarball after it.
file(WRITE ${PROJECT_BINARY_DIR}/version "${PROJECT_VERSION}\n")

install(TARGETS tarsel_probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarsel_probe.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARSEL_PACKAGE_NAME})

set(CPACK_PACKAGE_NAME ${TARSEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report which WebAssembly runtimes are installed")
# CPack takes the synopsis from the summary and indents each line of this body.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
tarsel_probe asks the MoonBit toolchain for its version, looks up the
wasmtime, wasmer, wazero, node, bun and deno runtimes with which(1), asks
each one it finds for its version, and prints a fixed-layout plain-text
report that developers read at a glance and scripts can capture.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The target's architecture: CPack would otherwise ask dpkg for the build machine's.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARSEL_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stripped binary goes in the package; its debug information, which the fatal path's stack
# trace reads, goes to a -dbgsym package under /usr/lib/debug/.build-id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${packaging}/dbgsym_md5sums.cmake ${packaging}/static_built_using.cmake)
set(CPACK_TARSEL_BUILD_DIR ${PROJECT_BINARY_DIR})
# Set by a toolchain file whose libraries come from a sysroot rather than from installed packages.
set(CPACK_TARSEL_SHLIBS_PACKAGE_DIRS ${TARSEL_SHLIBS_PACKAGE_DIRS})
set(CPACK_PROJECT_CONFIG_FILE ${packaging}/sysroot_depends.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders the install creates get these modes whatever the umask of the build, as policy asks.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
include(CPack)
include(${packaging}/static_package.cmake)

# The compiler that made it, whose version the build record states.
file(WRITE ${PROJECT_BINARY_DIR}/build-compiler "${CMAKE_CXX_COMPILER}\n")
string(TOUPPER "${CMAKE_BUILD_TYPE}" TARSEL_BUILD_TYPE_UPPER)
# The flags the shipped binary was compiled with, as the build record states them; the record
# takes the link line as it ran from CMake's own link command file. Folders stay absolute here;
# the record writes them as <source> and <build>.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/build-flags CONTENT
"Build-Type: $<CONFIG>
CXXFLAGS: -std=c++${CMAKE_CXX_STANDARD} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${TARSEL_BUILD_TYPE_UPPER}} $<JOIN:$<TARGET_PROPERTY:tarsel_probe,COMPILE_OPTIONS>, >
")
