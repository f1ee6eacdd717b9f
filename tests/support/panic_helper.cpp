// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Breaks an invariant on purpose, for the fatal path's tests, which run it as a process of its
// own so that an emulator runs it too and a hang is cut short.
//   panic_helper shallow   straight from main: a stack short enough to be shown whole
//   panic_helper deep      40 calls down, after writing "partial report" to buffered stdout
//   panic_helper terminate                    std::terminate() with nothing in flight
//   panic_helper terminate-after-failed-new   the same once a failed operator new was handled
//   panic_helper no-room-for-bad-alloc        an operator new gives up, and the C++ runtime finds
//                                             no room for the exception (it then terminates)
#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "guarded_at.hpp"
#include "out_of_memory.hpp"

// The runtime's allocation of every thrown exception passes through here (the link wraps it).
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void* __real___cxa_allocate_exception(std::size_t size) noexcept;
void* __wrap___cxa_allocate_exception(std::size_t size) noexcept;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

bool no_room_for_exceptions = false;

}  // namespace

// What the runtime does when neither the heap nor its emergency pool has room for an exception.
void* __wrap___cxa_allocate_exception(std::size_t size) noexcept {
  if (no_room_for_exceptions) std::terminate();
  return __real___cxa_allocate_exception(size);
}

namespace {

[[gnu::noinline]] int dive_into(int depth, std::u16string_view text) {
  if (depth == 0) return tarsel::guarded_at(text, text.size());
  const int below = dive_into(depth - 1, text);
  asm volatile("" ::: "memory");  // keeps the recursion a real one
  return below + 1;
}

// A request no allocator can meet. A call of operator new itself, unlike a new-expression,
// cannot be optimised away. Whether it failed, as it must for the rows that use it.
bool fail_one_allocation() {
  const volatile std::size_t huge = static_cast<std::size_t>(-1) - 65536;
  try {
    ::operator delete(::operator new(huge));
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The abort is expected: no core file.
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);  // a core file would only cost time
  tarsel::report_out_of_memory_on_terminate();
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "no-room-for-bad-alloc") no_room_for_exceptions = true;
  if ((mode == "terminate-after-failed-new" || mode == "no-room-for-bad-alloc") && !fail_one_allocation()) {
    (void)std::fputs("panic_helper: an allocation of nearly all memory succeeded\n", stderr);
    return 3;
  }
  if (mode == "terminate" || mode == "terminate-after-failed-new") std::terminate();
  if (mode == "deep") {
    (void)std::fputs("partial report", stdout);  // still in the stream's buffer
    return dive_into(40, u"wasmtime");
  }
  const std::u16string_view empty;
  return tarsel::guarded_at(empty, 0);
}
