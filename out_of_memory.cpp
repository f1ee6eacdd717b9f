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

std::atomic<bool> allocation_failed{false};

bool is_out_of_memory(const std::exception_ptr& in_flight) {
  // With nothing in flight, only a failed allocation explains the runtime's giving up.
  if (!in_flight) return allocation_failed.load(std::memory_order_relaxed);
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

void note_allocation_failed() noexcept { allocation_failed.store(true, std::memory_order_relaxed); }

void report_out_of_memory_on_terminate() noexcept { std::set_terminate(on_terminate); }

}  // namespace tarsel
