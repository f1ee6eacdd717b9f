// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel {

/// Says "tarsel_probe: out of memory" on standard error and ends the process with status 1,
/// allocating nothing on the way.
[[noreturn]] void exit_out_of_memory() noexcept;

/// Records that an allocation has failed for good (operator new is about to throw
/// std::bad_alloc). Safe to call on any path; it allocates nothing.
void note_allocation_failed() noexcept;

/// Makes std::terminate tell why it was called: memory ran out when a std::bad_alloc is in
/// flight, or when none is but an allocation has failed (the C++ runtime terminates when it
/// cannot allocate the exception it was about to throw); said the same way as
/// exit_out_of_memory(). Any other reason is a programming error and takes the fatal path.
void report_out_of_memory_on_terminate() noexcept;

}  // namespace tarsel
