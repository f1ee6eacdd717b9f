// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "utf.hpp"

namespace tarsel {
namespace {

// Table tests for the conversions between UTF-8 and UTF-16, malformed input included. Each row
// gives an input and its exact result, and SCOPED_TRACE names the failing row; a last test sends
// one text through both directions.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u16string units;
};

// The decoder never validates: the lead byte decides the length, later bytes give six bits each.
TEST(FromUtf8Lenient, DecodesByLeadByteAlone) {
  // In the stray continuation row, 0x80 counts as a two-byte lead: its low five bits are 0 and
  // 0x41 gives 1, hence unit 0x0001.
  const DecodeCase cases[] = {
      {"ascii", "x", u"x"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"euro sign", "\xE2\x82\xAC", u"\u20AC"},
      {"outside the BMP", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"stray continuation leads a pair", "\x80\x41", {0x0001}},
      {"overlong slash", "\xC0\xAF", u"/"},
      {"four-byte form of a BMP value", "\xF0\x82\x82\xAC", u"\u20AC"},
      {"above U+10FFFF", "\xF7\xBF\xBF\xBF", {0xDFBF, 0xDFFF}},
      {"incomplete tail", "ab\xE2\x82", u"ab\uFFFD"},
      {"lone lead at the end", "a\xF0", u"a\uFFFD"},
      {"empty", "", u""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(from_utf8_lenient(c.bytes), c.units);
  }
}

struct EncodeCase {
  const char* what;
  std::u16string units;
  std::string bytes;
};

TEST(ToUtf8, EncodesCodePointsAndLoneSurrogates) {
  const EncodeCase cases[] = {
      {"ascii", u"moon", "moon"},
      {"two bytes", u"\u00E9", "\xC3\xA9"},
      {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
      {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"lone low surrogate", {0xDE00, u'a'}, "\xED\xB8\x80" "a"},
      {"lone high surrogate", {0xD83D, u'a'}, "\xED\xA0\xBD" "a"},
      {"high surrogate at the end", {u'a', 0xD83D}, "a\xED\xA0\xBD"},
      {"NUL is a unit like any other", {u'a', 0, u'b'}, std::string("a\0b", 3)},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_utf8(c.units), c.bytes);
    // utf8_length must agree with the bytes written, since to_utf8 sizes its buffer by it.
    EXPECT_EQ(utf8_length(c.units), c.bytes.size());
  }
}

// Lone surrogates survive both directions, so malformed command output is shown as it came.
TEST(ToUtf8, RoundTripsThroughTheDecoder) {
  // 0xDFFF before 0xD83D is low then high, so the two are not joined; 0xD83D and 0xDE00 do form a
  // pair.
  const std::u16string text = {u'v', 0xD800, u'1', 0xDFFF, 0xD83D, 0xDE00, 0xFFFF};
  EXPECT_EQ(from_utf8_lenient(to_utf8(text)), text);
}

}  // namespace
}  // namespace tarsel
