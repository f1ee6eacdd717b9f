# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Included by the scripts cpack runs after it has built the packages, to mend a package CPack
# cannot make as Debian wants it.
find_program(DPKG_DEB dpkg-deb REQUIRED)

# tarsel_repack(PACKAGE EDIT [ARG...]): unpacks PACKAGE with its control files into a folder,
# runs the shell commands EDIT with that folder as $1 and the ARGs after it, and builds the
# package again in its place. umask 022: the unpacked folders' modes go back into the package.
function(tarsel_repack package edit)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  set(script "umask 022 && deb=$0 package=$1 tree=$2 && shift 2 && edit() {\n${edit}\n}
\"$deb\" -R \"$package\" \"$tree\" && edit \"$tree\" \"$@\" &&
  \"$deb\" --root-owner-group -Zgzip -b \"$tree\" \"$package\" >/dev/null")
  execute_process(COMMAND sh -c "${script}" ${DPKG_DEB} ${package} ${tree} ${ARGN} RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "could not mend ${package}")
  endif()
endfunction()
