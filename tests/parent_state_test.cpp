// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The binary started from odd parent states, through a launcher that sets the state and execs
// it: whatever the state, the report is the one a clean run prints, or the run fails plainly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/fake_path.hpp"
#include "support/run_process.hpp"
#include "support/tool_command.hpp"

#ifndef TARSEL_SYSTEM_ALLOCATOR
#include <mimalloc.h>
#endif

namespace tarsel {
namespace {

using testing::FakePath;
using testing::ProcessOptions;
using testing::ProcessResult;

enum class Outcome : std::uint8_t {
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
    // PATH is the fakes' folder unless the row gives its own.
    const bool own_path = std::any_of(options.env.begin(), options.env.end(),
                                      [](const std::string& v) { return v.rfind("PATH=", 0) == 0; });
    if (!own_path) options.env.push_back("PATH=" + fakes.dir());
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

  // The reference for a fixture whose node gives no version.
  std::string clean_report_without_version() {
    const ProcessResult r = run({});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << describe(r);
    EXPECT_NE(r.out.find("  [X] node [" + fakes.dir() + "/node]\n"), std::string::npos) << r.out;
    return r.out;
  }

  // The reference for a fixture without node.
  std::string clean_report_without_node() {
    const ProcessResult r = run({});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << describe(r);
    EXPECT_NE(r.out.find("  [ ] node"), std::string::npos) << r.out;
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

  // A row the launcher could not set up (it exits 124, saying why): recorded, and named with
  // the reasons once every other row has been checked (SKIP_ROWS_NOT_RUN).
  bool not_set_up(const std::string& row, const ProcessResult& r) {
    if (!(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 124)) {
      ++rows_run_;
      return false;
    }
    skip(row, r.err.substr(0, r.err.find_last_not_of('\n') + 1));
    return true;
  }
  void skip(const std::string& row, const std::string& reason) { skipped_.emplace_back(row, reason); }
  // The rows not run, those of one reason together: "all N rows: REASON" where no row ran and
  // one reason stopped them all, else "ROW, ROW: REASON; ...". GTEST_SKIP must be called from
  // the test body itself.
  std::string skipped_rows() const {
    std::vector<std::pair<std::string, std::string>> by_reason;  // reason, rows; in first-seen order
    for (const std::pair<std::string, std::string>& skipped : skipped_) {
      const std::string& reason = skipped.second;
      auto same = std::find_if(by_reason.begin(), by_reason.end(), [&reason](const auto& r) { return r.first == reason; });
      if (same == by_reason.end()) {
        by_reason.emplace_back(reason, skipped.first);
      } else {
        same->second.append(", ").append(skipped.first);
      }
    }
    if (by_reason.size() == 1 && rows_run_ == 0 && skipped_.size() > 1) {
      return "all " + std::to_string(skipped_.size()) + " rows: " + by_reason.front().first;
    }
    std::string all;
    for (const auto& [reason, rows] : by_reason) all.append(all.empty() ? "" : "; ").append(rows).append(": ").append(reason);
    return all;
  }

  int rows_run() const { return rows_run_; }

  // Each soft descriptor limit of `too_few` ends in "Too many open files", and `edge` in `report`.
  void check_descriptor_edge(const std::string& what, std::initializer_list<int> too_few, int edge,
                             const std::string& report) {
    const std::string line = std::string("tarsel_probe: cannot run commands: ") + std::strerror(EMFILE);
    for (const int limit : too_few) {
      check({what + "descriptor limit " + std::to_string(limit), {}, Outcome::OneLineError, line},
            run({"--fd-limit=" + std::to_string(limit)}), report);
    }
    check({what + "descriptor limit " + std::to_string(edge), {}, Outcome::SameReport},
          run({"--fd-limit=" + std::to_string(edge)}), report);
  }

  FakePath fakes;

 private:
  std::vector<std::pair<std::string, std::string>> skipped_;  // row, reason
  int rows_run_ = 0;
};

// The rows that could not run here, named: the test is skipped when none of its rows ran, and
// otherwise stands on the rows that ran, which were checked.
#define SKIP_ROWS_NOT_RUN()                                                       \
  do {                                                                             \
    if (const std::string rows = skipped_rows(); !rows.empty()) {                  \
      if (rows_run() == 0) GTEST_SKIP() << rows;                                   \
      std::printf("rows not run here: %s\n", rows.c_str());                        \
      RecordProperty("rows_not_run", rows);                                        \
    }                                                                              \
  } while (false)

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

// The commands read end of input: not the parent's standard input (a runtime's shim that reads
// it would wait on the user's terminal), and not an error (a descriptor open for writing only).
TEST_F(ParentState, CommandsReadEndOfInput) {
  fakes.add_program("moon", "if input=$(/bin/cat); then echo \"moon 0.1 [$input]\"; else echo 'moon: input failed'; fi");
  ProcessOptions open_pipe;
  open_pipe.stdin_mode = testing::Stdin::OpenPipe;
  open_pipe.give_up_seconds = 20;
  struct InputRow {
    const char* name;
    std::vector<std::string> state;
    ProcessOptions options;
  };
  const InputRow rows[] = {
      {"stdin a pipe that stays open", {}, open_pipe},
      {"stdin closed", {"--close=0"}, {}},
  };
  for (const InputRow& row : rows) {
    const ProcessResult r = run(row.state, row.options);
    SCOPED_TRACE(std::string(row.name) + ": " + describe(r));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    EXPECT_NE(r.out.find("  MoonBit : moon 0.1 []\n"), std::string::npos) << r.out;
  }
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

// Every shell Debian packages, as /bin/sh (started as sh: yash and zsh take their POSIX modes),
// with no `which` and nothing on PATH but the runtimes' folders: the shell's own look-up finds
// what a `which` would. mksh and posh build in no printf, yash in its POSIX mode takes `[` from
// PATH, so a look-up that needs either cannot run there. Each path as that shell's `command -v`
// names it (a folder with spaces, the working folder through an empty entry: bare, ./NAME or the
// working folder's path, shell by shell), a bare one shown as ./NAME, but where the shell's own
// built-in `which` (zsh's) answers, whose answer is shown as it comes; a file that may not be
// executed and a folder are no programs, though busybox's `command -v` names the file; ksh93
// quotes a path with a space, and the path it stands for is shown.
TEST_F(ParentState, LookUpInEveryShell) {
  // The fakes start bash: --shell= mounts the shell where /bin/sh leads (dash's own file), and a
  // fake stands for a program, which another /bin/sh does not change.
  fakes.set_interpreter("/bin/bash");
  fakes.add_program("moon", "echo 'moon 0.1.20240101'");
  fakes.add_program("wasmtime", "echo 'wasmtime 17.0.0'");
  fakes.add_program("node", "echo v20.11.0");
  const std::string spaced = fakes.dir() + "/with space", working = fakes.dir() + "/working";
  std::filesystem::create_directory(spaced);
  std::filesystem::create_directory(working);
  std::filesystem::create_directory(fakes.dir() + "/wazero");
  for (const auto& [folder, name, version] : {std::tuple{spaced, "wasmer", "wasmer 4.2.5"}, {working, "deno", "deno 1.40.0"}}) {
    std::ofstream(folder + "/" + name) << "#!/bin/bash\necho '" << version << "'\n";
    std::filesystem::permissions(folder + "/" + name, std::filesystem::perms::owner_all);
  }
  fakes.add_program("bun", "echo 1.0.25");
  fakes.set_mode("bun", 0644);
  struct Shell {
    std::string name;
    std::string file;
    std::string package;
  };
  // The shells, from their one list; the packages the test command installed, from it.
  std::vector<Shell> shells;
  std::ifstream list(TARSEL_SHELLS_LIST);
  ASSERT_TRUE(list) << "cannot read " << TARSEL_SHELLS_LIST;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t start = 0, tab;; start = tab + 1) {
      tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
    }
    ASSERT_EQ(fields.size(), 4U) << "a row of " << TARSEL_SHELLS_LIST << " without four fields: " << line;
    shells.push_back({fields[0], fields[1] == "-" ? TARSEL_BUSYBOX_BIN : fields[1], fields[2]});
  }
  ASSERT_FALSE(shells.empty()) << TARSEL_SHELLS_LIST << " lists no shell";
  const char* installed_env = std::getenv("TARSEL_SHELLS_INSTALLED");
  const std::string installed = std::string(" ") + (installed_env ? installed_env : "") + " ";
  struct Layout {
    const char* name;
    std::string path;
  };
  const Layout layouts[] = {{"the runtimes' folder alone", fakes.dir()},
                            {"spaces and an empty entry", spaced + "::" + fakes.dir()}};
  for (const Shell& shell : shells) {
    for (const Layout& layout : layouts) {
      const std::string row = shell.name + ", " + layout.name;
      if (!std::filesystem::exists(shell.file)) {
        EXPECT_EQ(installed.find(" " + shell.package + " "), std::string::npos)
            << row << ": " << shell.file << " is missing, though the test command installed " << shell.package;
        skip(row, shell.name + " is not installed here");
        continue;
      }
      ProcessOptions options;
      options.env.push_back("PATH=" + layout.path);
      // What this shell itself answers for deno, started as sh in the working folder: its own
      // `which` where it has one built in (zsh), shown as it comes, else its `command -v`.
      // (yash in its POSIX mode has no `echo` built in: one question a start.)
      const auto ask = [&](const std::string& line) {
        const ProcessResult r = testing::run_process(
            {"/bin/bash", "-c", "cd \"$1\" && exec -a sh \"$2\" -c \"$3\"", "bash", working, shell.file, line}, options);
        return std::pair{r.out.substr(0, r.out.find_last_not_of('\n') + 1), r.err};
      };
      const bool own_which = ask("command -v which").first == "which";
      auto [deno, asked_err] = ask(own_which ? "which deno" : "command -v deno");
      if (!own_which && !deno.empty() && deno.find('/') == std::string::npos) deno.insert(0, "./");
      // The reference: a `which` that names exactly these, on the same PATH, under the machine's sh.
      std::map<std::string, std::string> found = {{"node", fakes.dir() + "/node"}, {"wasmtime", fakes.dir() + "/wasmtime"}};
      if (layout.path != fakes.dir()) {
        found["wasmer"] = spaced + "/wasmer";
        found["deno"] = deno;
      }
      std::string answers = "case $1 in ";
      for (const auto& [name, path] : found) answers.append(name).append(") echo '").append(path).append("';; ");
      fakes.add_program("which", answers.append("*) exit 1;; esac"));
      const ProcessResult reference = run({"--chdir=" + working}, options);
      fakes.remove("which");
      if (layout.path != fakes.dir()) {
        ASSERT_NE(deno, "") << row << ": the shell found no deno: " << asked_err;
        ASSERT_NE(reference.out.find("  [X] deno (deno 1.40.0) [" + deno + "]"), std::string::npos) << reference.out;
      }
      ASSERT_NE(reference.out.find("  [ ] wazero\n  [ ] bun\n"), std::string::npos) << reference.out;
      const ProcessResult r = run({"--shell=" + shell.file, "--chdir=" + working}, options);
      if (!not_set_up(row, r)) check({row, {}, Outcome::SameReport}, r, reference.out);
    }
  }
  SKIP_ROWS_NOT_RUN();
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
      // A bare chroot: every command's 2>/dev/null would fail, and the report call all missing.
      {"no /dev/null", {"--no-dev-null"}, Outcome::OneLineError,
       "tarsel_probe: cannot run commands: /dev/null: " + std::string(std::strerror(ENOENT))},
  };
  for (const Row& row : rows) {
    const ProcessResult r = run(row.state);
    if (!not_set_up(row.name, r)) check(row, r, report);
  }
  SKIP_ROWS_NOT_RUN();
}

// Every command complains on its standard error, found or not: nothing of it reaches the user's,
// also with two descriptors free, where popen runs with the process's own standard error (the
// quiet start has no descriptor to keep it in) and each command line's own redirection alone
// keeps the complaints away.
TEST_F(ParentState, ComplaintsNeverReachTheTerminal) {
  const std::string which = "echo 'which: complains' >&2\n[ -x \"" + fakes.dir() + "/$1\" ] || exit 1\necho \"" +
                            fakes.dir() + "/$1\"";
  fakes.add_program("which", which);
  fakes.add_program("moon", "echo 'moon: complains' >&2; echo 'moon 0.1.20240101'");
  fakes.add_program("wasmtime", "echo 'wasmtime: complains' >&2; echo 'wasmtime 17.0.0'");
  fakes.add_program("node", "echo 'node: complains' >&2; echo v20.11.0");
  const std::string report = clean_report();
  const Row rows[] = {
      {"every descriptor free", {}, Outcome::SameReport},
      {"two free descriptors", {"--free-fds=2"}, Outcome::SameReport},
  };
  for (const Row& row : rows) {
    const ProcessResult r = run(row.state);
    if (!not_set_up(row.name, r)) check(row, r, report);
  }
  SKIP_ROWS_NOT_RUN();
}

// A full table leaves not even /dev/null to open: that is no fault of /dev/null's. Only the
// static binary gets that far: the loader must open the C library first, and so must qemu the
// binary.
TEST_F(ParentState, NoDescriptorFree) {
  if (!testing::testing_static_build() || testing::tool_is_emulated()) {
    GTEST_SKIP() << "only a static binary run natively starts without a descriptor of its own";
  }
  check({"no free descriptor", {}, Outcome::OneLineError, cannot_run(EMFILE)}, run({"--free-fds=0"}), "");
}

// A container's profile may refuse new processes outright (clone and clone3 fail with EPERM).
// The shell is fine, so the reason stands alone.
TEST_F(ParentState, ProcessCreationRefused) {
  // qemu-user starts threads of its own before the guest runs.
  if (testing::tool_is_emulated()) GTEST_SKIP() << "the emulator cannot start without making threads";
  ProcessOptions options;
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  // LeakSanitizer's check at exit starts a thread of its own, which the filter refuses.
  options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
  check({"clone refused", {}, Outcome::OneLineError, cannot_run(EPERM)}, run({"--clone-fails=EPERM"}, options), "");
}

// Descriptors a parent leaked, some of them at or above the descriptor limit, never reach a
// command, however the tool has to find them: close_range, the list in /proc, or every number
// below the limit. node's fake fails, and its version goes missing, if any of them reached it.
TEST_F(ParentState, LeakedDescriptorsNeverReachCommands) {
  fakes.add_program("node", "exec " + std::string(PARENT_STATE_BIN) + " --expect-closed=3-69 -- /bin/echo v20.11.0");
  const std::string report = clean_report();
  const std::vector<std::string> leaked = {"--leak-fds=3-42", "--leak-fds=60-69", "--fd-limit=50"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), leaked.begin(), leaked.end());
    return more;
  };
  const Row rows[] = {
      {"leaked, close_range", with({}), Outcome::SameReport},
      {"leaked, close_range refused, /proc", with({"--close-range-fails=EPERM"}), Outcome::SameReport},
  };
  for (const Row& row : rows) {
    const ProcessResult r = run(row.state);
    if (!not_set_up(row.name, r)) check(row, r, report);
  }
  SKIP_ROWS_NOT_RUN();
}

