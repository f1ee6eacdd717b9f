// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace tarsel::testing {

/// The command line that runs a program built for the target: the program itself, or the
/// program behind the emulator that the build names for a foreign architecture.
std::vector<std::string> target_command(const std::string& program);

/// target_command() of the built tarsel_probe.
std::vector<std::string> tool_command();

/// True when the binary runs under an emulator rather than natively.
bool tool_is_emulated();

}  // namespace tarsel::testing
