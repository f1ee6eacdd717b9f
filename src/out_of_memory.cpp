// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "out_of_memory.hpp"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <new>

#include "panic.hpp"

namespace tarsel {
namespace {

// Set from the failed allocation until its exception exists: only in between can the runtime
// give up for want of room for it.
std::atomic<bool> making_room_for_bad_alloc{false};

// Built in the room the runtime found for it: from here on the failure is in flight, where the
// terminate handler sees it, and the note is withdrawn, so that a failure caught and handled
// never colours an unrelated terminate later.
struct OutOfMemory final : std::bad_alloc {
  OutOfMemory() noexcept { making_room_for_bad_alloc.store(false, std::memory_order_relaxed); }
};

bool is_out_of_memory(const std::exception_ptr& in_flight) {
  if (!in_flight) return making_room_for_bad_alloc.load(std::memory_order_relaxed);
  try {
    std::rethrow_exception(in_flight);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

[[noreturn]] void on_terminate() noexcept {
  if (is_out_of_memory(std::current_exception())) exit_out_of_memory();
  panic();
}

}  // namespace

void exit_out_of_memory() noexcept {
  static constexpr char kLine[] = "tarsel_probe: out of memory\n";
  // Nothing more can be done about a standard error that cannot take the line.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

void throw_bad_alloc() {
  making_room_for_bad_alloc.store(true, std::memory_order_relaxed);
  throw OutOfMemory();
}

void report_out_of_memory_on_terminate() noexcept { std::set_terminate(on_terminate); }

}  // namespace tarsel