// Without /proc and without close_range, every number below the descriptor limit is walked:
// the table is still freed for the commands, and a leak below the limit still kept from them.
TEST_F(ParentState, DescriptorsWithoutProc) {
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  GTEST_SKIP() << "the sanitizers cannot work without /proc: they read their settings, and LeakSanitizer its threads, there";
#endif
  fakes.add_program("node", "v=$(exec " + std::string(PARENT_STATE_BIN) + " --expect-closed=3-42 -- /bin/echo v20.11.0); echo \"$v\"");
  const std::string report = clean_report();
  const Row rows[] = {
      {"two free", {"--no-proc", "--close-range-fails=EPERM", "--free-fds=2"}, Outcome::SameReport},
      {"3-42 leaked", {"--no-proc", "--leak-fds=3-42", "--close-range-fails=EPERM"}, Outcome::SameReport},
  };
  for (const Row& row : rows) {
    const ProcessResult r = run(row.state);
    if (!not_set_up(row.name, r)) check(row, r, report);
  }
  SKIP_ROWS_NOT_RUN();
}

// A /bin/sh that cannot be executed will not pass: said at once, with the kernel's reason, not
// as the C library's popen puts it ("Cannot allocate memory"). Under qemu-user the shell's
// failed exec is not reported to the spawning process, which sees a shell that exited 127.
TEST_F(ParentState, ShellCannotBeExecuted) {
  if (testing::tool_is_emulated()) GTEST_SKIP() << "the emulator hides a failed exec from the spawning process";
  std::ofstream(fakes.dir() + "/plain-file") << "#!/bin/bash\nexit 0\n";
  fakes.set_mode("plain-file", 0644);
  const std::string line = "tarsel_probe: cannot run commands: /bin/sh: " + std::string(std::strerror(EACCES));
  const Row rows[] = {
      {"/bin/sh a device", {"--shell-not-executable"}, Outcome::OneLineError, line},
      {"/bin/sh a regular file of mode 0644", {"--shell=" + fakes.dir() + "/plain-file"}, Outcome::OneLineError, line},
      {"/bin/sh a directory", {"--shell-directory"}, Outcome::OneLineError, line},
  };
  for (const Row& row : rows) {
    const ProcessResult r = run(row.state);
    if (!not_set_up(row.name, r)) check(row, r, "");
  }
  SKIP_ROWS_NOT_RUN();
}

