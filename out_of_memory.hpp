// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel {

/// Says "tarsel_probe: out of memory" on standard error and ends the process with status 1,
/// allocating nothing on the way.
[[noreturn]] void exit_out_of_memory() noexcept;

/// Makes std::terminate report memory exhaustion the same way when that is why it was called:
/// the C++ runtime terminates when it cannot allocate the std::bad_alloc it was about to throw.
void report_out_of_memory_on_terminate() noexcept;

}  // namespace tarsel
