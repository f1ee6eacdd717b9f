# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack after it has built the packages. CPack 3.25 writes the dbgsym package's md5sums
# with the absolute path of its staging folder in place of each file's path in the package, which
# leaves debsums nothing to check and the package different in every build folder. This rebuilds
# that package with the paths relative to the root, as in every other package, its debug files
# not executable (0644), and its documentation folder a link to the main package's (which holds
# the copyright file and changelog), as Debian's own dbgsym packages have them.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  # umask 022: the unpacked folders' modes go back into the package.
  execute_process(
    COMMAND sh -c [[umask 022 && "$0" -R "$1" "$2" &&
                    sed -i 's|^\([0-9a-f]*  \).*/usr/lib/debug/|\1usr/lib/debug/|' "$2/DEBIAN/md5sums" &&
                    find "$2/usr" -type f -exec chmod 0644 {} + &&
                    mkdir -p "$2/usr/share/doc" && ln -s "$3" "$2/usr/share/doc/$3-dbgsym" &&
                    "$0" --root-owner-group -Zgzip -b "$2" "$1" >/dev/null]]
            ${DPKG_DEB} ${package} ${tree} ${CPACK_PACKAGE_NAME}
    RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "could not mend the md5sums of ${package}")
  endif()
endforeach()
