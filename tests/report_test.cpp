// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/sample_reports.hpp"
#include "tarsel_probe.hpp"
#include "utf.hpp"

namespace tarsel {
namespace {

// Checks the exact text a report is rendered to, and how line breaks in runtime versions are
// flattened. The report tests build their data by hand through make_report, without probing,
// convert the result to UTF-8 with render and compare the whole string, so order and spacing count
// too. The last test calls inline_text directly on UTF-16 input. A name's position in this array
// is the number make_report casts to RuntimeKind, so the order here must agree with that enum.
const char16_t* const kNames[] = {u"wasmtime", u"wasmer", u"wazero", u"node", u"bun", u"deno"};

struct Found {
  std::optional<std::u16string> version;
  std::u16string path;
};

// A report in which the runtimes listed in `found` (by kind value) are installed.
WASMEnvReport make_report(std::u16string moon, const std::vector<std::pair<int, Found>>& found) {
  // Gets six entries in kind order, whatever the order of `found`; a kind outside 0 to 5 matches
  // nothing and is dropped.
  std::vector<RuntimeProbe> runtimes;
  for (int i = 0; i < 6; ++i) {
    const Found* hit = nullptr;
    // The scan does not stop at a match, so if a kind is listed twice the later entry wins.
    for (const auto& [kind, f] : found)
      if (kind == i) hit = &f;
    if (hit)
      runtimes.push_back({kNames[i], static_cast<RuntimeKind>(i), true, hit->version, hit->path});
    else
      runtimes.push_back({kNames[i], static_cast<RuntimeKind>(i), false, std::nullopt, std::nullopt});
  }
  return {std::move(moon), std::move(runtimes)};
}

std::string render(const WASMEnvReport& report) { return to_utf8(report_to_string(report)); }

// Ends right after the label, so a test appends the toolchain's answer directly.
constexpr const char* kHead =
    "WASM Runtime Environment Report\n"
    "================================\n"
    "Version:\n"
    "  MoonBit : ";

TEST(ReportToString, DocumentedExample) {
  // Kinds 0 and 4 are wasmtime and bun; the other four must appear as uninstalled, still in kind
  // order.
  const WASMEnvReport report = make_report(u"unknown", {{0, {u"wasmtime 17.0.0", u"/usr/local/bin/wasmtime"}},
                                                        {4, {u"1.0.25", u"/usr/local/bin/bun"}}});
  EXPECT_EQ(render(report),
            "WASM Runtime Environment Report\n"
            "================================\n"
            "Version:\n"
            "  MoonBit : unknown\n"
            "\n"
            "Installed WASM Runtimes:\n"
            "  [X] wasmtime (wasmtime 17.0.0) [/usr/local/bin/wasmtime]\n"
            "  [X] bun (1.0.25) [/usr/local/bin/bun]\n"
            "\n"
            "Uninstalled Runtimes:\n"
            "  [ ] wasmer\n"
            "  [ ] wazero\n"
            "  [ ] node\n"
            "  [ ] deno");
}

TEST(ReportToString, NothingInstalled) {
  EXPECT_EQ(render(make_report(u"unknown", {})), testing::kNothingFoundReport);
}

// With everything found the last heading stands alone, and a failed version query shows no
// parentheses at all.
TEST(ReportToString, AllInstalled) {
  std::vector<std::pair<int, Found>> all;
  all.reserve(6);
  // Kind 3 is node, the one entry with a path but no version, hence "[X] node [/p]" among the
  // "(v1)" lines.
  for (int i = 0; i < 6; ++i) all.push_back({i, {i == 3 ? std::nullopt : std::optional<std::u16string>(u"v1"), u"/p"}});
  EXPECT_EQ(render(make_report(u"moon 0.1", all)),
            std::string(kHead) +
                "moon 0.1\n"
                "\n"
                "Installed WASM Runtimes:\n"
                "  [X] wasmtime (v1) [/p]\n"
                "  [X] wasmer (v1) [/p]\n"
                "  [X] wazero (v1) [/p]\n"
                "  [X] node [/p]\n"
                "  [X] bun (v1) [/p]\n"
                "  [X] deno (v1) [/p]\n"
                "\n"
                "Uninstalled Runtimes:");
}

// Runtime versions are flattened onto their entry's line; the toolchain's answer is not.
TEST(ReportToString, MultiLineAnswers) {
  // The "\r\n" in the deno answer is two characters and each becomes a space, which is why two
  // spaces stand before "v8".
  const WASMEnvReport report =
      make_report(u"moon 0.1\nmoonc 0.1\nmoonrun 0.1", {{1, {u"wasmer 4.2.5\nwasmer-cli 4.2.5\nllvm", u"/w"}},
                                                        {5, {u"deno 1.40.0\r\nv8 12.1", u"/d"}}});
  EXPECT_EQ(render(report),
            std::string(kHead) +
                "moon 0.1\n"
                "moonc 0.1\n"
                "moonrun 0.1\n"
                "\n"
                "Installed WASM Runtimes:\n"
                "  [X] wasmer (wasmer 4.2.5 wasmer-cli 4.2.5 llvm) [/w]\n"
                "  [X] deno (deno 1.40.0  v8 12.1) [/d]\n"
                "\n"
                "Uninstalled Runtimes:\n"
                "  [ ] wasmtime\n"
                "  [ ] wazero\n"
                "  [ ] node\n"
                "  [ ] bun");
}

TEST(InlineText, ReplacesLineBreaksOnly) {
  struct Case {
    std::u16string in, out;
  };
  // The output keeps the input's length: "a\r\nb\r" gives "a  b ". The last case puts a line feed
  // between the halves of a surrogate pair, and both unpaired halves must come through unchanged.
  const Case cases[] = {
      {u"", u""},
      {u"a\nb", u"a b"},
      {u"a\r\nb\r", u"a  b "},
      {u"\t \x0B\x0C", u"\t \x0B\x0C"},
      {{0xD83D, u'\n', 0xDE00}, {0xD83D, u' ', 0xDE00}},
  };
  for (const Case& c : cases) EXPECT_EQ(inline_text(c.in), c.out);
}

}  // namespace
}  // namespace tarsel
