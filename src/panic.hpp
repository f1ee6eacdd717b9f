// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel {

/// Reports a broken internal invariant and aborts: flushes standard output, then writes
/// "PanicError" and a stack trace of the caller to standard error.
[[noreturn]] void panic();

}  // namespace tarsel
