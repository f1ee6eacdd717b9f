// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel {

/// Says "tarsel_probe: out of memory" on standard error and ends the process with status 1,
/// allocating nothing on the way.
[[noreturn]] void exit_out_of_memory() noexcept;

/// Throws std::bad_alloc for an allocation that has failed for good. Should the C++ runtime find
/// no room for the exception itself, it calls std::terminate before anything is in flight; the
/// handler below still knows that memory ran out.
[[noreturn]] void throw_bad_alloc();

/// Makes std::terminate tell why it was called: memory ran out when a std::bad_alloc is in
/// flight, or while throw_bad_alloc() is still making room for one; said the same way as
/// exit_out_of_memory(). Any other reason is a programming error and takes the fatal path, even
/// after an allocation failure that was caught and handled.
void report_out_of_memory_on_terminate() noexcept;

}  // namespace tarsel
