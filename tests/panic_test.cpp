#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "guarded_at.hpp"
#include "support/fake_path.hpp"
#include "support/run_process.hpp"

namespace tarsel {
namespace {

// Deep enough that the trace is cut after its fifteenth frame.
[[gnu::noinline]] int dive_into(int depth, std::u16string_view text) {
  if (depth == 0) return guarded_at(text, text.size());
  const int below = dive_into(depth - 1, text);
  asm volatile("" ::: "memory");  // keeps the recursion a real one
  return below + 1;
}

std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An index past the end of a text flushes what was already printed, then names the fault and
// shows where it happened, at most fifteen frames deep, and aborts.
TEST(GuardedAtDeathTest, IndexPastTheEndPanics) {
  testing::FakePath scratch;
  const std::string out_file = scratch.dir() + "/stdout";
  const std::string err_file = scratch.dir() + "/stderr";

  EXPECT_EXIT(
      {
        std::freopen(out_file.c_str(), "w", stdout);
        std::FILE* err = std::fopen(err_file.c_str(), "w");
        dup2(fileno(err), STDERR_FILENO);
        std::fputs("partial report", stdout);  // still in the stream's buffer
        dive_into(40, u"wasmtime");
      },
      ::testing::KilledBySignal(SIGABRT), "");

  EXPECT_EQ(lines_of(out_file), std::vector<std::string>{"partial report"});

  const std::vector<std::string> lines = lines_of(err_file);
  ASSERT_EQ(lines.size(), 17u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "PanicError");
  const std::regex frame(R"(    at .+ \(.+:[0-9]+\))");
  for (std::size_t i = 1; i <= 15; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(std::regex_match(lines[i], frame));
    EXPECT_EQ(lines[i].find("tarsel::panic"), std::string::npos);
    EXPECT_EQ(lines[i].find("collect_frames"), std::string::npos);
  }
  EXPECT_EQ(lines[16], "    ...");
  // The innermost frame shown is the guard, then the code that indexed.
  EXPECT_NE(lines[1].find("guarded_at"), std::string::npos);
  EXPECT_NE(lines[2].find("tarsel::(anonymous namespace)::dive_into(int, std::basic_string_view<char16_t"),
            std::string::npos);
  EXPECT_NE(lines[2].find("panic_test.cpp:"), std::string::npos);
}

// A stack shallow enough to be shown whole ends in the program's entry point; the unwinder's
// step past it, which has no return address, is no frame.
TEST(PanicTrace, ShallowStackEndsInARealFunction) {
  testing::ProcessOptions options;
  options.give_up_seconds = 30;
  const testing::ProcessResult r = testing::run_process({PANIC_AT_START_BIN}, options);
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGABRT) << r.status;
  std::vector<std::string> lines;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << r.err;
  ASSERT_LT(lines.size(), 16u) << r.err;
  EXPECT_EQ(lines[0], "PanicError");
  EXPECT_NE(lines[2].find("at main ("), std::string::npos) << r.err;
  const std::regex named_frame(R"(    at [A-Za-z_][^ ]* \(.+:[0-9]+\))");
  EXPECT_TRUE(std::regex_match(lines.back(), named_frame)) << r.err;
  EXPECT_EQ(r.err.find("at ??? (???:0)\n", r.err.size() - lines.back().size() - 1), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarsel
