# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The build's one hand-over to the packaging and the release: each fact they need is a file of
# build/hand-over/ with a name declared here, written by the build and read only through
# readers/handed. Folders stay absolute; the build record writes them as <source> and <build>.
#   arch                   the Debian architecture the compiler targets
#   version                the project's version
#   deb, ddeb              the file names of the .deb and of its debug symbols package
#   compiler               the C++ compiler that built it
#   allocator              linked-in where the program links mimalloc in (TARSEL_MIMALLOC_LINKED_IN),
#                          shared where it links the system's libmimalloc
#   build-flags            Build-Type and CXXFLAGS lines, as the build record states them
#   link-line              tarsel_probe's link, the compiler driver's command line as it ran
#   embedded-files         every file that link took code from, one real path a line (the
#                          linker's map: archives that gave members, start files loaded whole)
#   sysroot-packages       for a cross build whose libraries come from a sysroot, the packages
#                          steps/make/sysroot unpacked into it, "NAME:ARCH (= VERSION)" a line
# And where the static binary is built (cmake/static_build.cmake):
#   static-kind            static-pie or static
#   static-tarball         the static tarball's name and top folder, without .tar.gz
#   static-rpm             the .rpm's file name
#   static-licence         the SPDX expression of the static binary's licences
#   static-npm-name, static-npm   the npm platform package of the static binary: its name, and
#                          its file's, as npm pack names it
#   static-cpack           the CPack configuration that makes the .rpm
#   static-link-line, static-embedded-files   as above, for tarsel_probe_static
#   static-owners          where embedded files that no installed package owns came from, in
#                          the form readers/file-owners prints
#   static-versions        the C library and mimalloc steps/make/static-libraries unpacked and
#                          compiled, as TARSEL_STATIC_VERSIONS takes them
#   static-sources         the folder of their exact Debian source packages, which the release
#                          ships
set(TARSEL_HAND_OVER ${PROJECT_BINARY_DIR}/hand-over)
set(tarsel_declared_facts arch version deb ddeb compiler allocator build-flags link-line embedded-files sysroot-packages
    static-kind static-tarball static-rpm static-licence static-npm-name static-npm static-cpack static-link-line static-embedded-files static-owners static-versions static-sources)
file(MAKE_DIRECTORY ${TARSEL_HAND_OVER})

# tarsel_hand_over(NAME VALUE): writes the fact NAME at configure time, a line, touched only
# when it changes.
function(tarsel_hand_over name value)
  if(NOT name IN_LIST tarsel_declared_facts)
    message(FATAL_ERROR "${name} is no fact of the hand-over declared in cmake/hand_over.cmake")
  endif()
  file(CONFIGURE OUTPUT ${TARSEL_HAND_OVER}/${name} CONTENT "${value}\n" @ONLY)
endfunction()

# tarsel_record_link(TARGET NAME): the link of TARGET runs through cmake/record-link, which
# writes the command line as it ran to the fact NAME, and its linker map's embedded files to
# NAME's counterpart (link-line: embedded-files) once the link has succeeded.
function(tarsel_record_link target name)
  string(REPLACE "link-line" "embedded-files" files ${name})
  set(map ${PROJECT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE LINKER:-Map=${map})
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
               ${PROJECT_SOURCE_DIR}/cmake/record-link ${TARSEL_HAND_OVER}/${name})
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DLINK_DIR=${PROJECT_BINARY_DIR}
                             -DOUT=${TARSEL_HAND_OVER}/${files}
                             -P ${PROJECT_SOURCE_DIR}/cmake/embedded_files.cmake
                     VERBATIM)
endfunction()
