// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "probe.hpp"
#include "support/fake_path.hpp"
#include "tarsel_probe_native.hpp"
#include "utf.hpp"

namespace tarsel {
namespace {

using testing::FakePath;
using testing::ScopedPath;
using testing::ScopedWorkingDirectory;

TEST(RuntimeName, CommandWordsOfEveryKind) {
  struct Case {
    int value;
    std::u16string_view name, flag;
  };
  const Case cases[] = {{0, u"wasmtime", u"--version"}, {1, u"wasmer", u"--version"}, {2, u"wazero", u"version"},
                        {3, u"node", u"--version"},     {4, u"bun", u"--version"},     {5, u"deno", u"--version"},
                        {6, u"deno", u"--version"},     {-1, u"deno", u"--version"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(runtime_name(static_cast<RuntimeKind>(c.value)), c.name);
    EXPECT_EQ(runtime_version_flag(static_cast<RuntimeKind>(c.value)), c.flag);
  }
}

class ProbeAll : public ::testing::Test {
 protected:
  FakePath fakes;
  ScopedPath path{fakes.dir()};
};

// Without `which` and `moon` on PATH nothing is found, and the report still has all six entries.
TEST_F(ProbeAll, NothingOnPath) {
  const WASMEnvReport report = probe_all();
  EXPECT_EQ(report.moon_version, u"unknown");
  ASSERT_EQ(report.runtimes.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const RuntimeProbe& probe = report.runtimes[i];
    EXPECT_EQ(probe.kind, kAllRuntimes[i]);
    EXPECT_EQ(probe.name, runtime_name(kAllRuntimes[i]));
    EXPECT_FALSE(probe.installed);
    EXPECT_EQ(probe.version, std::nullopt);
    EXPECT_EQ(probe.path, std::nullopt);
  }
}

// The toolchain first, then each look-up in kind order, each version query right after its
// look-up and only when the look-up found something; stderr always goes to /dev/null.
TEST_F(ProbeAll, CommandLinesAndTheirOrder) {
  fakes.add_which();
  fakes.add_program("moon", "echo 'moon 0.1.20240101'");
  fakes.add_program("wasmtime", "echo 'wasmtime 17.0.0'; echo noise >&2");
  fakes.add_program("wazero", "echo 'wazero v1.6.0'");
  fakes.add_program("node", "echo v20.11.0");

  const WASMEnvReport report = probe_all();

  const std::vector<std::string> expected = {
      "moon --version stderr=/dev/null",   "which wasmtime stderr=/dev/null",
      "wasmtime --version stderr=/dev/null", "which wasmer stderr=/dev/null",
      "which wazero stderr=/dev/null",     "wazero version stderr=/dev/null",
      "which node stderr=/dev/null",       "node --version stderr=/dev/null",
      "which bun stderr=/dev/null",        "which deno stderr=/dev/null",
  };
  EXPECT_EQ(fakes.calls(), expected);
  EXPECT_EQ(report.moon_version, u"moon 0.1.20240101");
  const std::u16string dir(fakes.dir().begin(), fakes.dir().end());
  EXPECT_EQ(report.runtimes[0].version, u"wasmtime 17.0.0");
  EXPECT_EQ(report.runtimes[0].path, dir + u"/wasmtime");
  EXPECT_TRUE(report.runtimes[2].installed);
  EXPECT_EQ(report.runtimes[2].version, u"wazero v1.6.0");
  EXPECT_FALSE(report.runtimes[1].installed);
  EXPECT_FALSE(report.runtimes[5].installed);
}

// A version query that fails, or answers only on stderr, leaves the runtime installed without a
// version; a multi-line answer is kept as it came.
TEST_F(ProbeAll, VersionAnswersAreKeptOrDropped) {
  fakes.add_which();
  fakes.add_program("moon", "printf 'moon 0.1\\nmoonc 0.1\\n'");
  fakes.add_program("wasmer", "echo 'wasmer 4.2.5'; exit 1");
  fakes.add_program("bun", "echo 1.0.25 >&2");
  fakes.add_program("deno", "printf 'deno 1.40.0\\nv8 12.1\\r\\ntypescript 5.3.3\\n'");

  const WASMEnvReport report = probe_all();

  EXPECT_EQ(report.moon_version, u"moon 0.1\nmoonc 0.1");
  for (std::size_t i : {1u, 4u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(report.runtimes[i].installed);
    EXPECT_TRUE(report.runtimes[i].path.has_value());
    EXPECT_EQ(report.runtimes[i].version, std::nullopt);
  }
  EXPECT_EQ(report.runtimes[5].version, u"deno 1.40.0\nv8 12.1\r\ntypescript 5.3.3");
}

// The version query names the runtime, not the path `which` printed: the shell searches again.
TEST_F(ProbeAll, VersionQueryUsesTheBareName) {
  fakes.add_program("which", "[ \"$1\" = node ] && echo /opt/elsewhere/node");
  fakes.add_program("node", "echo v21.0.0");

  const RuntimeProbe probe = probe_runtime(RuntimeKind::Node);

  EXPECT_EQ(probe.path, u"/opt/elsewhere/node");
  EXPECT_EQ(probe.version, u"v21.0.0");
  EXPECT_EQ(fakes.calls(), (std::vector<std::string>{"which node stderr=/dev/null", "node --version stderr=/dev/null"}));
}

// What a `which` prints is its answer, shown as it comes and decoded as any output is, whether or
// not it names a file here (the working folder holds none of these names): the runtime is
// installed and asked for its version by name.
TEST_F(ProbeAll, WhichAnswerIsShownAsItComes) {
  fakes.add_program("deno", "echo 'deno 1.40.0'");
  const std::string working = fakes.dir() + "/working";
  std::filesystem::create_directory(working);
  const ScopedWorkingDirectory in_working(working);
  struct Case {
    const char* what;
    std::string answer;  // the bytes `which` prints, before its line feed
    std::u16string shown;
  };
  const Case cases[] = {
      {"a bare name", "deno", u"deno"},
      {"U+FFFF and a vertical tab, naming no file", "\xEF\xBF\xBF\x0B", u"\uFFFF\u000B"},
      {"a path to nothing", "/nonexistent/deno", u"/nonexistent/deno"},
      {"words", "deno: aliased to deno-shim", u"deno: aliased to deno-shim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(fakes.dir() + "/answer", std::ios::binary) << c.answer << "\n";
    fakes.add_program("which", "[ \"$1\" = deno ] || exit 1\n/bin/cat '" + fakes.dir() + "/answer'");
    std::filesystem::remove(fakes.dir() + "/calls.log");
    const RuntimeProbe probe = probe_runtime(RuntimeKind::Deno);
    EXPECT_TRUE(probe.installed);
    EXPECT_EQ(probe.path, c.shown);
    EXPECT_EQ(probe.version, u"deno 1.40.0");
    EXPECT_EQ(fakes.calls(), (std::vector<std::string>{"which deno stderr=/dev/null", "deno --version stderr=/dev/null"}));
  }
}

// An empty entry in PATH is the working directory. Without a `which` the shell looks the runtime
// up itself, and it is shown as Debian's `which` shows it: "./deno", not the bare name.
TEST_F(ProbeAll, EmptyPathEntryIsShownAsWhichShowsIt) {
  fakes.add_program("deno", "echo 'deno 1.40.0'");
  const auto [probe, which] = [&] {
    const ScopedWorkingDirectory in_fakes(fakes.dir());
    const ScopedPath working_directory_only(":");
    return std::pair{probe_runtime(RuntimeKind::Deno), std::filesystem::exists("/usr/bin/which")
                                                           ? tarsel_probe_ffi_popen(u"/usr/bin/which deno")
                                                           : std::optional<std::u16string>(u"./deno")};
  }();

  EXPECT_EQ(probe.path, u"./deno");
  EXPECT_EQ(probe.path, which);
  EXPECT_EQ(probe.version, u"deno 1.40.0");
}

// A `which` ends with 0 or 1. One that ends otherwise in a shell that works gave no answer, and
// a report would call the runtime missing: the probing stops, naming `which` and how it really
// ended (an exit status above 128 is no signal). One that ends 0 having printed nothing found
// nothing. The shell's own 126 and 127 are no `which` at all, asked of the shell instead.
TEST_F(ProbeAll, WhichThatEndsAsNoWhichDoes) {
  fakes.add_program("moon", "echo 'moon 0.1'");
  fakes.add_program("node", "echo v20.11.0");
  const ProcessEnd ends[] = {{true, SIGSEGV}, {false, 3}, {false, 2}, {false, 255}, {false, 200}, {false, 130}};
  for (const ProcessEnd& end : ends) {
    const std::string body = end.killed ? "kill -SEGV $$" : "exit " + std::to_string(end.number);
    SCOPED_TRACE(body);
    fakes.add_program("which", body);
    try {
      (void)probe_all();
      ADD_FAILURE() << "probe_all gave a report";
    } catch (const CannotRunCommands& e) {
      EXPECT_STREQ(e.subject, "which");
      const auto* ended = std::get_if<ProcessEnd>(&e.reason);
      ASSERT_NE(ended, nullptr);
      // The fake is a script: the shell that ran it may report its death as 128 + the signal.
      const ProcessEnd reported_by_shell{false, 128 + end.number};
      EXPECT_TRUE(*ended == end || (end.killed && *ended == reported_by_shell))
          << (ended->killed ? "killed by " : "exit status ") << ended->number;
    }
  }
  fakes.add_program("which", "exit 0");
  EXPECT_FALSE(probe_runtime(RuntimeKind::Node).installed);
  // A `which` the shell finds but cannot run: the shell's own look-up finds node.
  fakes.set_mode("which", 0644);
  const RuntimeProbe node = probe_runtime(RuntimeKind::Node);
  EXPECT_TRUE(node.installed);
  EXPECT_EQ(node.path, std::u16string(fakes.dir().begin(), fakes.dir().end()) + u"/node");
}

// Without a `which`, the shell's look-up answers as a `which` would on the same PATH: a program
// only in the working folder is none unless an empty entry puts it there, and a folder whose
// name is not UTF-8 still holds its program. Its path is checked in the shell's bytes, but shown
// as every command's output is decoded: a lead byte takes the bytes after it whatever they are,
// so "caf\xe9/wasmer" is shown as "caf" U+9BF7 "asmer", the "/w" gone. (An exported bash function
// and the other shells are in ParentState, which can change /bin/sh.)
TEST_F(ProbeAll, ShellLookUpAnswersAsWhichWould) {
  const std::string odd = fakes.dir() + "/caf\xe9";
  std::filesystem::create_directory(odd);
  std::ofstream(odd + "/wasmer") << "#!/bin/sh\necho 'wasmer 4.2.5'\n";
  std::filesystem::permissions(odd + "/wasmer", std::filesystem::perms::owner_all);
  fakes.add_program("node", "echo v20.11.0");
  struct Case {
    const char* what;
    std::string path;
    RuntimeKind kind;
    std::optional<std::string> found;  // the path the shell printed, in its bytes
  };
  const Case cases[] = {
      {"on PATH", fakes.dir(), RuntimeKind::Node, fakes.dir() + "/node"},
      {"only in the working folder", "/nonexistent", RuntimeKind::Node, std::nullopt},
      {"working folder through an empty entry", "/nonexistent:", RuntimeKind::Node, "./node"},
      {"folder name not UTF-8", odd, RuntimeKind::Wasmer, odd + "/wasmer"},
  };
  const ScopedWorkingDirectory in_fakes(fakes.dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedPath path(c.path);
    const RuntimeProbe probe = probe_runtime(c.kind);
    EXPECT_EQ(probe.installed, c.found.has_value());
    if (c.found) {
      EXPECT_EQ(probe.path, from_utf8_lenient(*c.found));
    }
  }
  const ScopedPath path(odd);
  EXPECT_EQ(probe_runtime(RuntimeKind::Wasmer).path, from_utf8_lenient(fakes.dir()) + u"/caf\u9bf7asmer");
}

// A toolchain or runtime that dies by a signal, in a shell that works, only gave no version.
TEST_F(ProbeAll, VersionQueryKilledByASignal) {
  fakes.add_which();
  fakes.add_program("moon", "kill -SEGV $$");
  fakes.add_program("node", "kill -ABRT $$");
  const WASMEnvReport report = probe_all();
  EXPECT_EQ(report.moon_version, u"unknown");
  EXPECT_TRUE(report.runtimes[3].installed);
  EXPECT_EQ(report.runtimes[3].version, std::nullopt);
}

}  // namespace
}  // namespace tarsel
