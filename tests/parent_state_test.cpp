// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The binary started from odd parent states, through a launcher that sets the state and execs
// it: whatever the state, the report is the one a clean run prints, or the run fails plainly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_path.hpp"
#include "support/run_process.hpp"
#include "support/tool_command.hpp"

namespace tarsel {
namespace {

using testing::FakePath;
using testing::ProcessOptions;
using testing::ProcessResult;

enum class Outcome {
  SameReport,       // the clean run's report, nothing on standard error, exit 0
  OneLineError,     // exit 1, the row's line on standard error, nothing on standard output
  SilentFailure,    // exit 1 and nothing at all: no stream was left to say anything on
  ReportOrError,    // either of the first two, the error being "out of memory"
};

struct Row {
  std::string name;
  std::vector<std::string> state;  // the launcher's options
  Outcome expected;
  std::string error_line = {};
};

std::string describe(const ProcessResult& r) {
  std::string s = WIFEXITED(r.status)     ? "exit " + std::to_string(WEXITSTATUS(r.status))
                  : WIFSIGNALED(r.status) ? "signal " + std::to_string(WTERMSIG(r.status))
                                          : "status " + std::to_string(r.status);
  return s + ", " + std::to_string(r.out.size()) + " bytes out, stderr \"" + r.err + "\"";
}

class ParentState : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes.add_which();
    fakes.add_program("moon", "echo 'moon 0.1.20240101'");
    fakes.add_program("wasmtime", "echo 'wasmtime 17.0.0'");
    fakes.add_program("node", "echo v20.11.0");
  }

  ProcessResult run(const std::vector<std::string>& state, ProcessOptions options = {},
                    std::vector<std::string> command = testing::tool_command()) {
    std::vector<std::string> argv{PARENT_STATE_BIN};
    argv.insert(argv.end(), state.begin(), state.end());
    argv.push_back("--");
    for (std::string& arg : command) argv.push_back(std::move(arg));
    options.env.push_back("PATH=" + fakes.dir());
    ProcessResult r = testing::run_process(argv, options);
    EXPECT_FALSE(r.hung);
    return r;
  }

  // The reference every row is held to; it must show the fixture's runtimes.
  std::string clean_report() {
    const ProcessResult r = run({});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << describe(r);
    EXPECT_NE(r.out.find("  [X] node (v20.11.0) ["), std::string::npos) << r.out;
    return r.out;
  }

  // Checks one row; returns whether the report came out.
  static bool check(const Row& row, const ProcessResult& r, const std::string& report) {
    SCOPED_TRACE(row.name + ": " + describe(r));
    EXPECT_TRUE(WIFEXITED(r.status));  // never a signal
    const bool reported = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
    const bool failed = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1;
    // Exit 0 always means the whole, right report.
    if (reported) {
      // A report of a megabyte is compared without printing it.
      if (report.size() > 4096) {
        EXPECT_TRUE(r.out == report) << r.out.size() << " bytes where the clean run printed " << report.size();
      } else {
        EXPECT_EQ(r.out, report);
      }
      EXPECT_EQ(r.err, "");
    }
    if (failed) {
      EXPECT_EQ(r.out, "");
    }
    switch (row.expected) {
      case Outcome::SameReport:
        EXPECT_TRUE(reported);
        break;
      case Outcome::OneLineError:
        EXPECT_TRUE(failed);
        EXPECT_EQ(r.err, row.error_line + "\n");
        break;
      case Outcome::SilentFailure:
        EXPECT_TRUE(failed);
        EXPECT_EQ(r.err, "");
        break;
      case Outcome::ReportOrError:
        EXPECT_TRUE(reported || failed);
        if (failed) {
          EXPECT_EQ(r.err, "tarsel_probe: out of memory\n");
        }
        break;
    }
    return reported;
  }

  FakePath fakes;
};

