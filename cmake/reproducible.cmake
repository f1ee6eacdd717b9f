# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Keeps the folders of this checkout and of the build out of the binaries (debug information,
# and so the build ID), so that one commit builds to the same bytes wherever it is checked out.
# GCC and clang try the last map first: the build folder wins when it lies inside the sources.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
