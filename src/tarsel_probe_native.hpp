// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <variant>

#include "probe.hpp"
#include "tarsel_probe.hpp"

namespace tarsel {

/// The command that starts `kind`; any value past the table is "deno".
std::u16string_view runtime_name(RuntimeKind kind);

/// The argument that asks `kind` for its version: "version" for wazero, "--version" otherwise.
std::u16string_view runtime_version_flag(RuntimeKind kind);

/// An errno: what the kernel or the C library said of a pipe, child or wait that failed.
struct SystemError {
  int number;
};

/// Thrown when a command could not be started or waited for, or ended without giving the answer
/// it is there for (a shell that runs nothing, a look-up killed by a signal): the host was never
/// asked, so no answer about it can be given. A plain value: looking at it needs no type check
/// that could itself want a descriptor, a thread or memory.
struct CannotRunCommands {
  std::variant<SystemError, ProcessEnd> reason;  // the error, or how `subject` ended
  const char* subject = nullptr;                 // what the reason is about ("/bin/sh", "which"), if any
};

/// Looks `kind` up with `which` (with the shell's `command -v` where the shell can find or run
/// no `which`) and, when found, asks it for its version. Throws CannotRunCommands (ENOMEM among
/// them, the kernel's for a child: memory that ran out), and std::bad_alloc as the capture does.
RuntimeProbe probe_runtime(RuntimeKind kind);

/// Asks the toolchain for its version, then probes every runtime in kind order. Throws as
/// probe_runtime() does.
WASMEnvReport probe_all();

}  // namespace tarsel
