// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "utf.hpp"

#include "guarded_at.hpp"

namespace tarsel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls `emit` with each code point of `text`.
template <class Emit>
void each_code_point(std::u16string_view text, Emit&& emit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = guarded_at(text, i);
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(guarded_at(text, i + 1))) {
      // The pair D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. The extra ++i below
      // keeps the low half from being emitted again.
      c = (c - 0xD800) * 0x400 + (guarded_at(text, i + 1) - 0xDC00) + 0x10000;
      ++i;
    }
    emit(c);
  }
}

std::size_t encoded_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c <= 0xFFFF ? 3 : 4; }

// A stray continuation byte (80 to BF) counts as the lead of two bytes, so it takes the next byte
// with it: BF 41 decodes to the single unit 07C1. F8 to FF count as leads of four. The result is
// never 0, so the decoding loop always moves on.
std::size_t sequence_size(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Calls `emit` with each UTF-16 unit that `bytes` decodes to.
template <class Emit>
void each_decoded_unit(std::string_view bytes, Emit&& emit) {
  auto byte = [&](std::size_t i) -> char32_t { return static_cast<unsigned char>(guarded_at(bytes, i)); };
  auto tail = [&](std::size_t i) -> char32_t { return byte(i) & 0x3F; };
  for (std::size_t i = 0; i < bytes.size();) {
    const char32_t lead = byte(i);
    const std::size_t n = sequence_size(static_cast<unsigned char>(lead));
    // Compared by subtraction, which cannot wrap since i < bytes.size(). Past this check tail(i +
    // 1) to tail(i + n - 1) are in range.
    if (n > bytes.size() - i) {
      emit(kReplacement);
      return;
    }
    switch (n) {
      case 1:
        emit(static_cast<char16_t>(lead));
        break;
      case 2:
        emit(static_cast<char16_t>((lead & 0x1F) << 6 | tail(i + 1)));
        break;
      case 3:
        emit(static_cast<char16_t>((lead & 0x0F) << 12 | tail(i + 1) << 6 | tail(i + 2)));
        break;
      default: {
        const char32_t v = (lead & 0x07) << 18 | tail(i + 1) << 12 | tail(i + 2) << 6 | tail(i + 3);
        if (v > 0xFFFF) {
          // Values above 10FFFF are not stopped here: F4 90 80 80 gives v = 0x110000, and the
          // first unit becomes 0xD800 + 0x400 = DC00.
          emit(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
          emit(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        } else {
          // A four-byte form of a small value needs one unit: F8 80 80 81 gives 0001.
          emit(static_cast<char16_t>(v));
        }
      }
    }
    i += n;
  }
}

}  // namespace

std::size_t utf8_length(std::u16string_view text) {
  std::size_t len = 0;
  each_code_point(text, [&](char32_t c) { len += encoded_size(c); });
  return len;
}

char* utf8_write(std::u16string_view text, char* out) {
  each_code_point(text, [&](char32_t c) {
    // `out` is captured by reference, so it advances across code points and ends one past the last
    // byte.
    auto put = [&](char32_t b) { *out++ = static_cast<char>(b); };
    switch (encoded_size(c)) {
      case 1:
        put(c);
        break;
      case 2:
        put(0xC0 | c >> 6);
        put(0x80 | (c & 0x3F));
        break;
      case 3:
        // U+20AC becomes E2 82 AC.
        put(0xE0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
        break;
      default:
        put(0xF0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3F));
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
  });
  return out;
}

std::string to_utf8(std::u16string_view text) {
  std::string out(utf8_length(text), '\0');
  utf8_write(text, out.data());
  return out;
}

std::u16string from_utf8_lenient(std::string_view bytes) {
  std::size_t utf16_len = 0;
  each_decoded_unit(bytes, [&](char16_t) { ++utf16_len; });
  std::u16string text(utf16_len, u'\0');
  std::size_t out_idx = 0;
  // The same walk over the same bytes emits as many units as the first pass counted, so out_idx
  // stays below utf16_len.
  each_decoded_unit(bytes, [&](char16_t u) { guarded_at(text, out_idx++) = u; });
  return text;
}

}  // namespace tarsel
