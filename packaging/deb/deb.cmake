# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The Debian package of the shipped configuration and its dbgsym package, made by CPack
# (cd BUILD_DIR && cpack), then mended by mend_packages.cmake.
set(CPACK_PACKAGE_NAME ${TARSEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The description is the source package's (packaging/debian/control), so that the two .deb
# files say the same: its synopsis is CPack's summary, and CPack indents each line of the body.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/control control_lines)
set(in_description FALSE)
set(description_body "")
foreach(line IN LISTS control_lines)
  if(line MATCHES "^Description: (.*)$")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
    set(in_description TRUE)
  elseif(in_description AND line MATCHES "^ (.*)$")
    string(APPEND description_body "${CMAKE_MATCH_1}\n")
  else()
    set(in_description FALSE)
  endif()
endforeach()
string(STRIP "${description_body}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
if(NOT CPACK_PACKAGE_DESCRIPTION_SUMMARY OR NOT CPACK_DEBIAN_PACKAGE_DESCRIPTION)
  message(FATAL_ERROR "packaging/debian/control has no Description with a synopsis and a body")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/control)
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
