// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

/// The shell popen runs every command line with.
inline constexpr char kShellPath[] = "/bin/sh";

/// What running one command line came to. Exactly one of three things happened: the command
/// ran and gave output; it ran and gave none (failed, or printed only white space); or it could
/// not be started or waited for at all (`start_error` is set).
struct CommandOutcome {
  std::optional<std::u16string> output;  // trimmed standard output of a command that exited 0
  std::optional<int> exit_code;          // the shell's exit code, when it ran and exited normally
  int signal = 0;                        // the signal that ended the shell (or what it became), if any
  int start_error = 0;                   // errno of the pipe, child or wait that failed; 0 if it ran
  const char* start_subject = nullptr;   // the file `start_error` is about ("/bin/sh"), if any
};

/// Runs `command` through /bin/sh and says what came of it. A pipe or child that cannot be
/// made for a passing reason (EAGAIN, ENOMEM, EINTR) is retried a few times, with a growing
/// pause of well under a second in all, before it counts as not started. Throws std::bad_alloc
/// when the capture's own memory runs out: that says nothing about the command.
CommandOutcome run_command(std::u16string_view command);

/// How /bin/sh ended when started directly, with nothing to do and its output sent to
/// /dev/null: `start_error` is the errno of a spawn that failed; otherwise `status` is its wait
/// status, 0 for a shell that works.
struct ShellTrial {
  int start_error = 0;
  int status = 0;
};

/// Starts /bin/sh with nothing to do and waits for it. For telling a command that failed from a
/// shell that cannot run any command: only called once something has already gone wrong.
ShellTrial try_shell() noexcept;

/// run_command()'s output alone: the command's standard output with trailing white space
/// trimmed. Absent when the command cannot be started, ends with a non-zero status or by a
/// signal, or prints nothing but white space. Blocks until the command ends; throws
/// std::bad_alloc as run_command() does.
std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command);

}  // namespace tarsel
