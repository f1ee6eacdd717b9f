// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The only code that starts processes: popen, fgets and pclose live here and nowhere else.
#include "probe.hpp"

#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "guarded_at.hpp"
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

// NUL-terminated UTF-8 form of `text` up to its first U+0000; null when it cannot be allocated.
Bytes text_to_c_string(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  const std::size_t len = utf8_length(text);
  Bytes cmd_c(static_cast<char*>(std::malloc(len + 1)));
  if (cmd_c) *utf8_write(text, cmd_c.get()) = '\0';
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

// popen, retried while it fails for a passing reason. Null with `err` set when it gave up.
FILE* start(const char* cmd_c, int& err) {
  for (int retry = 0;; ++retry) {
    errno = 0;
    // Running this fixed command line through the shell is the capture's job.
    if (FILE* fp = popen(cmd_c, "r")) return fp;  // NOLINT(cert-env33-c)
    const int cause = errno != 0 ? errno : EIO;
    if (!is_passing(cause) || retry == kStartRetries) {
      err = cause;
      return nullptr;
    }
    pause_ms(1L << retry);
  }
}

}  // namespace

CommandOutcome run_command(std::u16string_view command) {
  CommandOutcome outcome;
  Pipe fp;
  {
    const Bytes cmd_c = text_to_c_string(command);
    if (!cmd_c) return outcome;
    fp.reset(start(cmd_c.get(), outcome.start_error));
  }
  if (!fp) return outcome;

  std::size_t cap = kInitialCapacity;
  std::size_t len = 0;
  Bytes buf(static_cast<char*>(std::malloc(cap)));
  if (!buf) return outcome;

  char line[1024];
  while (std::fgets(line, sizeof line, fp.get())) {
    // A NUL inside the chunk hides the rest of it.
    const std::size_t line_len = std::strlen(line);
    while (cap < len + line_len + 1) {
      cap *= 2;
      char* grown = static_cast<char*>(std::realloc(buf.get(), cap));
      if (!grown) return outcome;
      (void)buf.release();
      buf.reset(grown);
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
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  // Only a normal exit with code 0 counts; output that a failing command printed is dropped.
  if (status != 0 || len == 0) return outcome;

  const std::span<char> bytes(buf.get(), cap);
  guarded_at(bytes, len) = '\0';
  while (len > 0 && is_trailing_space(guarded_at(bytes, len - 1))) guarded_at(bytes, --len) = '\0';
  if (len == 0) return outcome;

  try {
    outcome.output = from_utf8_lenient(std::string_view(buf.get(), len));
  } catch (const std::bad_alloc&) {
  }
  return outcome;
}

std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command) {
  return run_command(command).output;
}

}  // namespace tarsel