// A shell that starts but runs nothing (its loader fails, it dies by a signal, it is a program
// that exits at once with any status) turns every command into "not installed", or "unknown":
// said instead, with how the shell really ended, with a `which` and without one, and nothing but
// the one line on standard error, whatever the shell's loader said.
TEST_F(ParentState, ShellThatRunsNothing) {
  // Scripts in place of /bin/sh; bash runs them, since dash is what /bin/sh was.
  for (const int status : {2, 3, 127}) {
    const std::string name = "exits-" + std::to_string(status);
    std::ofstream(fakes.dir() + "/" + name) << "#!/bin/bash\nexit " << status << "\n";
    fakes.set_mode(name, 0755);
  }
  std::ofstream(fakes.dir() + "/dies") << "#!/bin/bash\nkill -SEGV $$\n";
  fakes.set_mode("dies", 0755);
  // Runs each command with bash (dash is what /bin/sh was), but ends the shell's own look-up
  // (command -v) with 2: no answer.
  std::ofstream(fakes.dir() + "/look-up-fails") << "#!/bin/bash\ncase $2 in *'command -v'*) exit 2 ;; esac\nexec /bin/bash \"$@\"\n";
  fakes.set_mode("look-up-fails", 0755);
  const std::string shell_line = "tarsel_probe: cannot run commands: /bin/sh: ";
  for (const bool with_which : {true, false}) {
    if (!with_which) fakes.remove("which");
    const Row rows[] = {
        {"shell exits 127", {"--shell=" + fakes.dir() + "/exits-127"}, Outcome::OneLineError, shell_line + "exit status 127"},
        {"shell exits 2", {"--shell=" + fakes.dir() + "/exits-2"}, Outcome::OneLineError, shell_line + "exit status 2"},
        {"shell exits 3", {"--shell=" + fakes.dir() + "/exits-3"}, Outcome::OneLineError, shell_line + "exit status 3"},
        {"shell is true", {"--shell=/bin/true"}, Outcome::OneLineError, shell_line + "exit status 0"},
        {"shell is false", {"--shell=/bin/false"}, Outcome::OneLineError, shell_line + "exit status 1"},
        // A real program whose loader cannot find a library: it says so, and exits 127.
        {"shell's library missing", {"--shell=" MISSING_LIBRARY_BIN}, Outcome::OneLineError, shell_line + "exit status 127"},
        {"shell killed", {"--shell=" + fakes.dir() + "/dies"}, Outcome::OneLineError,
         shell_line + "killed by signal 11 (" + sigdescr_np(SIGSEGV) + ")"},
    };
    // Without a which, the shell's own look-up ending otherwise than 0 or 1 is no answer either.
    if (!with_which) {
      const ProcessResult r = run({"--shell=" + fakes.dir() + "/look-up-fails"});
      if (!not_set_up("shell's look-up exits 2, no which", r)) {
        check({"shell's look-up exits 2, no which", {}, Outcome::OneLineError, shell_line + "exit status 2"}, r, "");
      }
    }
    for (const Row& row : rows) {
      const std::string name = row.name + (with_which ? ", which" : ", no which");
      const ProcessResult r = run(row.state);
      if (!not_set_up(name, r)) check({name, {}, row.expected, row.error_line}, r, "");
    }
  }
  SKIP_ROWS_NOT_RUN();
}

