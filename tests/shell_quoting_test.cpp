// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell_quoting.hpp"

namespace tarsel {
namespace {

struct QuotingCase {
  const char* what;
  std::string word;                  // as ksh93's command -v prints it
  std::optional<std::string> bytes;  // what it stands for
};

// The forms ksh93 quotes a path in, read back to the path's own bytes; anything else is no
// quoted word, so a path that merely starts or ends with a quote is never taken apart.
TEST(UnquotedShellWord, ReadsTheQuotedFormsBack) {
  const QuotingCase cases[] = {
      {"a space, single quotes", "'/opt/a b/wasmer'", "/opt/a b/wasmer"},
      {"backslash and dollar inside single quotes", "'/o/back\\slash$x/w'", "/o/back\\slash$x/w"},
      {"a quote, dollar quotes", "$'/opt/it\\'s/w'", "/opt/it's/w"},
      {"a byte that is not UTF-8, bracketed", "$'/opt/caf\\x[e9]a/w'", "/opt/caf\xe9" "a/w"},
      {"a byte that is not UTF-8, two digits", "$'/opt/caf\\xe9/w'", "/opt/caf\xe9/w"},
      {"control characters", "$'\\t\\n\\r\\a\\b\\f\\v\\E\\e\\cA'", "\t\n\r\a\b\f\v\x1b\x1b\x01"},
      {"octal", "$'\\101\\0'", std::string("A\0", 2)},
      {"a code point, bracketed", "$'/o/\\u[202e]rtl'", "/o/\xe2\x80\xaertl"},
      {"a code point outside the BMP", "$'\\U0001F600'", "\xF0\x9F\x98\x80"},
      {"escaped backslash and double quote", "$'\\\\\\\"'", "\\\""},
      {"not quoted", "/usr/bin/wasmer", std::nullopt},
      {"quoted in part", "'/a'b'", std::nullopt},
      {"a quote alone", "'", std::nullopt},
      {"dollar quotes left open", "$'/a\\'", std::nullopt},
      {"an unknown escape", "$'\\q'", std::nullopt},
      {"a bracket left open", "$'\\x[e9'", std::nullopt},
      {"a byte above 255", "$'\\x[100]'", std::nullopt},
      {"a code point above U+10FFFF", "$'\\U00110000'", std::nullopt},
  };
  for (const QuotingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unquoted_shell_word(c.word), c.bytes);
  }
}

}  // namespace
}  // namespace tarsel
