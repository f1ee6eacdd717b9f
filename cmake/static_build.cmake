# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# tarsel_probe_static: the program linked fully static, for systems without Debian's libraries
# (another C library, or none at all). Built where steps/make/static-libraries has put the target's
# C library and mimalloc's source into TARSEL_STATIC_LIBRARIES:
#   bash steps/make/static-libraries ARCH BUILD_DIR/static-libraries
# Position-independent (-static-pie) where the C library has the start file for it (rcrt1.o);
# elsewhere plainly -static. The C++ runtime, libgcc and libbacktrace are the compiler's own
# static archives, as in the dynamic build; mimalloc is compiled here from Debian's source.
set(TARSEL_STATIC_LIBRARIES ${PROJECT_BINARY_DIR}/static-libraries CACHE PATH
    "Folder of steps/make/static-libraries for the static build")
set(static_libc ${TARSEL_STATIC_LIBRARIES}/libc/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
if(TARSEL_SANITIZE OR NOT EXISTS ${TARSEL_STATIC_LIBRARIES}/versions)
  # No static binary: no static facts of an earlier configure stay behind in the hand-over.
  file(GLOB stale_facts ${TARSEL_HAND_OVER}/static-*)
  if(stale_facts)
    file(REMOVE ${stale_facts})
  endif()
  return()
endif()
if(NOT CMAKE_LIBRARY_ARCHITECTURE OR NOT EXISTS ${static_libc}/libc.a)
  message(FATAL_ERROR "${TARSEL_STATIC_LIBRARIES} holds no C library for ${CMAKE_LIBRARY_ARCHITECTURE}: "
                      "run steps/make/static-libraries ${TARSEL_DEB_ARCH} ${TARSEL_STATIC_LIBRARIES}")
endif()
file(READ ${TARSEL_STATIC_LIBRARIES}/versions static_versions)
string(REGEX MATCH "mimalloc=([^ \n]+)" _ "${static_versions}")
set(mimalloc_version ${CMAKE_MATCH_1})

# mimalloc as its own build makes its static library: the same definitions and options, with
# the project's hardening flags. Its C++ operators are made local, so that the project's own
# (src/operator_new.cpp) serve new and delete here as in the dynamic build. Its warnings are for its
# own developers (-w).
set(mimalloc_source ${TARSEL_STATIC_LIBRARIES}/mimalloc)
add_library(tarsel_mimalloc_static STATIC ${mimalloc_source}/src/static.c)
target_include_directories(tarsel_mimalloc_static PRIVATE ${mimalloc_source}/include)
target_compile_definitions(tarsel_mimalloc_static PRIVATE MI_MALLOC_OVERRIDE MI_STATIC_LIB)
target_compile_options(tarsel_mimalloc_static PRIVATE
  -fvisibility=hidden -ftls-model=initial-exec -fno-builtin-malloc -w
  -ffile-prefix-map=${mimalloc_source}=mimalloc-${mimalloc_version})
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "no objcopy for ${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
add_custom_command(TARGET tarsel_mimalloc_static POST_BUILD
                   COMMAND ${CMAKE_OBJCOPY} --wildcard --localize-symbol=_Zn[wa]* --localize-symbol=_Zd[la]*
                           $<TARGET_FILE:tarsel_mimalloc_static>
                   VERBATIM)
# The allocator linked in, whole (nothing calls it by name), with operator new over its malloc:
# for the static binary, and for the dynamic program where it is built here too.
add_library(tarsel_allocator_linked_in INTERFACE)
target_link_libraries(tarsel_allocator_linked_in INTERFACE "-Wl,--whole-archive" tarsel_mimalloc_static "-Wl,--no-whole-archive")
target_sources(tarsel_allocator_linked_in INTERFACE ${PROJECT_SOURCE_DIR}/src/operator_new.cpp)

# A build may ask for plain -static where static-pie is possible (the benchmark does, to show
# what position independence costs and saves), never the other way.
set(TARSEL_STATIC_KIND "" CACHE STRING "static-pie or static; empty: static-pie where the C library has rcrt1.o")
if(NOT TARSEL_STATIC_KIND)
  if(EXISTS ${static_libc}/rcrt1.o)
    set(TARSEL_STATIC_KIND static-pie)
  else()
    set(TARSEL_STATIC_KIND static)
  endif()
elseif(NOT TARSEL_STATIC_KIND MATCHES "^(static|static-pie)$" OR
       (TARSEL_STATIC_KIND STREQUAL "static-pie" AND NOT EXISTS ${static_libc}/rcrt1.o))
  message(FATAL_ERROR "TARSEL_STATIC_KIND=${TARSEL_STATIC_KIND} cannot be built for ${TARSEL_DEB_ARCH}")
endif()
# For the tests and the release: which of the two this target's static build is.
tarsel_hand_over(static-kind ${TARSEL_STATIC_KIND})
# What the static binary's C library and mimalloc are (read above), for the build record.
string(STRIP "${static_versions}" static_versions)
tarsel_hand_over(static-versions "${static_versions}")
tarsel_hand_over(static-sources ${TARSEL_STATIC_LIBRARIES}/sources)

# tarsel_static_executable(NAME SOURCE...): an executable linked like tarsel_probe_static.
# -B and -L take the start files and libc.a from the unpacked C library before the compiler's
# own. No -static-libstdc++ or -static-libgcc: g++ turns them into -Bstatic/-Bdynamic pairs,
# and the -Bdynamic would make the C library shared again.
function(tarsel_static_executable name)
  add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/src/static_start.cpp)
  target_link_libraries(${name} PRIVATE tarsel_probe_lib tarsel_allocator_linked_in)
  # The C library's start-up allocations too go through src/static_start.cpp.
  target_link_options(${name} PRIVATE -${TARSEL_STATIC_KIND} -B${static_libc}/ -L${static_libc}
                      LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc)
endfunction()

tarsel_static_executable(tarsel_probe_static ${PROJECT_SOURCE_DIR}/src/main.cpp)
tarsel_record_link(tarsel_probe_static static-link-line)
# The C library's files and mimalloc's archive, which no installed package owns, with what
# they came from, for readers/embedded-code.
file(REAL_PATH ${TARSEL_STATIC_LIBRARIES} static_libraries_path)
file(STRINGS ${TARSEL_STATIC_LIBRARIES}/owners owner_lines)
list(TRANSFORM owner_lines PREPEND ${static_libraries_path}/)
list(JOIN owner_lines "\n" static_owners)
file(GENERATE OUTPUT ${TARSEL_HAND_OVER}/static-owners CONTENT "${static_owners}\n$<TARGET_FILE:tarsel_mimalloc_static>\tmimalloc\t${mimalloc_version}\tsource\tmimalloc\t${mimalloc_version}\n")
