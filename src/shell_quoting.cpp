// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "shell_quoting.hpp"

#include "utf.hpp"

namespace tarsel {
namespace {

// Yields -1 for a non-digit, which hex_number uses as its stop test before asking again for the
// value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads hex digits at `at`: inside [ ] when one opens there (any count), else at most `most`.
// Absent when there is none, or a bracket is left open.
std::optional<unsigned long> hex_number(std::string_view s, std::size_t& at, std::size_t most) {
  const bool bracketed = at < s.size() && s[at] == '[';
  if (bracketed) {
    ++at;
    // Eight digits fill 32 bits, the least an unsigned long holds, so the value cannot wrap. A
    // ninth digit ends the loop short of the ']' and the number is refused.
    most = 8;
  }
  unsigned long value = 0;
  std::size_t digits = 0;
  while (at < s.size() && digits < most && hex_value(s[at]) >= 0) {
    value = value * 16 + static_cast<unsigned long>(hex_value(s[at++]));
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (bracketed) {
    if (at >= s.size() || s[at] != ']') return std::nullopt;
    ++at;
  }
  return value;
}

// Goes through UTF-16 because to_utf8 takes that. U+1F600 less 0x10000 is 0xF600, giving the pair
// D83D DE00. The caller's limit of 0x10FFFF keeps the first unit at or below DBFF.
void append_code_point(std::string& out, unsigned long cp) {
  std::u16string units;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    units = {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
  } else {
    units = {static_cast<char16_t>(cp)};
  }
  out += to_utf8(units);
}

std::optional<std::string> dollar_quoted(std::string_view s) {
  std::string out;
  std::size_t at = 0;
  while (at < s.size()) {
    const char c = s[at++];
    if (c == '\'') return std::nullopt;  // the quote ended before the word did
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash in last place escaped the quote that seemed to close the word, so the word is
    // unfinished.
    if (at == s.size()) return std::nullopt;
    const char e = s[at++];
    switch (e) {
      case '\\': case '\'': case '"': case '?': out += e; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'e': case 'E': out += '\x1b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'c':
        if (at == s.size()) return std::nullopt;
        // Keeps the low five bits: 'A' (0x41) and 'a' (0x61) both give byte 1.
        out += static_cast<char>(s[at++] & 0x1F);
        break;
      case 'x': {
        const std::optional<unsigned long> byte = hex_number(s, at, 2);
        // Brackets admit values beyond a byte: \x[141] is refused, not cut down to 0x41.
        if (!byte || *byte > 0xFF) return std::nullopt;
        out += static_cast<char>(*byte);
        break;
      }
      case 'u': case 'U': {
        const std::optional<unsigned long> cp = hex_number(s, at, e == 'u' ? 4 : 8);
        if (!cp || *cp > 0x10FFFF) return std::nullopt;
        append_code_point(out, *cp);
        break;
      }
      default: {
        if (e < '0' || e > '7') return std::nullopt;
        unsigned value = static_cast<unsigned>(e - '0');
        // Takes at most two further digits: \101 is 65, 'A', while \400 is 256 and refused below.
        for (int more = 0; more < 2 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++more) {
          value = value * 8 + static_cast<unsigned>(s[at++] - '0');
        }
        if (value > 0xFF) return std::nullopt;
        out += static_cast<char>(value);
      }
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> unquoted_shell_word(std::string_view word) {
  // The size test stops a lone quote from serving as both opening and closing one.
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') {
    const std::string_view inner = word.substr(1, word.size() - 2);
    // A quote inside means several joined pieces, such as 'a'\''b', which are not decoded.
    if (inner.find('\'') != std::string_view::npos) return std::nullopt;
    return std::string(inner);
  }
  // Three characters at least, so that the quote after the dollar is not also the closing one and
  // size - 3 cannot wrap.
  if (word.size() >= 3 && word.substr(0, 2) == "$'" && word.back() == '\'') {
    return dollar_quoted(word.substr(2, word.size() - 3));
  }
  return std::nullopt;
}

}  // namespace tarsel