// A `which` that ends otherwise than 0 or 1, in a shell that works, gave no answer: the line says
// how it really ended, an exit status above 128 as the exit status it is.
TEST_F(ParentState, WhichThatEndsOddly) {
  for (const int status : {2, 130, 200, 255}) {
    fakes.add_program("which", "exit " + std::to_string(status));
    check({"which exits " + std::to_string(status), {}, Outcome::OneLineError,
           "tarsel_probe: cannot run commands: which: exit status " + std::to_string(status)},
          run({}), "");
  }
}

// Under a soft descriptor limit of 10 or less a shell cannot open a script (dash and busybox's ash
// keep it at descriptor 10 or above), and Debian's `which` is one; just above, the script's first
// redirection fails. The table is the reason, not the `which` or the shell. Where every answer is
// a normal one, the report: the limit costs nothing unless something went wrong.
TEST_F(ParentState, DescriptorLimitTooLowForScripts) {
  check_descriptor_edge("", {5, 8, 10, 11}, 12, clean_report());
}

// An answer no program gives (node exits 130, which may be a shell killed by SIGINT) makes the
// tool try the shell; under a limit of 12 to 15 open files a shell still runs scripts, but not
// every one, so the table is the reason. From 16 on, the shell's trial passes and the report
// shows node without a version.
TEST_F(ParentState, OddAnswerAtTheDescriptorEdge) {
  fakes.add_program("node", "exit 130");
  check_descriptor_edge("node exits 130, ", {12, 13, 14, 15}, 16, clean_report_without_version());
}

