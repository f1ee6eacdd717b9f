// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

/// Runs `command` through /bin/sh and returns its standard output with trailing white space
/// trimmed. Absent when the command cannot be started, ends with a non-zero status or by a
/// signal, prints nothing but white space, or an allocation fails. Blocks until the command ends.
std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command);

}  // namespace tarsel
