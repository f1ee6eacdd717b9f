// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Runs in a binary whose allocation calls are rerouted through support/counting_allocator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <new>
#include <optional>
#include <string>

#include "probe.hpp"
#include "support/counting_allocator.hpp"
#include "support/no_children.hpp"

namespace tarsel {
namespace {

using testing::AllocKind;
using testing::Allocation;
using testing::no_children;

// 20000 bytes of output: the buffer grows 4096 -> 8192 -> 16384 -> 32768.
constexpr std::u16string_view kCommand = u"head -c 20000 /dev/zero | tr '\\0' v";

TEST(CaptureAllocations, OneForEachSiteAndGrowthByDoubling) {
  testing::start_recording();
  const std::optional<std::u16string> text = tarsel_probe_ffi_popen(kCommand);
  const std::vector<Allocation> seen = testing::stop_recording();

  ASSERT_EQ(text, std::u16string(20000, u'v'));
  const std::size_t command_bytes = kCommand.size() + 1;
  const std::vector<std::pair<AllocKind, std::size_t>> expected = {
      {AllocKind::Malloc, command_bytes},  // the command line
      {AllocKind::Malloc, 4096},           // the output buffer
      {AllocKind::Realloc, 8192},
      {AllocKind::Realloc, 16384},
      {AllocKind::Realloc, 32768},
      {AllocKind::New, 20001 * sizeof(char16_t)},  // the result text
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].kind, expected[i].first);
    EXPECT_EQ(seen[i].size, expected[i].second);
  }
}

// Whichever allocation fails, the capture ends in std::bad_alloc (memory that ran out is the
// tool's failure, not an answer about the command), releases what it held, has waited for its
// command, and the next capture works.
TEST(CaptureAllocations, EachFailureThrowsBadAlloc) {
  for (std::size_t fail_at = 1; fail_at <= 6; ++fail_at) {
    SCOPED_TRACE(fail_at);
    testing::start_recording(fail_at);
    bool threw = false;
    try {
      (void)tarsel_probe_ffi_popen(kCommand);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const long held = testing::outstanding_blocks();
    testing::stop_recording();

    EXPECT_TRUE(threw);
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(no_children());
    EXPECT_EQ(tarsel_probe_ffi_popen(u"echo recovered"), u"recovered");
  }
}

struct HostileCase {
  const char* what;
  std::u16string command;
  std::optional<std::u16string> expected;
};

std::u16string repeated(std::size_t n, char16_t unit, std::u16string_view tail = u"") {
  return std::u16string(n, unit).append(tail);
}

// Whatever a command does, the capture gives the documented result, grows its buffer by doubling
// only, and holds nothing afterwards but the text it returns.
TEST(CaptureAllocations, HostileCommands) {
  const HostileCase cases[] = {
      {"64 MiB of output", u"head -c 67108864 /dev/zero | tr '\\0' a", repeated(64 << 20, u'a')},
      {"1 MiB line without a line feed", u"head -c 1048576 /dev/zero | tr '\\0' b", repeated(1 << 20, u'b')},
      {"NUL in the first chunk", u"printf 'ab\\000cd\\nef'", u"abef"},
      {"NUL in a later chunk", u"head -c 2000 /dev/zero | tr '\\0' c; printf '\\000dropped\\nz\\n'",
       repeated(2000, u'c', u"z")},
      {"stray continuation bytes", u"printf '\\277A\\200\\200'", std::u16string{0x07C1, 0x0000}},
      {"overlong forms", u"printf '\\340\\200\\257\\300\\257'", u"//"},
      {"truncated at the end", u"printf 'x\\360\\237\\230'", u"x\uFFFD"},
      {"lead bytes F8 to FF", u"printf '\\370\\200\\200\\201\\377\\277\\277\\277'",
       std::u16string{0x0001, 0xDFBF, 0xDFFF}},
      {"above U+10FFFF", u"printf '\\364\\220\\200\\200'", std::u16string{0xDC00, 0xDC00}},
      {"killed mid-output", u"head -c 100000 /dev/zero | tr '\\0' k; kill -KILL $$", std::nullopt},
      {"closes its output, then fails", u"echo early; exec >&-; sleep 0.2; exit 3", std::nullopt},
      {"closes its output, then succeeds", u"echo early; exec >&-; sleep 0.2; exit 0", u"early"},
      {"floods standard error", u"{ head -c 20000000 /dev/zero | tr '\\0' e >&2; echo ok; } 2>/dev/null", u"ok"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::start_recording();
    std::optional<std::u16string> text = tarsel_probe_ffi_popen(c.command);
    const std::vector<Allocation> seen = testing::stop_recording();
    const long held = testing::outstanding_blocks();

    EXPECT_TRUE(text == c.expected) << "got " << (text ? text->size() : 0) << " units";
    EXPECT_EQ(held, text && text->size() >= 8 ? 1 : 0);  // shorter texts live inside the string
    EXPECT_TRUE(no_children());
    std::size_t cap = 4096;
    for (const Allocation& a : seen) {
      if (a.kind != AllocKind::Realloc) continue;
      cap *= 2;
      EXPECT_EQ(a.size, cap);
    }
  }
}

}  // namespace
}  // namespace tarsel