// A version answer larger than the memory left (300 MB under a 256 MiB address space): the one
// line, never a silent exit and never a report without that version.
TEST_F(ParentState, VersionAnswerTooLargeForMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory and cannot start under a limit";
#endif
  fakes.add_program("wasmer", "/usr/bin/head -c 300000000 /dev/zero | /usr/bin/tr '\\0' x");
  std::vector<std::string> state, command = testing::tool_command();
  // qemu-user keeps a guest's RLIMIT_AS to itself; its -R sizes the guest's space instead.
  if (testing::tool_is_emulated()) {
    command.insert(command.end() - 1, {"-R", "256M"});
  } else {
    state.push_back("--as-mib=256");
  }
  const ProcessResult r = run(state, {}, command);
  if (testing::tool_is_emulated() && r.err.rfind("qemu", 0) == 0) {
    GTEST_SKIP() << "the emulator cannot give the guest a 256 MiB address space: " << r.err;
  }
  check({"300 MB answer, 256 MiB", {}, Outcome::OneLineError, "tarsel_probe: out of memory"}, r, "");
}

// Under a tiny stack the shell dies by SIGSEGV now and then, and the tool may die in the loader
// or the C library itself. Whatever happens, never a report with runtimes missing. A version
// query's shell may die after the check of the shell passed, which looks like a runtime that
// crashed: only the versions may then be missing.
// The report with every version answer left out: which runtimes are installed, and where.
std::string without_versions(const std::string& report) {
  static const std::regex version(R"((MoonBit : ).*|( \[X\] \S+) \([^)]*\))");
  return std::regex_replace(report, version, "$1$2");
}

