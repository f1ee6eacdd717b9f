// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

/// The bytes a shell's quoted word stands for, where `word` is one: ksh93's `command -v` quotes a
/// path that holds a space, a quote or any byte it cannot print, as '...' (taken as it stands)
/// or as $'...' (with the backslash escapes \\ \' \" \? \a \b \e \E \f \n \r \t \v, \cX, octal
/// \NNN, hex \xHH and \x[HH], and \uHHHH, \UHHHHHHHH or \u[H...] for a code point in UTF-8).
/// Absent for anything else: a word not wholly quoted, or one with an escape not listed.
std::optional<std::string> unquoted_shell_word(std::string_view word);

}  // namespace tarsel
