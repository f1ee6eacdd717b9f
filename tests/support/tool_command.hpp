// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace tarsel::testing {

/// The command line that runs a program built for the target: the program itself, or the
/// program behind the emulator that the build names for a foreign architecture.
std::vector<std::string> target_command(const std::string& program);

/// The built program under test, the dynamic build's or, with TARSEL_TEST_STATIC=1 in the
/// environment (the static.* tests), the static build's; and so for the test helpers built
/// like it; with TARSEL_TEST_BINARY=PATH, the program at PATH.
std::string tool_binary();
std::string panic_helper_binary();
std::string failing_popen_binary();

/// True when the tests run against the static build.
bool testing_static_build();

/// target_command() of tool_binary().
std::vector<std::string> tool_command();

/// True when the binary runs under an emulator rather than natively.
bool tool_is_emulated();

}  // namespace tarsel::testing
