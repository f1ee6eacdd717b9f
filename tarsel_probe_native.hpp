// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "tarsel_probe.hpp"

namespace tarsel {

/// The command that starts `kind`; any value past the table is "deno".
std::u16string_view runtime_name(RuntimeKind kind);

/// The argument that asks `kind` for its version: "version" for wazero, "--version" otherwise.
std::u16string_view runtime_version_flag(RuntimeKind kind);

/// Looks `kind` up with `which` and, when found, asks it for its version.
RuntimeProbe probe_runtime(RuntimeKind kind);

/// Asks the toolchain for its version, then probes every runtime in kind order.
WASMEnvReport probe_all();

}  // namespace tarsel
