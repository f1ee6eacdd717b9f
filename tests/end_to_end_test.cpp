// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "support/fake_path.hpp"
#include "support/run_process.hpp"
#include "support/sample_reports.hpp"
#include "support/tool_command.hpp"

namespace tarsel {
namespace {

using testing::FakePath;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::Stdin;

// Runs the tool as a child process against a folder of fake programs and compares its output,
// error text and exit status with exact expectations. A test that needs programs adds them to
// `fakes` before it calls run(), which puts that folder on PATH. The wait status in the result
// then goes through exited_with().
class EndToEnd : public ::testing::Test {
 protected:
  // `options` is taken by value, so adding PATH here leaves the caller's copy unchanged. A hung
  // run is recorded as a failure, but the result is still returned for the remaining checks.
  ProcessResult run(const std::vector<std::string>& args = {}, ProcessOptions options = {}) {
    std::vector<std::string> argv = testing::tool_command();
    argv.insert(argv.end(), args.begin(), args.end());
    options.env.push_back("PATH=" + fakes.dir());
    ProcessResult result = testing::run_process(argv, options);
    EXPECT_FALSE(result.hung);
    return result;
  }
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; death by a
  // signal matches no code.
  static bool exited_with(const ProcessResult& r, int code) {
    return WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
  }
  // GoogleTest builds a new fixture for each test, so no test shares this object with another.
  FakePath fakes;
};

TEST_F(EndToEnd, EmptyHostAndArgumentsIgnored) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--help", "-v", "x"}}) {
    SCOPED_TRACE(args.size());
    const ProcessResult r = run(args);
    EXPECT_EQ(r.out, std::string(testing::kNothingFoundReport) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(exited_with(r, 0));
  }
}

// UTF-8 output of the commands comes out as the commands printed it.
TEST_F(EndToEnd, ReportsWhatIsFound) {
  fakes.add_which();
  fakes.add_program("moon", "printf 'moon 0.1.2 \\342\\234\\223\\n'");
  fakes.add_program("wasmtime", "echo 'wasmtime 17.0.0'");
  // Two lines of output become one in the report: the line feed after 1.0.25 shows as a space.
  fakes.add_program("bun", "printf '1.0.25\\nrevision \\360\\237\\220\\260\\n'");
  const ProcessResult r = run();
  EXPECT_EQ(r.out,
            "WASM Runtime Environment Report\n"
            "================================\n"
            "Version:\n"
            "  MoonBit : moon 0.1.2 \xE2\x9C\x93\n"
            "\n"
            "Installed WASM Runtimes:\n"
            "  [X] wasmtime (wasmtime 17.0.0) [" + fakes.dir() + "/wasmtime]\n"
            "  [X] bun (1.0.25 revision \xF0\x9F\x90\xB0) [" + fakes.dir() + "/bun]\n"
            "\n"
            "Uninstalled Runtimes:\n"
            "  [ ] wasmer\n"
            "  [ ] wazero\n"
            "  [ ] node\n"
            "  [ ] deno\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
}

// A version query that waits for input sees end of input, even when the tool's own standard
// input is a pipe that nobody ever writes to or closes.
TEST_F(EndToEnd, CommandsGetNoInput) {
  fakes.add_which();
  // At end of input `answer` stays empty, so the shell substitutes "no input".
  fakes.add_program("node", "read -r answer; echo \"v20.11.0 ${answer:-no input}\"");
  ProcessOptions options;
  options.stdin_mode = Stdin::OpenPipe;
  options.give_up_seconds = 20;
  const ProcessResult r = run({}, options);
  EXPECT_NE(r.out.find("  [X] node (v20.11.0 no input) [" + fakes.dir() + "/node]\n"), std::string::npos) << r.out;
  EXPECT_TRUE(exited_with(r, 0));
}

TEST_F(EndToEnd, UnwritableReportFails) {
  ProcessOptions options;
  // Writes to /dev/full fail with ENOSPC, the error named in the expected message.
  options.stdout_file = "/dev/full";
  const ProcessResult r = run({}, options);
  EXPECT_EQ(r.err, "tarsel_probe: cannot write report: No space left on device\n");
  EXPECT_TRUE(exited_with(r, 1));
}

}  // namespace
}  // namespace tarsel
