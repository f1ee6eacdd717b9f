// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// The global allocation functions, on top of malloc (which mimalloc serves).
//
// mimalloc's own operator new is C code: when memory runs out it looks for the C++ runtime's
// new-handler through a weak symbol, which a statically linked runtime does not export, and then
// aborts. These replacements keep the standard contract instead (new-handler, then
// std::bad_alloc), so running out of memory is something the program can report.
#include <cstdlib>
#include <new>

#include "out_of_memory.hpp"

namespace {

// The standard contract of a throwing operator new: try, and while that fails, let the
// new-handler free something, or give up with std::bad_alloc when there is none.
template <typename TryOnce>
void* allocate_with(TryOnce try_once) {
  for (;;) {
    if (void* p = try_once()) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) tarsel::throw_bad_alloc();
    handler();
  }
}

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  return allocate_with([size] { return std::malloc(size); });
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  std::size_t alignment = static_cast<std::size_t>(align);
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (size == 0) size = 1;
  return allocate_with([size, alignment]() -> void* {
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
  });
}

template <typename Allocate>
void* allocate_or_null(Allocate&& allocate_fn) noexcept {
  try {
    return allocate_fn();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate_aligned(size, align); });
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate_aligned(size, align); });
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
