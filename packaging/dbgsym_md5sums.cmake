# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack after it has built the packages. CPack 3.25 writes the dbgsym package's md5sums
# with the absolute path of its staging folder in place of each file's path in the package, which
# leaves debsums nothing to check and the package different in every build folder. This rebuilds
# that package with the paths relative to the root, as in every other package, its debug files
# not executable (0644), and its documentation folder a link to the main package's (which holds
# the copyright file and changelog), as Debian's own dbgsym packages have them.
include(${CMAKE_CURRENT_LIST_DIR}/repack.cmake)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.ddeb$")
    tarsel_repack(${package} [[sed -i 's|^\([0-9a-f]*  \).*/usr/lib/debug/|\1usr/lib/debug/|' "$1/DEBIAN/md5sums" &&
      find "$1/usr" -type f -exec chmod 0644 {} + &&
      mkdir -p "$1/usr/share/doc" && ln -s "$2" "$1/usr/share/doc/$2-dbgsym"]] ${CPACK_PACKAGE_NAME})
  endif()
endforeach()