TEST_F(ParentState, SignalsAndStandardStreams) {
  const std::string report = clean_report();
  const std::string bad_fd = "tarsel_probe: cannot write report: Bad file descriptor";
  const Row rows[] = {
      {"SIGCHLD ignored", {"--ignore-sigchld"}, Outcome::SameReport},
      {"SIGCHLD ignored, every signal blocked", {"--ignore-sigchld", "--block-signals"}, Outcome::SameReport},
      {"stdin closed", {"--close=0"}, Outcome::SameReport},
      {"stderr closed", {"--close=2"}, Outcome::SameReport},
      {"stdin and stderr closed", {"--close=0", "--close=2"}, Outcome::SameReport},
      {"stdout closed", {"--close=1"}, Outcome::OneLineError, bad_fd},
      {"stdin and stdout closed", {"--close=0", "--close=1"}, Outcome::OneLineError, bad_fd},
      {"stdout and stderr closed", {"--close=1", "--close=2"}, Outcome::SilentFailure},
      {"all three closed, SIGCHLD ignored", {"--close=0", "--close=1", "--close=2", "--ignore-sigchld"},
       Outcome::SilentFailure},
      {"reader gone, SIGPIPE ignored", {"--ignore-sigpipe", "--reader-gone"}, Outcome::OneLineError,
       "tarsel_probe: cannot write report: Broken pipe"},
  };
  for (const Row& row : rows) check(row, run(row.state), report);
}

// A host whose shell can find or run no `which` is looked up by the shell itself: the runtimes
// are found at the same paths as with a `which`, never reported missing.
TEST_F(ParentState, LookUpWithoutUsableWhich) {
  const std::string report = clean_report();
  fakes.set_mode("which", 0644);
  check({"only which not executable", {}, Outcome::SameReport}, run({}), report);
  // Found, but the kernel will not run it: the shell says 126.
  std::ofstream(fakes.dir() + "/which") << "#!/dev/null\n";
  fakes.set_mode("which", 0755);
  check({"which that cannot be executed", {}, Outcome::SameReport}, run({}), report);
  fakes.remove("which");
  check({"no which at all", {}, Outcome::SameReport}, run({}), report);
}

std::string cannot_run(int error) { return std::string("tarsel_probe: cannot run commands: ") + std::strerror(error); }

// The tool and whatever the emulator loads from the build folder, copied where any user can
// read them: the unprivileged rows' user cannot enter a checkout in /root, and under qemu the
// emulator would start, fail to read the binary and exit 1 without a word.
class ReadableCopy {
 public:
  ReadableCopy() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarsel-readable-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    for (std::string& word : command_ = testing::tool_command()) {
      // A sysroot's libraries, given to the emulator as LD_LIBRARY_PATH=DIR.
      const std::string library_path = "LD_LIBRARY_PATH=";
      if (word.rfind(library_path, 0) == 0) {
        std::filesystem::create_directory(dir_ + "/lib");
        for (const auto& entry : std::filesystem::directory_iterator(word.substr(library_path.size()))) {
          if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), dir_ + "/lib/" + entry.path().filename().string());
        }
        word = library_path + dir_ + "/lib";
      }
    }
    std::filesystem::copy_file(testing::tool_binary(), dir_ + "/tarsel_probe");
    command_.back() = dir_ + "/tarsel_probe";
  }
  ~ReadableCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ReadableCopy(const ReadableCopy&) = delete;
  ReadableCopy& operator=(const ReadableCopy&) = delete;

  const std::vector<std::string>& command() const { return command_; }

 private:
  std::string dir_;
  std::vector<std::string> command_;
};

// When no command can be started the host was never asked: one line and exit 1, never a
// report of nothing found. Leaked descriptors are kept from the commands whether or not
// close_range works: node's fake needs a pipe of its own, which a command given the parent's
// full table could not make, and its version would be missing from the report.
TEST_F(ParentState, NoCommandCanStart) {
  fakes.add_program("node", "v=$(echo v20.11.0); echo \"$v\"");
  const std::string report = clean_report();
  const Row rows[] = {
      {"one free descriptor", {"--free-fds=1"}, Outcome::OneLineError, cannot_run(EMFILE)},
      {"two free descriptors", {"--free-fds=2"}, Outcome::SameReport},
      {"two free, no close_range (ENOSYS)", {"--close-range-fails=ENOSYS", "--free-fds=2"}, Outcome::SameReport},
      {"two free, no close-on-exec flag (EINVAL)", {"--close-range-fails=EINVAL", "--free-fds=2"}, Outcome::SameReport},
      {"two free, close_range refused, no /proc", {"--no-proc", "--close-range-fails=EPERM", "--free-fds=2"},
       Outcome::SameReport},
      // A bare chroot: every command's 2>/dev/null would fail, and the report call all missing.
      {"no /dev/null", {"--no-dev-null"}, Outcome::OneLineError,
       "tarsel_probe: cannot run commands: /dev/null: " + std::string(std::strerror(ENOENT))},
  };
  for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
    // The sanitizers read their settings, and LeakSanitizer its threads, from /proc.
    if (row.state.front() == "--no-proc") {
      std::printf("%s: not run: the sanitizers cannot work without /proc\n", row.name.c_str());
      continue;
    }
#endif
    const ProcessResult r = run(row.state);
    if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 124) {
      std::printf("%s: not run: %s", row.name.c_str(), r.err.c_str());
      continue;
    }
    check(row, r, report);
  }
}

