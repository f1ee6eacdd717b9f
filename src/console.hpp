// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarsel {

/// Writes all of `bytes` to `fd`. A descriptor left non-blocking by the parent is waited on
/// whenever it is full, and interrupted writes are resumed. Returns 0, or the errno of the
/// write that failed.
int write_all(int fd, std::string_view bytes);

}  // namespace tarsel
