// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Runs in a binary whose popen and pclose calls pass through support/failing_popen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "probe.hpp"
#include "support/counting_allocator.hpp"
#include "support/no_children.hpp"
#include "support/failing_popen.hpp"
#include "support/fake_path.hpp"
#include "tarsel_probe_native.hpp"

namespace tarsel {
namespace {

using testing::no_children;

// Sets the seam's faults for one test and clears them afterwards.
class StartFaults : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("TARSEL_FAIL_POPEN");
    unsetenv("TARSEL_FAIL_PCLOSE");
  }
  static CommandOutcome run_with(const char* variable, const std::string& fault) {
    setenv(variable, fault.c_str(), 1);
    testing::reset_popen_faults();
    testing::start_recording();
    CommandOutcome outcome = run_command(u"echo started");
    testing::stop_recording();
    return outcome;
  }
};

// A passing cause is tried again until the command starts; the answer is the one a first
// attempt would have given, and nothing is left behind.
TEST_F(StartFaults, PassingCausesAreRetried) {
  struct Case {
    const char* fault;
    int attempts;
  };
  const Case cases[] = {{"EAGAIN::1", 2}, {"ENOMEM::1", 2}, {"EINTR::1", 2}, {"EAGAIN:echo:8", 9}, {"EMFILE::1", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const CommandOutcome outcome = run_with("TARSEL_FAIL_POPEN", c.fault);
    EXPECT_EQ(outcome.output, u"started");
    EXPECT_TRUE(outcome.end && outcome.end->exited_with(0));
    EXPECT_EQ(outcome.start_error, 0);
    EXPECT_EQ(testing::popen_attempts(), c.attempts);
    EXPECT_EQ(testing::outstanding_blocks(), 0);
    EXPECT_TRUE(no_children());
  }
}

// A cause that lasts through every retry, or that no wait can mend, leaves the command not
// started, with its errno, after one attempt and its retries, after one more without the
// descriptor the capture keeps standard error in (EMFILE), or after the one attempt alone.
TEST_F(StartFaults, LastingOrHopelessCausesGiveTheirErrno) {
  struct Case {
    const char* fault;
    int error;
    int attempts;
  };
  const Case cases[] = {{"EAGAIN::0", EAGAIN, 9}, {"ENOMEM::9", ENOMEM, 9}, {"EMFILE::2", EMFILE, 2},
                        {"ENFILE::0", ENFILE, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const auto began = std::chrono::steady_clock::now();
    const CommandOutcome outcome = run_with("TARSEL_FAIL_POPEN", c.fault);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_EQ(outcome.output, std::nullopt);
    EXPECT_FALSE(outcome.end.has_value());
    EXPECT_EQ(outcome.start_error, c.error);
    EXPECT_EQ(testing::popen_attempts(), c.attempts);
    EXPECT_EQ(testing::outstanding_blocks(), 0);
    EXPECT_TRUE(no_children());
    std::printf("%s: gave up after %d attempts in %lld ms\n", c.fault, c.attempts,
                static_cast<long long>(took.count()));
    // The pauses are fixed, 1 ms doubling to 128 ms: a loop that did not wait would be faster.
    if (c.attempts == 9) {
      EXPECT_GE(took.count(), 255);
    }
  }
}

// A command whose end cannot be collected has not answered, though it ran: its output is
// dropped, its stream closed once, and the errno is what the caller sees.
TEST_F(StartFaults, StatusThatCannotBeCollected) {
  const CommandOutcome outcome = run_with("TARSEL_FAIL_PCLOSE", "ECHILD:echo");
  EXPECT_EQ(outcome.output, std::nullopt);
  EXPECT_EQ(outcome.start_error, ECHILD);
  EXPECT_EQ(testing::outstanding_blocks(), 0);
  EXPECT_TRUE(no_children());
  unsetenv("TARSEL_FAIL_PCLOSE");
  EXPECT_EQ(run_command(u"echo recovered").output, u"recovered");
}

// Every command the probes start passes through popen, shell built-ins included: with a `which`
// nothing more runs than the toolchain query, six look-ups and a version query per runtime
// found; without one, each look-up is asked once more of the shell's `command -v`.
TEST(LookUp, CommandsStartedWithAndWithoutWhich) {
  testing::FakePath fakes;
  const testing::ScopedPath path(fakes.dir());
  fakes.add_which();
  fakes.add_program("moon", "echo 'moon 0.1.20240101'");
  fakes.add_program("node", "echo v20.11.0");
  fakes.add_program("deno", "echo 'deno 1.40.0'");

  testing::reset_popen_faults();
  const WASMEnvReport with_which = probe_all();
  EXPECT_EQ(testing::popen_attempts(), 1 + 6 + 2);

  fakes.remove("which");
  testing::reset_popen_faults();
  const WASMEnvReport without = probe_all();
  EXPECT_EQ(testing::popen_attempts(), 1 + 6 + 6 + 2);
  ASSERT_EQ(without.runtimes.size(), with_which.runtimes.size());
  for (std::size_t i = 0; i < without.runtimes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(without.runtimes[i].installed, with_which.runtimes[i].installed);
    EXPECT_EQ(without.runtimes[i].path, with_which.runtimes[i].path);
    EXPECT_EQ(without.runtimes[i].version, with_which.runtimes[i].version);
  }
  EXPECT_TRUE(without.runtimes[3].installed);
}

// A command that cannot be started ends the probing: a report would only be a guess. So does the
// shell's own look-up, where there is no `which`.
TEST_F(StartFaults, ProbingStopsAtACommandThatCannotStart) {
  testing::FakePath fakes;
  const testing::ScopedPath path(fakes.dir());
  struct Case {
    const char* fault;
    bool with_which;
  };
  for (const Case c : {Case{"EMFILE:which bun:2", true}, Case{"EMFILE:command -v wazero:2", false}}) {
    SCOPED_TRACE(c.fault);
    if (c.with_which) {
      fakes.add_which();
    } else {
      fakes.remove("which");
    }
    setenv("TARSEL_FAIL_POPEN", c.fault, 1);
    testing::reset_popen_faults();
    try {
      (void)probe_all();
      ADD_FAILURE() << "probe_all gave a report";
    } catch (const CannotRunCommands& e) {
      const auto* error = std::get_if<SystemError>(&e.reason);
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->number, EMFILE);
    }
    EXPECT_TRUE(no_children());
  }
}

}  // namespace
}  // namespace tarsel
