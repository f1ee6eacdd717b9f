// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The static build's malloc, calloc and realloc, in front of mimalloc's: the link wraps them.
//
// Linked static, the C library's own start-up code allocates (its library search paths)
// before any constructor of the program runs, and when that fails it crashes on its error
// path: under a tight address-space limit the process would die by SIGSEGV. Memory that runs
// out that early is said as it is everywhere else. Once the program's constructors run, a
// failure is returned to the caller, which handles it as in the dynamic build.
//
// Not covered: the C library sets up thread-local storage before even these allocations, with
// sbrk and mmap of its own, and when that fails it ends the process itself ("Fatal glibc error:
// Cannot allocate TLS block", exit 127). Nothing of ours can run there: without that storage
// not even a system call's error can be recorded. On amd64 that is an address-space limit of
// about 1,460 to 1,495 KiB; below it the kernel cannot start the binary at all, and from about
// 1,496 KiB up to the report the run says out of memory.
#include <cstddef>

#include "out_of_memory.hpp"

// The names the linker's --wrap fixes for the wrapped and the wrapping functions, which the
// reserved-identifier rule cannot be met for.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* p, std::size_t size);
void* __wrap_malloc(std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* p, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

bool started = false;

// The first of the program's constructors.
__attribute__((constructor(101))) void note_started() { started = true; }

void* checked(void* p) {
  if (p == nullptr && !started) tarsel::exit_out_of_memory();
  return p;
}

}  // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) { return checked(__real_malloc(size)); }
void* __wrap_calloc(std::size_t count, std::size_t size) { return checked(__real_calloc(count, size)); }
void* __wrap_realloc(void* p, std::size_t size) {
  // realloc(p, 0) may free and answer nothing; that is no failure.
  return size == 0 ? __real_realloc(p, size) : checked(__real_realloc(p, size));
}
}
