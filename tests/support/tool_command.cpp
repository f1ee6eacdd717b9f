// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "support/tool_command.hpp"

#include <string_view>

namespace tarsel::testing {
namespace {

// The emulator and its arguments, '|'-separated; empty for a native build.
constexpr std::string_view kEmulator = TARSEL_EMULATOR;

}  // namespace

std::vector<std::string> target_command(const std::string& program) {
  std::vector<std::string> argv;
  std::string_view rest = kEmulator;
  while (!rest.empty()) {
    const std::size_t end = rest.find('|');
    if (end != 0) argv.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  argv.push_back(program);
  return argv;
}

std::vector<std::string> tool_command() { return target_command(TARSEL_PROBE_BIN); }

bool tool_is_emulated() { return !kEmulator.empty(); }

}  // namespace tarsel::testing
