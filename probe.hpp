// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

/// What running one command line came to. Exactly one of three things happened: the command
/// ran and gave output; it ran and gave none (failed, printed only white space, or one of the
/// capture's own allocations failed); or it could not be started or waited for at all.
struct CommandOutcome {
  std::optional<std::u16string> output;  // trimmed standard output of a command that exited 0
  std::optional<int> exit_code;          // the shell's exit code, when it ran and exited normally
  int start_error = 0;                   // errno of the pipe, child or wait that failed; 0 if it ran
};

/// Runs `command` through /bin/sh and says what came of it. A pipe or child that cannot be
/// made for a passing reason (EAGAIN, ENOMEM, EINTR) is retried a few times, with a growing
/// pause of well under a second in all, before it counts as not started.
CommandOutcome run_command(std::u16string_view command);

/// run_command()'s output alone: the command's standard output with trailing white space
/// trimmed. Absent when the command cannot be started, ends with a non-zero status or by a
/// signal, prints nothing but white space, or an allocation fails. Blocks until the command ends.
std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command);

}  // namespace tarsel
