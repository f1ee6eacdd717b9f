# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack after it has built the packages. The executable carries code of other packages,
# linked statically; Debian records which source packages and versions in the control field
# Static-Built-Using, so that a fix in one of them can tell which packages to rebuild. CPack has
# no setting for that field: this adds it to the binary package, from what the link took
# (static-built-using, written after every link by embedded_code.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/repack.cmake)
file(STRINGS "${CPACK_TARSEL_BUILD_DIR}/static-built-using" static_built_using)
if(static_built_using STREQUAL "")
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  # The field goes right after Depends, where Debian's tools put it.
  if(package MATCHES "\\.deb$")
    tarsel_repack(${package} [[sed -i "/^Depends:/a Static-Built-Using: $2" "$1/DEBIAN/control"]] "${static_built_using}")
  endif()
endforeach()
