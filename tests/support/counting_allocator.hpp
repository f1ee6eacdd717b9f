// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <vector>

namespace tarsel::testing {

// Linked only into a test binary built with -Wl,--wrap for malloc, realloc, free, operator new
// and operator delete: the code under test calls the real functions, and the link reroutes them.

enum class AllocKind { Malloc, Realloc, New };

struct Allocation {
  AllocKind kind;
  std::size_t size;
};

/// Records every allocation and release from now on; when `fail_at` > 0, the fail_at-th
/// allocation fails (malloc and realloc return null, operator new throws std::bad_alloc).
void start_recording(std::size_t fail_at = 0);

/// Stops recording and returns what was allocated, in order.
std::vector<Allocation> stop_recording();

/// Successful allocations minus releases while recording: what the recorded code still holds.
long outstanding_blocks();

}  // namespace tarsel::testing
