// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Properties of the lenient decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "utf.hpp"

namespace {

// Strict well-formedness: shortest forms only, no surrogates, nothing above U+10FFFF, no NUL.
bool is_well_formed_without_nul(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    std::size_t n;
    char32_t min, c;
    if (lead == 0) return false;
    if (lead < 0x80) { n = 1; min = 0; c = lead; }
    else if ((lead & 0xE0) == 0xC0) { n = 2; min = 0x80; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { n = 3; min = 0x800; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { n = 4; min = 0x10000; c = lead & 0x07; }
    else return false;
    if (n > s.size() - i) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return false;
      c = c << 6 | (b(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer is exactly `size` bytes: AddressSanitizer catches any read past it.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = tarsel::from_utf8_lenient(bytes);
  if (tarsel::from_utf8_lenient(bytes) != text) std::abort();  // deterministic
  if (text.size() > size) std::abort();  // never more units than bytes
  if (is_well_formed_without_nul(bytes) && tarsel::to_utf8(text) != bytes) std::abort();
  return 0;
}
