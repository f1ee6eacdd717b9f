// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace tarsel::testing {

/// The command line that runs the built tarsel_probe: the binary itself, or the binary behind
/// the emulator that the build names for a foreign architecture.
std::vector<std::string> tool_command();

/// True when the binary runs under an emulator rather than natively.
bool tool_is_emulated();

}  // namespace tarsel::testing
