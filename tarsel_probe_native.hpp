// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "tarsel_probe.hpp"

namespace tarsel {

/// The command that starts `kind`; any value past the table is "deno".
std::u16string_view runtime_name(RuntimeKind kind);

/// The argument that asks `kind` for its version: "version" for wazero, "--version" otherwise.
std::u16string_view runtime_version_flag(RuntimeKind kind);

/// Thrown when a command could not be started or waited for, or ended without giving the answer
/// it is there for (a shell that runs nothing, a look-up killed by a signal): the host was never
/// asked, so no answer about it can be given. A plain value: looking at it needs no type check
/// that could itself want a descriptor, a thread or memory.
struct CannotRunCommands {
  int error;                      // the errno of the pipe, child or wait that failed; 0 when `status` says
  const char* subject = nullptr;  // what the errno or status is about ("/bin/sh", "which"), if any
  int status = 0;                 // how `subject` ended (a wait status), when `error` is 0
};

/// Looks `kind` up with `which` (with the shell's `command -v` where the shell can find or run
/// no `which`) and, when found, asks it for its version. Throws CannotRunCommands (ENOMEM among
/// them, the kernel's for a child: memory that ran out), and std::bad_alloc as the capture does.
RuntimeProbe probe_runtime(RuntimeKind kind);

/// Asks the toolchain for its version, then probes every runtime in kind order. Throws as
/// probe_runtime() does.
WASMEnvReport probe_all();

}  // namespace tarsel
