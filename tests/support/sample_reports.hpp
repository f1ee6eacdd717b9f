// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel::testing {

/// The whole report of a host without the toolchain and without any runtime, as rendered
/// (the program adds one line feed when it writes it).
inline constexpr const char* kNothingFoundReport =
    "WASM Runtime Environment Report\n"
    "================================\n"
    "Version:\n"
    "  MoonBit : unknown\n"
    "\n"
    "Installed WASM Runtimes:\n"
    "  (no WASM runtimes detected on this system)\n"
    "\n"
    "Uninstalled Runtimes:\n"
    "  [ ] wasmtime\n"
    "  [ ] wasmer\n"
    "  [ ] wazero\n"
    "  [ ] node\n"
    "  [ ] bun\n"
    "  [ ] deno";

}  // namespace tarsel::testing
