// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "tarsel_probe.hpp"

namespace tarsel {

std::u16string inline_text(std::u16string_view text) {
  std::u16string flat(text);
  for (char16_t& u : flat)
    if (u == u'\n' || u == u'\r') u = u' ';
  return flat;
}

std::u16string report_to_string(const WASMEnvReport& report) {
  std::u16string sb;
  sb.reserve(512);
  sb += u"WASM Runtime Environment Report";
  sb += u"\n================================";
  sb += u"\nVersion:";
  sb += u"\n  MoonBit : ";
  // Kept as it is: a multi-line toolchain answer continues at the left margin.
  sb += report.moon_version;
  sb += u"\n";
  sb += u"\nInstalled WASM Runtimes:";

  bool found_any = false;
  for (const RuntimeProbe& probe : report.runtimes) {
    if (!probe.installed) continue;
    found_any = true;
    sb += u"\n  [X] ";
    sb += probe.name;
    // Some runtimes answer on several lines, e.g. "wasmer 4.2.5\nwasmer-compiler 4.2.5";
    // the entry keeps them on its own line.
    if (probe.version) {
      sb += u" (";
      sb += inline_text(*probe.version);
      sb += u")";
    }
    if (probe.path) {
      sb += u" [";
      sb += *probe.path;
      sb += u"]";
    }
  }
  if (!found_any) sb += u"\n  (no WASM runtimes detected on this system)";

  sb += u"\n";
  sb += u"\nUninstalled Runtimes:";
  for (const RuntimeProbe& probe : report.runtimes) {
    if (probe.installed) continue;
    sb += u"\n  [ ] ";
    sb += probe.name;
  }
  return sb;
}

}  // namespace tarsel
