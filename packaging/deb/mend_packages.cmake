# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack once it has built the packages (CPACK_POST_BUILD_SCRIPTS): the binary package
# gets the Static-Built-Using field from what its link took (readers/embedded-code), and both are
# mended where CPack 3.25 cannot make them as Debian wants (packaging/deb/mend says how).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(deb ${package})
  elseif(package MATCHES "\\.ddeb$")
    set(ddeb ${package})
  endif()
endforeach()
if(NOT deb OR NOT ddeb)
  message(FATAL_ERROR "cpack made no .deb and .ddeb to mend: ${CPACK_PACKAGE_FILES}")
endif()
execute_process(COMMAND bash ${CPACK_TARSEL_SOURCE_DIR}/readers/embedded-code --field ${CPACK_TARSEL_BUILD_DIR}
                OUTPUT_VARIABLE static_built_using OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readers/embedded-code could not say what the binary embeds")
endif()
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/mend ${deb} ${ddeb} ${CPACK_PACKAGE_NAME} "${static_built_using}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not mend ${deb} and ${ddeb}")
endif()
