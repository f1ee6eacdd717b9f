// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarsel {

/// Whether `path` is a regular file this process may execute (its effective ids decide, as
/// for `test -x`): what a `which` counts as a program.
bool is_executable_regular_file(const char* path) noexcept;

/// Whether a shell's `command -v` answer, in the bytes the shell printed, names a program as a
/// `which` would: a regular file that may be executed. A bare answer (a program found through an
/// empty PATH entry, a function or a built-in) is taken as the working directory's ./NAME.
/// Throws std::bad_alloc when there is no room for the path's copy.
bool names_program_file(std::string_view answer);

}  // namespace tarsel
