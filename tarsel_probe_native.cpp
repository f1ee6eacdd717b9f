// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "tarsel_probe_native.hpp"

#include "probe.hpp"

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

// A command that never ran says nothing about the host; reporting on would be reporting a guess.
CommandOutcome run_on_host(const std::u16string& command) {
  CommandOutcome outcome = run_command(command);
  if (outcome.start_error != 0) throw CannotRunCommands{outcome.start_error, outcome.start_subject};
  return outcome;
}

// The shell's own exit codes for a command it could not find (127) or could not run (126).
bool shell_could_not_run(std::optional<int> exit_code) { return exit_code == 127 || exit_code == 126; }

std::optional<std::u16string> look_up(const std::u16string& name) {
  CommandOutcome which = run_on_host(u"which " + name + u" 2>/dev/null");
  // No usable `which` is no answer about `name`: ask the shell itself, which searches PATH alike.
  if (!which.output && shell_could_not_run(which.exit_code)) {
    std::optional<std::u16string> found = run_on_host(u"command -v " + name + u" 2>/dev/null").output;
    // An empty entry in PATH is the working directory: there the shell prints the bare name,
    // where a `which` prints "./NAME". Shown as a `which` would show it.
    if (found && found->find(u'/') == std::u16string::npos) found->insert(0, u"./");
    return found;
  }
  return std::move(which.output);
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
