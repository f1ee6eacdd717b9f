# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE). A build against a sysroot
# (cmake/cross_sysroot.cmake) finds its shared libraries in packages dpkg has not
# installed, where CPack's own dpkg-shlibdeps run cannot see them. For such a build, Depends is
# computed here by dpkg-shlibdeps itself, told where those packages lie unpacked, with their
# shlibs and symbols files.
if(NOT CPACK_TARSEL_SHLIBS_PACKAGE_DIRS)
  return()
endif()
set(work "${CPACK_TARSEL_BUILD_DIR}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "Source: ${CPACK_PACKAGE_NAME}\n\nPackage: ${CPACK_PACKAGE_NAME}\nArchitecture: any\n")
set(search "")
foreach(dir IN LISTS CPACK_TARSEL_SHLIBS_PACKAGE_DIRS)
  list(APPEND search "-S${dir}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
                        dpkg-shlibdeps -O ${search} -e ${CPACK_TARSEL_BUILD_DIR}/tarsel_probe
                WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE substvars ERROR_VARIABLE complaints
                RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(failed OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}: ${complaints}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
