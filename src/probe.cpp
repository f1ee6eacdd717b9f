// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The only code that starts processes: popen, fgets and pclose live here and nowhere else, with
// the one direct start of the shell (the trial) that learns why popen could not start it, or
// whether a shell whose command gave an odd answer runs commands at all.
#include "probe.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "guarded_at.hpp"
#include "out_of_memory.hpp"
#include "program_file.hpp"
#include "utf.hpp"

namespace tarsel {
namespace {

struct FreeBytes {
  void operator()(char* p) const noexcept { std::free(p); }
};
using Bytes = std::unique_ptr<char, FreeBytes>;

// Closing waits for the command, so an early return never leaves a zombie behind.
struct ClosePipe {
  void operator()(FILE* fp) const noexcept { pclose(fp); }
};
using Pipe = std::unique_ptr<FILE, ClosePipe>;

constexpr std::size_t kInitialCapacity = 4096;

Bytes allocate_bytes(std::size_t size) {
  Bytes bytes(static_cast<char*>(std::malloc(size)));
  if (!bytes) throw_bad_alloc();
  return bytes;
}

// NUL-terminated UTF-8 form of `text` up to its first U+0000.
Bytes text_to_c_string(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  Bytes cmd_c = allocate_bytes(utf8_length(text) + 1);
  *utf8_write(text, cmd_c.get()) = '\0';
  return cmd_c;
}

bool is_trailing_space(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// A process or memory limit may pass as other commands end; a full descriptor table will not.
bool is_passing(int err) { return err == EAGAIN || err == ENOMEM || err == EINTR; }

// Attempts after the first, with pauses of 1 ms doubling up to 128 ms: 255 ms in all.
constexpr int kStartRetries = 8;

void pause_ms(long ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The file the shell is, unless it plainly cannot be what is at fault: a regular file this
// process may execute. A refused process creation (a container's filter says EPERM) is no
// fault of the shell's.
bool shell_file_is_cause(int err) {
  switch (err) {
    case ENOENT: case ENOEXEC: case ENOTDIR: case ELOOP: case ENAMETOOLONG: case ETXTBSY: case EISDIR: case ELIBBAD:
      return true;
    case EACCES: case EPERM:
      return !is_executable_regular_file(kShellPath, Ids::Effective);
    default:
      return false;
  }
}

// popen with the shell's own standard error on this process's standard input, /dev/null for
// the tool: every command line sends its standard error to /dev/null, but a shell whose loader
// fails never reads that far, and its complaint would reach the user beside the one error line.
// Keeping standard error meanwhile takes a descriptor: when that was the one popen lacked, or
// none is free, or there is no standard error to keep, popen runs as it is.
FILE* popen_quietly(const char* cmd_c) {
  const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // Running this fixed command line through the shell is the capture's job.
  if (kept < 0 || dup2(STDIN_FILENO, STDERR_FILENO) < 0) {
    if (kept >= 0) close(kept);
    return popen(cmd_c, "r");  // NOLINT(cert-env33-c)
  }
  FILE* fp = popen(cmd_c, "r");  // NOLINT(cert-env33-c)
  const int err = errno;
  dup2(kept, STDERR_FILENO);
  close(kept);
  if (fp == nullptr && err == EMFILE) return popen(cmd_c, "r");  // NOLINT(cert-env33-c)
  errno = err;
  return fp;
}

}  // namespace

ProcessEnd ProcessEnd::of_wait_status(int status) noexcept {
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

bool too_few_descriptors_for_scripts() noexcept {
  rlimit limit{};
  return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 16;
}

ShellTrial try_shell() noexcept {
  // A status the shell must work out: a program that runs nothing (true, false, a broken
  // applet) or always ends the same way cannot give it by chance.
  char sh[] = "sh", dash_c[] = "-c", line[] = "exit $((6 * 7))";
  char* const argv[] = {sh, dash_c, line, nullptr};
  // What the shell's loader or the shell says goes where the commands' standard error goes.
  posix_spawn_file_actions_t quiet;
  if (const int err = posix_spawn_file_actions_init(&quiet)) return {err, {}};
  ShellTrial trial;
  pid_t pid = 0;
  trial.start_error = posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (trial.start_error == 0) trial.start_error = posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (trial.start_error == 0) trial.start_error = posix_spawn(&pid, kShellPath, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (trial.start_error == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
      if (errno != EINTR) {
        trial.start_error = errno;
        return trial;
      }
    }
    trial.end = ProcessEnd::of_wait_status(status);
  }
  return trial;
}

namespace {

// popen, retried while it fails for a passing reason. Null with `outcome`'s start error set when
// it gave up.
FILE* start(const char* cmd_c, CommandOutcome& outcome) {
  for (int retry = 0;; ++retry) {
    errno = 0;
    if (FILE* fp = popen_quietly(cmd_c)) return fp;
    int cause = errno != 0 ? errno : EIO;
    // The C library's popen says ENOMEM for a shell it could not spawn, whatever the kernel said
    // (a process limit's EAGAIN, a /bin/sh that cannot be executed). Starting the shell directly
    // gets the kernel's own answer. The shell starting now leaves popen's ENOMEM standing: its
    // own allocations failed, or the cause has passed and the next attempt will tell.
    if (cause == ENOMEM) {
      if (const int shell = try_shell().start_error) {
        cause = shell;
        if (shell_file_is_cause(shell)) outcome.start_subject = kShellPath;
      }
    }
    if (!is_passing(cause) || retry == kStartRetries) {
      outcome.start_error = cause;
      return nullptr;
    }
    pause_ms(1L << retry);
  }
}

}  // namespace

CommandOutcome run_command(std::u16string_view command, AnswerCheck accept) {
  CommandOutcome outcome;
  Pipe fp;
  {
    const Bytes cmd_c = text_to_c_string(command);
    fp.reset(start(cmd_c.get(), outcome));
  }
  if (!fp) return outcome;

  std::size_t cap = kInitialCapacity;
  std::size_t len = 0;
  Bytes buf = allocate_bytes(cap);

  char line[1024];
  while (std::fgets(line, sizeof line, fp.get())) {
    // A NUL inside the chunk hides the rest of it.
    const std::size_t line_len = std::strlen(line);
    while (cap < len + line_len + 1) {
      cap *= 2;
      // realloc frees the old block where it moves it: ownership goes to realloc, and comes
      // back whole either way.
      char* const old = buf.release();
      char* const grown = static_cast<char*>(std::realloc(old, cap));
      buf.reset(grown ? grown : old);
      if (!grown) throw_bad_alloc();
    }
    // Chunks are joined without their NULs; the text is terminated once, after the last one.
    std::memcpy(buf.get() + len, line, line_len);  // NOLINT(bugprone-not-null-terminated-result)
    len += line_len;
  }

  // -1 is no wait status: the command's end could not be collected.
  const int status = pclose(fp.release());
  if (status == -1) {
    outcome.start_error = errno != 0 ? errno : ECHILD;
    return outcome;
  }
  outcome.end = ProcessEnd::of_wait_status(status);
  // Only a normal exit with code 0 counts; output that a failing command printed is dropped.
  if (status != 0 || len == 0) return outcome;

  const std::span<char> bytes(buf.get(), cap);
  guarded_at(bytes, len) = '\0';
  while (len > 0 && is_trailing_space(guarded_at(bytes, len - 1))) guarded_at(bytes, --len) = '\0';
  if (len == 0) return outcome;
  if (accept != nullptr) {
    std::string answer(buf.get(), len);
    buf.reset();
    if (accept(answer)) outcome.output = from_utf8_lenient(answer);
    return outcome;
  }

  outcome.output = from_utf8_lenient(std::string_view(buf.get(), len));
  return outcome;
}

std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command) {
  return run_command(command).output;
}

}  // namespace tarsel
