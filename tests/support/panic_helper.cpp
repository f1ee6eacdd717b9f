// SPDX-License-Identifier: Apache-2.0
// Breaks an invariant on purpose, for the fatal path's tests, which run it as a process of its
// own so that an emulator runs it too and a hang is cut short.
//   panic_helper shallow   straight from main: a stack short enough to be shown whole
//   panic_helper deep      40 calls down, after writing "partial report" to buffered stdout
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "guarded_at.hpp"

namespace {

[[gnu::noinline]] int dive_into(int depth, std::u16string_view text) {
  if (depth == 0) return tarsel::guarded_at(text, text.size());
  const int below = dive_into(depth - 1, text);
  asm volatile("" ::: "memory");  // keeps the recursion a real one
  return below + 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The abort is expected: no core file.
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);  // a core file would only cost time
  if (argc > 1 && std::strcmp(argv[1], "deep") == 0) {
    (void)std::fputs("partial report", stdout);  // still in the stream's buffer
    return dive_into(40, u"wasmtime");
  }
  const std::u16string_view empty;
  return tarsel::guarded_at(empty, 0);
}