TEST_F(ParentState, TinyStack) {
  if (testing::tool_is_emulated()) GTEST_SKIP() << "the emulator keeps a stack of its own";
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  GTEST_SKIP() << "the sanitizers' run-time needs more stack than these limits";
#endif
  const std::string report = clean_report();
  std::map<std::string, int> seen;
  for (const int kib : {8, 12, 13, 14, 15, 16}) {
    for (int run_number = 0; run_number < 3; ++run_number) {
      const ProcessResult r = run({"--stack-kib=" + std::to_string(kib)});
      SCOPED_TRACE(std::to_string(kib) + " KiB: " + describe(r));
      const bool died = WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGSEGV;
      const bool reported = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
      const bool failed = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1;
      EXPECT_TRUE(died || reported || failed);
      if (reported) {
        EXPECT_EQ(without_versions(r.out), without_versions(report));
      }
      if (failed) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("tarsel_probe: cannot run commands: ", 0), 0u);
      }
      ++seen[died ? "killed" : reported ? "report" : "error line"];
    }
  }
  std::string counts;
  for (const auto& [what, n] : seen) counts += " " + what + " " + std::to_string(n);
  std::printf("stack limits of 8 to 16 KiB, 3 runs each:%s\n", counts.c_str());
  // A tool that always died would pass every row: some run must have got past start-up.
  EXPECT_GT(seen["report"] + seen["error line"], 0) << "every run died";
}