// A /bin/sh that cannot be executed will not pass: said at once, with the kernel's reason, not
// as the C library's popen puts it ("Cannot allocate memory"). Under qemu-user the shell's
// failed exec is not reported to the spawning process, which sees a shell that exited 127.
TEST_F(ParentState, ShellCannotBeExecuted) {
  if (testing::tool_is_emulated()) GTEST_SKIP() << "the emulator hides a failed exec from the spawning process";
  const ProcessResult r = run({"--shell-not-executable"});
  if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 124) GTEST_SKIP() << r.err;
  check({"/bin/sh not executable", {}, Outcome::OneLineError, "tarsel_probe: cannot run commands: /bin/sh: " +
                                                                  std::string(std::strerror(EACCES))},
        r, "");
}

// A process limit binds only a user without privileges. The same user without the limit must
// get the clean report first, so that a failure under the limit is the tool's answer, not the
// emulator's or the loader's.
TEST_F(ParentState, ProcessLimitUnprivileged) {
  const std::string report = clean_report();
  const ReadableCopy tool;
  fakes.set_mode("", 0755);
  fakes.set_mode("calls.log", 0666);
  ProcessOptions options;
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  // LeakSanitizer's check at exit starts a thread of its own, which a process limit refuses.
  options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
  const ProcessResult unlimited = run({"--unprivileged"}, options, tool.command());
  if (WIFEXITED(unlimited.status) && WEXITSTATUS(unlimited.status) == 124) {
    GTEST_SKIP() << "the suite cannot drop privileges: " << unlimited.err;
  }
  ASSERT_TRUE(check({"unprivileged, no limit", {}, Outcome::SameReport}, unlimited, report))
      << "the unprivileged user cannot run the tool at all, so the limited row would measure nothing";
  // qemu-user needs a thread of its own before the guest starts anything.
  const std::string nproc = testing::tool_is_emulated() ? "--nproc=2" : "--nproc=1";
  check({"process limit, unprivileged", {}, Outcome::OneLineError, cannot_run(EAGAIN)},
        run({nproc, "--unprivileged"}, options, tool.command()), report);
}

// The program with popen and pclose failing on chosen commands: a passing failure is retried
// into the right report, a lasting or hopeless one ends in the error line.
TEST_F(ParentState, ChosenCommandsFailToStart) {
  const std::string report = clean_report();
  struct FaultRow {
    std::string fault;  // VARIABLE=VALUE for the seam
    Outcome expected;
    std::string error_line = {};
  };
  const FaultRow rows[] = {
      {"TARSEL_FAIL_POPEN=", Outcome::SameReport},
      {"TARSEL_FAIL_POPEN=EAGAIN:moon:1", Outcome::SameReport},
      {"TARSEL_FAIL_POPEN=ENOMEM:which node:3", Outcome::SameReport},
      {"TARSEL_FAIL_POPEN=EINTR::8", Outcome::SameReport},
      {"TARSEL_FAIL_POPEN=EAGAIN:node --version:0", Outcome::OneLineError, cannot_run(EAGAIN)},
      {"TARSEL_FAIL_POPEN=EAGAIN:which wasmtime:9", Outcome::OneLineError, cannot_run(EAGAIN)},
      {"TARSEL_FAIL_POPEN=EMFILE:which wasmtime:1", Outcome::OneLineError, cannot_run(EMFILE)},
      {"TARSEL_FAIL_POPEN=ENFILE:moon:1", Outcome::OneLineError, cannot_run(ENFILE)},
      {"TARSEL_FAIL_PCLOSE=ECHILD:which node", Outcome::OneLineError, cannot_run(ECHILD)},
  };
  for (const FaultRow& row : rows) {
    ProcessOptions options;
    options.env.push_back(row.fault);
    check({row.fault, {}, row.expected, row.error_line}, run({}, options, testing::target_command(testing::failing_popen_binary())),
          report);
  }
}

