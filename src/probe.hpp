// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

/// The shell popen runs every command line with.
inline constexpr char kShellPath[] = "/bin/sh";

/// How a process ended, read from its wait status once: it exited with a status, or a signal
/// killed it. Nothing else turns one into the other.
struct ProcessEnd {
  bool killed = false;  // by a signal; otherwise it exited
  int number = 0;       // the signal, or the exit status

  static ProcessEnd of_wait_status(int status) noexcept;
  bool exited_with(int status) const noexcept { return !killed && number == status; }
  friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};

/// What running one command line came to. Exactly one of three things happened: the command
/// ran and gave output; it ran and gave none (failed, or printed only white space); or it could
/// not be started or waited for at all (`start_error` is set, and `end` is absent).
struct CommandOutcome {
  std::optional<std::u16string> output;  // trimmed standard output of a command that exited 0
  std::optional<ProcessEnd> end;         // how the shell ended, when it was started and waited for
  int start_error = 0;                   // errno of the pipe, child or wait that failed; 0 if it ran
  const char* start_subject = nullptr;   // the file `start_error` is about ("/bin/sh"), if any
};

/// Reads an answer in the bytes the command printed (trailing white space trimmed, not yet
/// decoded): whether it counts as output at all, rewriting it, where it does, into the bytes to
/// decode (a path as a shell quoted it, say, into the path).
using AnswerCheck = bool (*)(std::string& bytes);

/// Runs `command` through /bin/sh and says what came of it. A pipe or child that cannot be
/// made for a passing reason (EAGAIN, ENOMEM, EINTR) is retried a few times, with a growing
/// pause of well under a second in all, before it counts as not started. Whatever the shell
/// itself writes before the command line redirects it (its loader's complaint, say) goes where
/// this process's standard input comes from, /dev/null for the tool. Throws std::bad_alloc
/// when the capture's own memory runs out: that says nothing about the command. An answer that
/// `accept` refuses is no output, as if the command had printed nothing.
CommandOutcome run_command(std::u16string_view command, AnswerCheck accept = nullptr);

/// How /bin/sh ended when started directly on a line whose exit status it must work out,
/// `exit $((6 * 7))`, with its output sent to /dev/null: `start_error` is the errno of a spawn
/// that failed; otherwise `end` says how it ended, and works() whether that was the status asked
/// for. A program that ran nothing, or always ends the same way, gives some other end.
struct ShellTrial {
  static constexpr int kAskedStatus = 42;
  int start_error = 0;
  ProcessEnd end;
  bool works() const noexcept { return start_error == 0 && end.exited_with(kAskedStatus); }
};

/// Starts /bin/sh on its trial line and waits for it. For telling a command that failed from a
/// shell that cannot run any command: only called once something has already gone wrong.
ShellTrial try_shell() noexcept;

/// Whether the soft descriptor limit is too low for a shell to run a script: dash and busybox's
/// ash keep a script's descriptor at 10 or above, and each descriptor a redirection in it saves
/// above that, so under a limit of 10 they fail before a script's first line (Debian's `which`
/// is one) and just above it at its first redirection. Below 16 is taken as too low.
bool too_few_descriptors_for_scripts() noexcept;

/// run_command()'s output alone: the command's standard output with trailing white space
/// trimmed. Absent when the command cannot be started, ends with a non-zero status or by a
/// signal, or prints nothing but white space. Blocks until the command ends; throws
/// std::bad_alloc as run_command() does.
std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command);

}  // namespace tarsel
