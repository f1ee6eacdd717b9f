# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The Debian package of the shipped configuration and its dbgsym package, made by CPack
# (cd BUILD_DIR && cpack), then mended by mend_packages.cmake.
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
# The names DEB-DEFAULT gives, for the release.
tarsel_hand_over(deb ${TARSEL_PACKAGE_NAME}_${PROJECT_VERSION}_${TARSEL_DEB_ARCH}.deb)
tarsel_hand_over(ddeb ${TARSEL_PACKAGE_NAME}-dbgsym_${PROJECT_VERSION}_${TARSEL_DEB_ARCH}.ddeb)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stripped binary goes in the package; its debug information, which the fatal path's stack
# trace reads, goes to a -dbgsym package under /usr/lib/debug/.build-id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/common/stamp_staged_files.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/mend_packages.cmake)
set(CPACK_TARSEL_BUILD_DIR ${PROJECT_BINARY_DIR})
set(CPACK_TARSEL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# Set by a toolchain file whose libraries come from a sysroot rather than from installed packages.
set(CPACK_TARSEL_SHLIBS_PACKAGE_DIRS ${TARSEL_SHLIBS_PACKAGE_DIRS})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/sysroot_depends.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${tarsel_directory_permissions})
set(CPACK_GENERATOR DEB)
include(CPack)