// Unix filters end by SIGPIPE when their reader leaves; so does this one unless told otherwise.
TEST_F(ParentState, ReaderGoneEndsBySigpipe) {
  const ProcessResult r = run({"--reader-gone"});
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE) << describe(r);
  EXPECT_EQ(r.err, "");
}

// A non-blocking pipe fills after 64 KiB; the rest of a report of more than 1 MiB must wait
// for the reader rather than fail.
TEST_F(ParentState, NonBlockingStdoutWithSlowReader) {
  fakes.add_program("wasmer", "/usr/bin/head -c 1200000 /dev/zero | /usr/bin/tr '\\0' x");
  const std::string report = clean_report();
  ASSERT_GT(report.size(), 1200000u);
  ProcessOptions slow;
  slow.start_reading_after_ms = 300;
  check({"non-blocking stdout, slow reader", {"--nonblock-stdout"}, Outcome::SameReport},
        run({"--nonblock-stdout"}, slow), report);
}

// Under a tight address-space limit the allocator has nothing to give: the run reports that,
// or, once the limit is loose enough, prints the same report as ever, and so at every looser
// limit too.
TEST_F(ParentState, AddressSpaceLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory and cannot start under a limit";
#endif
  const std::string report = clean_report();
  // qemu-user keeps a guest's RLIMIT_AS to itself, and a limit on qemu only starves its code
  // buffer; its -R gives the guest an address space of that size instead. The guest's binary
  // and stack take the first 40 MiB of it, so the scan starts higher.
  const bool emulated = testing::tool_is_emulated();
  int first = emulated ? 48 : 8, last = emulated ? 128 : 64;
  const int step = emulated ? 4 : 1;
  auto limited = [&](int mib) {
    std::vector<std::string> state, command = testing::tool_command();
    if (emulated) {
      command.insert(command.end() - 1, {"-R", std::to_string(mib) + "M"});
    } else {
      state.push_back("--as-mib=" + std::to_string(mib));
    }
    return run(state, {}, command);
  };
  if (emulated) {
    // Some emulators cannot give a guest a small address space at all (qemu-arm keeps a page at
    // the top of the 32-bit space and asserts on any -R below 4 GiB): nothing to test there.
    const ProcessResult probe = limited(last);
    if (WIFSIGNALED(probe.status) && probe.err.rfind("qemu", 0) == 0) {
      GTEST_SKIP() << "the emulator cannot limit the guest's address space: " << probe.err;
    }
    // A binary linked at a fixed address (plain static) needs the space below that address
    // too: qemu names the top of the image it could not place, and the scan moves up by it.
    const std::string too_small = "requires more than reserved virtual address space (0x";
    if (const std::size_t at = probe.err.find(too_small); at != std::string::npos) {
      const unsigned long long top = std::stoull(probe.err.substr(at + too_small.size()), nullptr, 16);
      const int image_mib = static_cast<int>((top + (1ULL << 20) - 1) >> 20);
      first += image_mib;
      last += image_mib;
    }
  }
  std::vector<int> reporting, out_of_memory;
  for (int mib = first; mib <= last; mib += step) {
    const std::string name = std::to_string(mib) + " MiB";
    const bool reported = check({name, {}, Outcome::ReportOrError}, limited(mib), report);
    (reported ? reporting : out_of_memory).push_back(mib);
  }
  ASSERT_FALSE(reporting.empty()) << "not even " << last << " MiB was enough for the report";
  const int lowest = reporting.front();
  if (emulated) {
    // Where qemu lays out a guest's space depends on its size, so a few sizes that fit leave
    // no room for the heap: only the largest limit must report.
    EXPECT_EQ(reporting.back(), last);
  } else {
    for (int mib : out_of_memory) EXPECT_LT(mib, lowest) << "out of memory at " << mib << " MiB, above " << lowest;
  }
  std::string reported_at;
  for (int mib : reporting) reported_at += " " + std::to_string(mib);
  std::printf("address-space limit: out of memory below %d MiB; reported at (MiB):%s\n", lowest, reported_at.c_str());
}

}  // namespace
}  // namespace tarsel
