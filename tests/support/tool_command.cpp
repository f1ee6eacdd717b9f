// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "support/tool_command.hpp"

#include <cstdlib>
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

bool testing_static_build() {
  const char* value = std::getenv("TARSEL_TEST_STATIC");
  return value != nullptr && std::string_view(value) == "1";
}

// The static build's helpers are named after the dynamic build's, with "_static".
static std::string of_build(const char* dynamic) {
  return testing_static_build() ? std::string(dynamic) + "_static" : std::string(dynamic);
}

// TARSEL_TEST_BINARY names a program built elsewhere (a package's), which the tests of the
// program run against in place of the build's own.
std::string tool_binary() {
  const char* given = std::getenv("TARSEL_TEST_BINARY");
  return given != nullptr && *given != '\0' ? std::string(given) : of_build(TARSEL_PROBE_BIN);
}
std::string panic_helper_binary() { return of_build(PANIC_HELPER_BIN); }
std::string failing_popen_binary() { return of_build(FAILING_POPEN_BIN); }

std::vector<std::string> tool_command() { return target_command(tool_binary()); }

bool tool_is_emulated() { return !kEmulator.empty(); }

}  // namespace tarsel::testing
