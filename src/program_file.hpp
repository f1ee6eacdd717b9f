// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace tarsel {

/// Whose ids judge whether a file may be executed: this process's effective ones (as execve
/// does), or its real ones (as a shell that drops the effective ones does).
enum class Ids { Effective, Real };

/// Whether `path` is a regular file that `ids` may execute.
bool is_executable_regular_file(const char* path, Ids ids) noexcept;

/// Whether a shell's `command -v` answer, in the bytes the shell printed, names a program as a
/// `which` would: a regular file that the real ids may execute, as the shell runs it. Rewrites
/// it into the path to show: a bare answer (a program found through an empty PATH entry, a
/// function, a built-in) is taken as the working directory's ./NAME, and a path the shell
/// quoted (ksh93) as the path it stands for.
/// Throws std::bad_alloc when there is no room for the path.
bool names_program_file(std::string& answer);

}  // namespace tarsel
