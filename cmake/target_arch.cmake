# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# TARSEL_DEB_ARCH: the Debian name of the architecture the compiler builds for (amd64, arm64,
# i386), taken from the target triple and never from the machine doing the build. It is also
# written to target-arch in the build folder, for the scripts.
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
                OUTPUT_VARIABLE target_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[^-]+" target_cpu "${target_triple}")
if(target_cpu STREQUAL "x86_64")
  set(TARSEL_DEB_ARCH amd64)
elseif(target_cpu STREQUAL "aarch64")
  set(TARSEL_DEB_ARCH arm64)
elseif(target_cpu MATCHES "^i[3-6]86$")
  set(TARSEL_DEB_ARCH i386)
else()
  message(FATAL_ERROR "no Debian architecture known for the target ${target_triple}")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/target-arch "${TARSEL_DEB_ARCH}\n")
