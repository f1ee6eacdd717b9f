// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Properties of reading a shell's quoted word back, on arbitrary bytes: it never reads outside
// the word, and any bytes quoted as ksh93 quotes them come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell_quoting.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tarsel::unquoted_shell_word(bytes);

  // Every byte as \x[HH], and single quotes around bytes that hold none.
  static const char kHex[] = "0123456789abcdef";
  std::string dollar = "$'";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    dollar.append("\\x[").append(1, kHex[b >> 4]).append(1, kHex[b & 0xF]).append("]");
  }
  dollar.append("'");
  if (tarsel::unquoted_shell_word(dollar) != std::optional<std::string>(bytes)) std::abort();
  if (bytes.find('\'') == std::string_view::npos) {
    const std::string single = "'" + std::string(bytes) + "'";
    if (tarsel::unquoted_shell_word(single) != std::optional<std::string>(bytes)) std::abort();
  }
  return 0;
}
