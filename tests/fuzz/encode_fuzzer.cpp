// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Properties of the UTF-16 to UTF-8 encoder on arbitrary code units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit != 0) text += unit;  // texts of the program never hold U+0000
  }
  const std::string bytes = tarsel::to_utf8(text);
  if (bytes.size() != tarsel::utf8_length(text)) std::abort();
  if (tarsel::from_utf8_lenient(bytes) != text) std::abort();  // every unit comes back, lone surrogates too
  return 0;
}
