// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel {

/// The runtimes the report covers, in report order.
enum class RuntimeKind : std::int32_t { Wasmtime = 0, Wasmer = 1, Wazero = 2, Node = 3, Bun = 4, Deno = 5 };

inline constexpr RuntimeKind kAllRuntimes[] = {RuntimeKind::Wasmtime, RuntimeKind::Wasmer,
                                               RuntimeKind::Wazero,   RuntimeKind::Node,
                                               RuntimeKind::Bun,      RuntimeKind::Deno};

/// What was found out about one runtime; built once and only read afterwards.
struct RuntimeProbe {
  const std::u16string name;
  const RuntimeKind kind;
  const bool installed;  // exactly when `path` is present
  const std::optional<std::u16string> version;
  const std::optional<std::u16string> path;
};

/// Everything one run learnt about the host.
struct WASMEnvReport {
  const std::u16string moon_version;         // "unknown" when the toolchain gave no answer
  const std::vector<RuntimeProbe> runtimes;  // one per RuntimeKind, in kind order
};

/// The report text, without a final line feed.
std::u16string report_to_string(const WASMEnvReport& report);

/// `text` with every line feed and carriage return turned into a space.
std::u16string inline_text(std::u16string_view text);

}  // namespace tarsel
