// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.hpp"
#include "support/tool_command.hpp"

namespace tarsel {
namespace {

struct Panic {
  std::string out;
  std::vector<std::string> err_lines;
};

Panic run_helper(const std::string& mode) {
  std::vector<std::string> argv = testing::target_command(testing::panic_helper_binary());
  argv.push_back(mode);
  testing::ProcessOptions options;
  options.give_up_seconds = 60;
  const testing::ProcessResult r = testing::run_process(argv, options);
  EXPECT_FALSE(r.hung);
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGABRT) << r.status << "\n" << r.err;
  Panic panic{r.out, {}};
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) panic.err_lines.push_back(line);
  // qemu-user reports the guest's death by signal itself, after the program's own last word.
  if (testing::tool_is_emulated() && !panic.err_lines.empty() &&
      panic.err_lines.back().rfind("qemu: uncaught target signal", 0) == 0)
    panic.err_lines.pop_back();
  return panic;
}

// Built on first use: a regex constructed before main could throw where nothing catches it.
const std::regex& frame_line() {
  static const std::regex pattern(R"(    at .+ \(.+:[0-9]+\))");
  return pattern;
}

// An index past the end of a text flushes what was already printed, then names the fault and
// shows where it happened, at most fifteen frames deep, and aborts.
TEST(PanicTrace, DeepStackIsCutAfterFifteenFrames) {
  const Panic p = run_helper("deep");
  EXPECT_EQ(p.out, "partial report");
  const std::vector<std::string>& lines = p.err_lines;
  ASSERT_EQ(lines.size(), 17u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "PanicError");
  for (std::size_t i = 1; i <= 15; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(std::regex_match(lines[i], frame_line()));
    EXPECT_EQ(lines[i].find("tarsel::panic"), std::string::npos);
    EXPECT_EQ(lines[i].find("collect_frames"), std::string::npos);
  }
  EXPECT_EQ(lines[16], "    ...");
  // The innermost frame shown is the guard, then the code that indexed.
  EXPECT_NE(lines[1].find("guarded_at"), std::string::npos);
  EXPECT_NE(lines[2].find("(anonymous namespace)::dive_into(int, std::basic_string_view<char16_t"), std::string::npos);
  EXPECT_NE(lines[2].find("panic_helper.cpp:"), std::string::npos);
}

// A stack shallow enough to be shown whole ends in the program's entry point; the unwinder's
// step past it, which has no return address, is no frame.
TEST(PanicTrace, ShallowStackEndsInARealFunction) {
  const Panic p = run_helper("shallow");
  const std::vector<std::string>& lines = p.err_lines;
  ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
  ASSERT_LT(lines.size(), 16u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "PanicError");
  EXPECT_NE(lines[1].find("guarded_at"), std::string::npos);
  EXPECT_NE(lines[2].find("at main ("), std::string::npos) << lines[2];
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], frame_line())) << lines[i];
  const std::regex named(R"(    at [A-Za-z_][^ ]* \(.+:[0-9]+\))");
  const std::string& last = lines.back();
  const bool last_named = std::regex_match(last, named) && last != "    at ??? (???:0)";
  // Some C libraries (armhf's, s390x's) give the entry point _start no symbol size, so nothing
  // can name it; it is still the frame that called __libc_start_main, and the last one.
  const bool unnamed_entry_point = lines[lines.size() - 2].find("at __libc_start_main (") != std::string::npos;
  EXPECT_TRUE(last_named || unnamed_entry_point) << ::testing::PrintToString(lines);
}

// std::terminate is a programming error unless memory ran out: with no exception in flight and
// no allocation failed it takes the fatal path.
TEST(TerminateHandler, WithoutCauseTakesTheFatalPath) {
  const Panic p = run_helper("terminate");
  ASSERT_GE(p.err_lines.size(), 2u) << ::testing::PrintToString(p.err_lines);
  EXPECT_EQ(p.err_lines[0], "PanicError");
  for (std::size_t i = 1; i < p.err_lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(p.err_lines[i], frame_line()) || p.err_lines[i] == "    ...") << p.err_lines[i];
  }
}

// A failed allocation that was caught and handled explains no later terminate; one whose
// exception the runtime could find no room for is running out of memory.
TEST(TerminateHandler, VerdictFollowsTheFailureThatTerminated) {
#ifdef TARSEL_SYSTEM_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator stands in for the tool's operator new, which throws the failure";
#endif
  const Panic handled = run_helper("terminate-after-failed-new");
  ASSERT_FALSE(handled.err_lines.empty());
  EXPECT_EQ(handled.err_lines[0], "PanicError") << ::testing::PrintToString(handled.err_lines);

  std::vector<std::string> argv = testing::target_command(testing::panic_helper_binary());
  argv.push_back("no-room-for-bad-alloc");
  const testing::ProcessResult r = testing::run_process(argv, {});
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << r.status << "\n" << r.err;
  EXPECT_EQ(r.err, "tarsel_probe: out of memory\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tarsel
