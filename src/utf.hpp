// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarsel {

// Text is UTF-16 inside the program and UTF-8 wherever it crosses the process boundary.
// Both directions size their result in a first pass and allocate once.

/// Bytes needed for the UTF-8 form of `text`. A high surrogate followed by a low one is one
/// code point; every other unit, a lone surrogate included, is encoded as its own value.
std::size_t utf8_length(std::u16string_view text);

/// Writes the UTF-8 form of `text` to `out`, which holds utf8_length(text) bytes; returns the end.
char* utf8_write(std::u16string_view text, char* out);

/// The UTF-8 form of `text`.
std::string to_utf8(std::u16string_view text);

/// Decodes command output without validating it: the lead byte alone decides how many bytes a
/// sequence takes, and the low six bits of each following byte are used as they are. A sequence
/// cut short by the end of `bytes` becomes one U+FFFD.
std::u16string from_utf8_lenient(std::string_view bytes);

}  // namespace tarsel
