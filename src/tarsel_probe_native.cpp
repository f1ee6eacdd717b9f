// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "tarsel_probe_native.hpp"

#include <cerrno>
#include <string>

#include "probe.hpp"
#include "program_file.hpp"

namespace tarsel {

std::u16string_view runtime_name(RuntimeKind kind) {
  switch (kind) {
    case RuntimeKind::Wasmtime: return u"wasmtime";
    case RuntimeKind::Wasmer: return u"wasmer";
    case RuntimeKind::Wazero: return u"wazero";
    case RuntimeKind::Node: return u"node";
    case RuntimeKind::Bun: return u"bun";
    default: return u"deno";
  }
}

std::u16string_view runtime_version_flag(RuntimeKind kind) {
  return kind == RuntimeKind::Wazero ? u"version" : u"--version";
}

namespace {

// A command gave an answer that a shell running nothing also gives. Unless the shell, started by
// itself, works out the status it is asked for, no command can run as written. A shell that
// works may still be unable to open a script under the descriptor limit (Debian's `which` and
// many runtimes' launchers are scripts): then the table is what stops the commands.
void require_working_shell() {
  const ShellTrial trial = try_shell();
  if (trial.start_error != 0) throw CannotRunCommands{SystemError{trial.start_error}, kShellPath};
  if (!trial.works()) throw CannotRunCommands{trial.end, kShellPath};
  if (too_few_descriptors_for_scripts()) throw CannotRunCommands{SystemError{EMFILE}};
}

// What a command that ran came to: its output, and how its shell ended.
struct Answer {
  std::optional<std::u16string> output;
  ProcessEnd end;
};

// A command that never ran says nothing about the host; reporting on would be reporting a guess.
Answer run_on_host(const std::u16string& command, AnswerCheck accept = nullptr) {
  CommandOutcome outcome = run_command(command, accept);
  if (outcome.start_error != 0 || !outcome.end) {
    throw CannotRunCommands{SystemError{outcome.start_error != 0 ? outcome.start_error : ECHILD}, outcome.start_subject};
  }
  return {std::move(outcome.output), *outcome.end};
}

// Killed by a signal, or so it seems: a shell reports a child it ran that was killed as 128 + the
// signal. Programs rarely die by a signal; a shell that dies before running them does. The guess
// only decides that the trial runs; the error line always says how the process really ended.
bool may_have_been_killed(const ProcessEnd& end) { return end.killed || end.number > 128; }

// No usable `which`: the shell searches PATH itself, as a `which` would, with nothing but what
// every POSIX shell has built in whatever PATH holds (`unset`, `command`, `exit`); `printf` and
// `[` are not among them. `command -v` also names a shell function (bash exports them to its
// children) by its bare name: the function goes first. Its answer, always 0 or 1 here, is still
// no `which`'s: a program found through an empty PATH entry bare (dash) or under the working
// directory's path (bash, mksh, yash), a built-in bare, and a file that may not be executed
// (busybox's ash), a path quoted as the shell would read it (ksh93). So the program checks that
// the bytes name a regular file that may be executed, before they are decoded (a folder's name
// need not be UTF-8), and shows a bare one as ./NAME and a quoted one as the path it stands for.
std::u16string shell_look_up(const std::u16string& name) {
  return u"unset -f " + name + u" 2>/dev/null; command -v " + name + u" 2>/dev/null || exit 1";
}

std::optional<std::u16string> look_up(const std::u16string& name) {
  // What a `which` prints is its own: shown as it comes, whether or not it names a file here.
  Answer which = run_on_host(u"which " + name + u" 2>/dev/null");
  if (which.output) return std::move(which.output);
  if (which.end.exited_with(1)) return std::nullopt;
  // A `which` never ends 0 having printed nothing; a shell that runs nothing (`true`) does.
  if (which.end.exited_with(0)) {
    require_working_shell();
    return std::nullopt;
  }
  // The shell's own 127 and 126: it found no `which`, or could not run the one it found. Any
  // other end is no answer, from a `which` or from a shell that runs nothing: the trial says
  // which of the two.
  if (!which.end.exited_with(127) && !which.end.exited_with(126)) {
    require_working_shell();
    throw CannotRunCommands{which.end, "which"};
  }
  // The shell's own answer is 0 or 1; any other end (its loader's 127, a signal) is a shell that
  // ran nothing.
  Answer shell = run_on_host(shell_look_up(name), names_program_file);
  if (!shell.end.exited_with(0) && !shell.end.exited_with(1)) throw CannotRunCommands{shell.end, kShellPath};
  return std::move(shell.output);
}

}  // namespace

RuntimeProbe probe_runtime(RuntimeKind kind) {
  const std::u16string name(runtime_name(kind));
  std::optional<std::u16string> path = look_up(name);
  if (!path) return {name, kind, false, std::nullopt, std::nullopt};
  // The bare name again, not the path `which` printed: the shell searches PATH once more.
  const std::u16string version_cmd = name + u" " + std::u16string(runtime_version_flag(kind)) + u" 2>/dev/null";
  Answer version = run_on_host(version_cmd);
  if (may_have_been_killed(version.end)) require_working_shell();
  return {name, kind, true, std::move(version.output), std::move(path)};
}

WASMEnvReport probe_all() {
  Answer moon = run_on_host(u"moon --version 2>/dev/null");
  // A working shell prints the version, or answers 127 for a `moon` it cannot find. Any other
  // answer may be a shell that runs nothing (`true`, `false`, one that always exits 2): only
  // such answers pay for the trial.
  if (!moon.output && !moon.end.exited_with(127)) require_working_shell();
  std::vector<RuntimeProbe> runtimes;
  runtimes.reserve(std::size(kAllRuntimes));
  for (RuntimeKind kind : kAllRuntimes) runtimes.push_back(probe_runtime(kind));
  return {moon.output ? std::move(*moon.output) : std::u16string(u"unknown"), std::move(runtimes)};
}

}  // namespace tarsel
