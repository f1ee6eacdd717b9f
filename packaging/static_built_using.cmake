# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack after it has built the packages. The executable carries code of other packages,
# linked statically; Debian records which source packages and versions in the control field
# Static-Built-Using, so that a fix in one of them can tell which packages to rebuild. CPack has
# no setting for that field: this adds it to the binary package, from what the link took
# (static-built-using, written after every link by embedded_code.cmake).
find_program(DPKG_DEB dpkg-deb REQUIRED)
file(STRINGS "${CPACK_TARSEL_BUILD_DIR}/static-built-using" static_built_using)
if(static_built_using STREQUAL "")
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  # The field goes right after Depends, where Debian's tools put it.
  execute_process(
    COMMAND sh -c [[umask 022 && "$0" -R "$1" "$2" &&
                    sed -i "/^Depends:/a Static-Built-Using: $3" "$2/DEBIAN/control" &&
                    "$0" --root-owner-group -Zgzip -b "$2" "$1" >/dev/null]]
            ${DPKG_DEB} ${package} ${tree} "${static_built_using}"
    RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "could not add Static-Built-Using to ${package}")
  endif()
endforeach()