// A process limit binds only a user without privileges. The same user without the limit must
// get the clean report first, so that a failure under the limit is the tool's answer, not the
// emulator's or the loader's.
TEST_F(ParentState, ProcessLimitUnprivileged) {
  // Only root can become a user that no process has; any other user's limit counts its other
  // processes too (the rest of the suite), and leaves qemu-user no room for its own thread.
  if (testing::tool_is_emulated() && geteuid() != 0) {
    GTEST_SKIP() << "without root the limit counts this user's other processes, and leaves the emulator no thread";
  }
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

// A /dev/null that only root may write (as mknod makes one under umask 022): the commands could
// not send their standard error there, and every shell would fail before its command ran.
TEST_F(ParentState, DevNullNotWritable) {
  const ReadableCopy tool;
  const ProcessResult r = run({"--dev-null-mode=0644", "--unprivileged"}, {}, tool.command());
  if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 124) GTEST_SKIP() << r.err;
  check({"/dev/null 0644, unprivileged", {}, Outcome::OneLineError,
         "tarsel_probe: cannot run commands: /dev/null: " + std::string(std::strerror(EACCES))},
        r, "");
}

// The tool installed setuid to another user, run by a user whose PATH holds a runtime that only
// they may run (0700, theirs), with no `which`: the shell that runs the commands drops to the
// real ids (dash and bash do), so the runtime runs, and the look-up finds it as the `which` on
// that PATH does.
TEST_F(ParentState, SetuidToolFindsWhatTheRealUserRuns) {
  const ReadableCopy tool;
#if defined(__SANITIZE_ADDRESS__) || defined(TARSEL_SYSTEM_ALLOCATOR)
  // Nor can it be told not to try: such a process may not read its own environment from /proc,
  // where the sanitizer looks for its options.
  GTEST_SKIP() << "LeakSanitizer cannot stop a process whose ids differ, which may not be traced";
#endif
  const uid_t real = 1700000000 + static_cast<uid_t>(getpid() % 100000) * 2, effective = real + 1;
  fakes.set_mode("", 0755);
  fakes.set_mode("calls.log", 0666);
  fakes.add_program("deno", "echo 'deno 1.40.0'");
  fakes.set_mode("deno", 0700);
  if (chown((fakes.dir() + "/deno").c_str(), real, real) != 0) GTEST_SKIP() << "cannot give the runtime to another user";
  const std::vector<std::string> state = {"--ids=" + std::to_string(real) + ":" + std::to_string(effective)};
  // The reference: the fixture's `which`, a script the shell runs with the ids it dropped to.
  const ProcessResult with_which = run(state, {}, tool.command());
  if (WIFEXITED(with_which.status) && WEXITSTATUS(with_which.status) == 124) GTEST_SKIP() << with_which.err;
  // The loader of a process whose ids differ ignores LD_LIBRARY_PATH, as it does for any setuid
  // program: a library that only a sysroot given that way holds is not found.
  if (WIFEXITED(with_which.status) && WEXITSTATUS(with_which.status) == 127 &&
      with_which.err.find("error while loading shared libraries") != std::string::npos) {
    GTEST_SKIP() << "the loader ignores LD_LIBRARY_PATH here, and the program needs a library only it names: " << with_which.err;
  }
  ASSERT_NE(with_which.out.find("  [X] deno (deno 1.40.0) [" + fakes.dir() + "/deno]\n"), std::string::npos)
      << describe(with_which) << "\n" << with_which.out;
  fakes.remove("which");
  check({"setuid tool, no which, a runtime only the real user runs", {}, Outcome::SameReport},
        run(state, {}, tool.command()), with_which.out);
}

