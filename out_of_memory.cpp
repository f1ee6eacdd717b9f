// SPDX-License-Identifier: Apache-2.0
#include "out_of_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace tarsel {
namespace {

bool is_out_of_memory(const std::exception_ptr& in_flight) {
  // No exception in flight: the runtime could not allocate the one it was about to throw.
  if (!in_flight) return true;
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
  std::abort();
}

}  // namespace

void exit_out_of_memory() noexcept {
  static constexpr char kLine[] = "tarsel_probe: out of memory\n";
  // Nothing more can be done about a standard error that cannot take the line.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

void report_out_of_memory_on_terminate() noexcept { std::set_terminate(on_terminate); }

}  // namespace tarsel
