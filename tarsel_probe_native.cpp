// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "tarsel_probe_native.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "probe.hpp"
#include "utf.hpp"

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

// A command ended in a way that may be the shell's doing rather than the program's: unless the
// shell runs when started by itself, no command can run as written.
void require_working_shell() {
  const ShellTrial trial = try_shell();
  if (trial.start_error != 0) throw CannotRunCommands{trial.start_error, kShellPath};
  if (trial.status != 0) throw CannotRunCommands{0, kShellPath, trial.status};
}

// The signal that ended the command: the shell's own end, or the one the shell reports as 128 +
// the signal for a command it ran as a child. 0 when it ended by itself.
int killed_by(const CommandOutcome& outcome) {
  if (outcome.signal != 0) return outcome.signal;
  return outcome.exit_code > 128 ? *outcome.exit_code - 128 : 0;
}

// How the command ended, as a wait status, for the error line.
int wait_status(const CommandOutcome& outcome) {
  const int signal = killed_by(outcome);
  return signal != 0 ? W_EXITCODE(0, signal) : W_EXITCODE(outcome.exit_code.value_or(0), 0);
}

// A command that never ran says nothing about the host; reporting on would be reporting a guess.
CommandOutcome run_on_host(const std::u16string& command) {
  CommandOutcome outcome = run_command(command);
  if (outcome.start_error != 0) throw CannotRunCommands{outcome.start_error, outcome.start_subject};
  // Programs rarely die by a signal; a shell that dies before running them does.
  if (killed_by(outcome) != 0) require_working_shell();
  return outcome;
}

// The shell's own exit codes for a command it could not find (127) or could not run (126).
bool shell_could_not_run(std::optional<int> exit_code) { return exit_code == 127 || exit_code == 126; }

// What a `which` prints of a program in the working directory: "./NAME", and only for a file
// that is there and may be executed, as a `which` checks.
std::optional<std::u16string> as_which_shows(std::u16string found) {
  if (found.find(u'/') == std::u16string::npos) found.insert(0, u"./");
  const std::string file = to_utf8(found);
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) != 0) {
    return std::nullopt;
  }
  return found;
}

std::optional<std::u16string> look_up(const std::u16string& name) {
  CommandOutcome which = run_on_host(u"which " + name + u" 2>/dev/null");
  if (which.output || which.exit_code == 0 || which.exit_code == 1) return std::move(which.output);
  // No usable `which` is no answer about `name`: ask the shell itself, which searches PATH alike.
  if (!shell_could_not_run(which.exit_code)) {
    // A `which` ends with 0 or 1. Any other end, in a shell that works, still gave no answer.
    throw CannotRunCommands{0, "which", wait_status(which)};
  }
  // The shell's own answer is 0 or 1; any other end (its loader's 127, a signal) is a shell that
  // ran nothing.
  CommandOutcome shell = run_on_host(u"command -v " + name + u" 2>/dev/null || exit 1");
  if (shell.exit_code != 0 && shell.exit_code != 1) throw CannotRunCommands{0, kShellPath, wait_status(shell)};
  // An empty entry in PATH is the working directory: there the shell prints the bare name, where
  // a `which` prints "./NAME". A shell function or built-in is printed bare too, and is no program.
  return shell.output ? as_which_shows(std::move(*shell.output)) : std::nullopt;
}

}  // namespace

RuntimeProbe probe_runtime(RuntimeKind kind) {
  const std::u16string name(runtime_name(kind));
  std::optional<std::u16string> path = look_up(name);
  if (!path) return {name, kind, false, std::nullopt, std::nullopt};
  // The bare name again, not the path `which` printed: the shell searches PATH once more.
  const std::u16string version_cmd = name + u" " + std::u16string(runtime_version_flag(kind)) + u" 2>/dev/null";
  return {name, kind, true, run_on_host(version_cmd).output, std::move(path)};
}

WASMEnvReport probe_all() {
  std::optional<std::u16string> moon = run_on_host(u"moon --version 2>/dev/null").output;
  std::vector<RuntimeProbe> runtimes;
  runtimes.reserve(std::size(kAllRuntimes));
  for (RuntimeKind kind : kAllRuntimes) runtimes.push_back(probe_runtime(kind));
  return {moon ? std::move(*moon) : std::u16string(u"unknown"), std::move(runtimes)};
}

}  // namespace tarsel