// bash as /bin/sh and no `which`: the shell's `command -v` names an exported function by its bare
// name, as it does a program in the working directory. A function is no program: not installed
// where it is all there is, and the program of that name still found where there is one, as a
// `which` shows them. A program in the working folder is not on PATH without an empty entry.
TEST_F(ParentState, ShellFunctionIsNoProgram) {
  ProcessOptions options;
  options.env.push_back("BASH_FUNC_node%%=() { echo v21.0.0-shim; }");
  // The reference: a `which` on the same PATH, under the same shell and function.
  const ProcessResult with_which = run({"--shell=/bin/bash"}, options);
  if (WIFEXITED(with_which.status) && WEXITSTATUS(with_which.status) == 124) GTEST_SKIP() << with_which.err;
  ASSERT_NE(with_which.out.find("  [X] node (v21.0.0-shim) [" + fakes.dir() + "/node]"), std::string::npos) << with_which.out;
  fakes.remove("which");
  check({"bash, node a function and a program", {}, Outcome::SameReport}, run({"--shell=/bin/bash"}, options), with_which.out);

  fakes.remove("node");
  const std::string report = clean_report_without_node();
  check({"bash, node only a function", {}, Outcome::SameReport}, run({"--shell=/bin/bash"}, options), report);
  // A node in the working folder, which PATH does not name.
  const std::string folder = fakes.dir() + "/working";
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/node") << "#!/bin/sh\necho v20.11.0\n";
  std::filesystem::permissions(folder + "/node", std::filesystem::perms::owner_all);
  check({"bash, node a function and in the working folder", {}, Outcome::SameReport},
        run({"--shell=/bin/bash", "--chdir=" + folder}, options), report);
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
      // The descriptor the capture keeps standard error in may be the one popen lacked: one more
      // attempt, without it.
      {"TARSEL_FAIL_POPEN=EMFILE:which wasmtime:1", Outcome::SameReport},
      {"TARSEL_FAIL_POPEN=EMFILE:which wasmtime:2", Outcome::OneLineError, cannot_run(EMFILE)},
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
#elif MI_MALLOC_VERSION >= 300 && MI_MALLOC_VERSION < 400
  // 3.0.x, numbered as major and two digits (3.6 is 30600, and does not do this).
  GTEST_SKIP() << "mimalloc " << MI_MALLOC_VERSION << " dies in mi_free (SIGSEGV, inside popen) once it cannot reserve "
               << "its page map, which a limit of 3 to 5 MiB leaves it: no limit there tells the tool's fault from the allocator's";
#endif
  const std::string report = clean_report();
  // qemu-user keeps a guest's RLIMIT_AS to itself, and a limit on qemu only starves its code
  // buffer; its -R gives the guest an address space of that size instead. The guest's binary
  // and stack take the first 40 MiB of it, so the scan starts higher.
  const bool emulated = testing::tool_is_emulated();
  // Natively from 4 MiB, below any edge seen (8 MiB with glibc 2.36, 7 with 2.43), above the
  // loader's own (3 MiB, where glibc 2.43's cannot place the first thread's TLS).
  int first = emulated ? 48 : 4, last = emulated ? 128 : 64;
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
  // Below the lowest limits the dynamic loader cannot map the shared libraries (more of them
  // where the C++ runtime is shared): the program never runs there. Only the first limits of the
  // scan may be such, each with the loader's one line.
  int loader_below = first;
  for (int mib = first; mib <= last; mib += step) {
    const std::string name = std::to_string(mib) + " MiB";
    const ProcessResult r = limited(mib);
    const bool loader_failed = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 127 &&
                               r.err.find(": error while loading shared libraries: ") != std::string::npos &&
                               r.err.find('\n') == r.err.size() - 1;
    if (loader_failed && reporting.empty() && out_of_memory.empty()) {
      loader_below = mib + step;
      continue;
    }
    const bool reported = check({name, {}, Outcome::ReportOrError}, r, report);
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
  std::printf("address-space limit: the loader cannot start the program below %d MiB; out of memory below %d MiB; "
              "reported at (MiB):%s\n", loader_below, lowest, reported_at.c_str());
  if (emulated) return;
  // The last MiB below the edge, page by page: a narrow band there where some other failure
  // than memory's showed would slip between whole MiB.
  const int page_kib = static_cast<int>(sysconf(_SC_PAGESIZE) / 1024);
  int edge_kib = lowest * 1024;
  std::vector<int> scanned_out_of_memory;
  for (int kib = (lowest - 1) * 1024; kib < lowest * 1024; kib += page_kib) {
    const bool reported = check({std::to_string(kib) + " KiB", {}, Outcome::ReportOrError},
                                run({"--as-kib=" + std::to_string(kib)}), report);
    if (reported && edge_kib == lowest * 1024) edge_kib = kib;
    if (!reported) {
      EXPECT_EQ(edge_kib, lowest * 1024) << "out of memory at " << kib << " KiB, above " << edge_kib;
      scanned_out_of_memory.push_back(kib);
    }
  }
  // The edge is exact to the page: the page just below it was run, and ran out of memory.
  ASSERT_FALSE(scanned_out_of_memory.empty()) << (lowest - 1) << " MiB ran out of memory before, not now";
  EXPECT_EQ(scanned_out_of_memory.back(), edge_kib - page_kib) << "the scan skipped the pages below the edge";
  std::printf("address-space limit: out of memory below %d KiB\n", edge_kib);
}

}  // namespace
}  // namespace tarsel
