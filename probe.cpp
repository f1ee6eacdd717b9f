// SPDX-License-Identifier: Apache-2.0
// The only code that starts processes: popen, fgets and pclose live here and nowhere else.
#include "probe.hpp"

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

// pclose's wait status: only a normal exit with code 0 counts as success; a non-zero exit,
// death by a signal and pclose's own failure (-1) do not.
bool exited_successfully(int status) { return status == 0; }

bool is_trailing_space(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::u16string> tarsel_probe_ffi_popen(std::u16string_view command) {
  Pipe fp;
  {
    const Bytes cmd_c = text_to_c_string(command);
    if (!cmd_c) return std::nullopt;
    // Running this fixed command line through the shell is the capture's job.
    fp.reset(popen(cmd_c.get(), "r"));  // NOLINT(cert-env33-c)
  }
  if (!fp) return std::nullopt;

  std::size_t cap = kInitialCapacity;
  std::size_t len = 0;
  Bytes buf(static_cast<char*>(std::malloc(cap)));
  if (!buf) return std::nullopt;

  char line[1024];
  while (std::fgets(line, sizeof line, fp.get())) {
    // A NUL inside the chunk hides the rest of it.
    const std::size_t line_len = std::strlen(line);
    while (cap < len + line_len + 1) {
      cap *= 2;
      char* grown = static_cast<char*>(std::realloc(buf.get(), cap));
      if (!grown) return std::nullopt;
      (void)buf.release();
      buf.reset(grown);
    }
    // Chunks are joined without their NULs; the text is terminated once, after the last one.
    std::memcpy(buf.get() + len, line, line_len);  // NOLINT(bugprone-not-null-terminated-result)
    len += line_len;
  }

  if (!exited_successfully(pclose(fp.release())) || len == 0) return std::nullopt;

  const std::span<char> bytes(buf.get(), cap);
  guarded_at(bytes, len) = '\0';
  while (len > 0 && is_trailing_space(guarded_at(bytes, len - 1))) guarded_at(bytes, --len) = '\0';
  if (len == 0) return std::nullopt;

  try {
    return from_utf8_lenient(std::string_view(buf.get(), len));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace tarsel
