// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "probe.hpp"

namespace tarsel {
namespace {

struct CaptureCase {
  const char* what;
  std::u16string command;
  std::optional<std::u16string> expected;
};

void expect_captures(const std::initializer_list<CaptureCase>& cases) {
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tarsel_probe_ffi_popen(c.command), c.expected);
  }
}

// Only a command that ends with status 0 and says something counts.
TEST(Capture, OnlySuccessfulOutputCounts) {
  expect_captures({
      {"one line", u"printf 'x\\n'", u"x"},
      {"version then exit 1", u"echo 1.2.3; exit 1", std::nullopt},
      {"not found by the shell", u"tarsel-no-such-command 2>/dev/null", std::nullopt},
      {"killed by a signal", u"echo partial; kill -KILL $$", std::nullopt},
      {"terminated by a signal", u"echo partial; kill -TERM $$", std::nullopt},
      {"silent success", u"true", std::nullopt},
      {"stderr only", u"echo oops >&2", std::nullopt},
  });
}

// The richer form of the capture keeps apart what the plain one folds into absent: a command
// that answered, one that ran and failed with its exit code, and one killed before it could exit.
TEST(Capture, OutcomesAreToldApart) {
  struct Case {
    const char* what;
    std::u16string command;
    std::optional<std::u16string> output;
    ProcessEnd end;
  };
  const Case cases[] = {
      {"answered", u"echo 1.2.3", u"1.2.3", {false, 0}},
      {"said nothing", u"true", std::nullopt, {false, 0}},
      {"failed", u"echo 1.2.3; exit 3", std::nullopt, {false, 3}},
      {"not found by the shell", u"tarsel-no-such-command 2>/dev/null", std::nullopt, {false, 127}},
      {"found but not runnable", u"/dev/null 2>/dev/null", std::nullopt, {false, 126}},
      // An exit status above 128 is no signal, and a signal is never an exit status.
      {"exited 255", u"exit 255", std::nullopt, {false, 255}},
      {"exited 130", u"exit 130", std::nullopt, {false, 130}},
      {"killed", u"kill -KILL $$", std::nullopt, {true, SIGKILL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandOutcome outcome = run_command(c.command);
    EXPECT_EQ(outcome.output, c.output);
    ASSERT_TRUE(outcome.end.has_value());
    const ProcessEnd end = outcome.end.value_or(ProcessEnd{});
    EXPECT_EQ(end.killed, c.end.killed);
    EXPECT_EQ(end.number, c.end.number);
    EXPECT_EQ(outcome.start_error, 0);
  }
}

TEST(Capture, TrimsTrailingWhiteSpaceOnly) {
  expect_captures({
      {"white space only", u"printf ' \\t\\r\\n  \\n'", std::nullopt},
      {"leading space stays", u"printf ' a \\r\\n'", u" a"},
      {"inner line feeds stay", u"printf 'a\\nb\\n\\n'", u"a\nb"},
      {"inner tab stays", u"printf 'a\\tb\\t'", u"a\tb"},
  });
}

// fgets stops a chunk at a line feed; strlen then stops it at the first NUL.
TEST(Capture, DropsTheRestOfAChunkAfterANul) {
  expect_captures({
      {"NUL in the first chunk", u"printf 'ab\\000cd\\nef\\n'", u"abef"},
      {"NUL at the start", u"printf '\\000x\\ny\\n'", u"y"},
  });
}

TEST(Capture, DecodesUtf8Leniently) {
  expect_captures({
      {"euro sign", u"printf '\\342\\202\\254'", u"\u20AC"},
      {"outside the BMP", u"printf '\\360\\237\\230\\200'", std::u16string{0xD83D, 0xDE00}},
      {"stray continuation byte", u"printf '\\200A'", std::u16string{0x0001}},
      {"incomplete tail", u"printf 'v\\342\\202'", u"v\uFFFD"},
  });
}

TEST(Capture, LongOutputArrivesWhole) {
  std::u16string numbers;
  for (int i = 1; i <= 3000; ++i) {
    for (char c : std::to_string(i)) numbers += static_cast<char16_t>(c);
    numbers += u'\n';
  }
  numbers.pop_back();
  expect_captures({
      {"3000 lines, over 4096 bytes", u"seq 1 3000", numbers},
      {"one line of 2000 bytes", u"printf 'y%.0s' $(seq 2000)", std::u16string(2000, u'y')},
  });
}

// The command text is converted to UTF-8 before the shell sees it; it stops at U+0000.
TEST(Capture, HandsTheShellUtf8) {
  expect_captures({
      {"character outside the BMP", u"printf '%s' '\U0001F600' | od -An -tx1 | tr -d ' \\n'", u"f09f9880"},
      {"text after U+0000 is not passed on", std::u16string(u"echo a\0; echo b", 15), u"a"},
  });
}

std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// Every outcome closes its pipe and reaps its command.
TEST(Capture, LeavesNoDescriptorOrChildBehind) {
  const std::size_t before = open_descriptors();
  const char16_t* const commands[] = {u"echo ok", u"exit 1", u"true", u"echo x; kill -KILL $$", u"seq 1 5000"};
  for (int round = 0; round < 50; ++round)
    for (const char16_t* command : commands) (void)tarsel_probe_ffi_popen(command);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tarsel
