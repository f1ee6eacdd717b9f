// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "support/counting_allocator.hpp"

#include <cstdlib>
#include <new>

// operator new(std::size_t) and operator delete(void*, std::size_t) are mangled after
// std::size_t: "m" where it is unsigned long, "j" where it is unsigned int (32-bit targets).
#define TARSEL_STR2(x) #x
#define TARSEL_STR(x) TARSEL_STR2(x)
#define TARSEL_NEW "_Znw" TARSEL_STR(TARSEL_SIZE_T_MANGLING)
#define TARSEL_SIZED_DELETE "_ZdlPv" TARSEL_STR(TARSEL_SIZE_T_MANGLING)

// The symbols the linker's --wrap gives for the real functions. The linker fixes these names, so
// the reserved-identifier rule cannot be met here.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_realloc(void* p, std::size_t size);
void __real_free(void* p);
void* real_new(std::size_t size) __asm__("__real_" TARSEL_NEW);
void __real__ZdlPv(void* p);  // operator delete(void*)
void real_sized_delete(void* p, std::size_t size) __asm__("__real_" TARSEL_SIZED_DELETE);
void* wrap_new(std::size_t size) __asm__("__wrap_" TARSEL_NEW);
void wrap_sized_delete(void* p, std::size_t size) __asm__("__wrap_" TARSEL_SIZED_DELETE);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace tarsel::testing {
namespace {

bool recording = false;
// operator new and delete are built on malloc and free, whose calls then come through here too:
// one request is recorded once, at the outermost call.
bool inside_operator = false;
std::size_t fail_at = 0;
std::size_t count = 0;
long outstanding = 0;
// Fixed storage: recording must not allocate through the functions it watches.
constexpr std::size_t kMaxRecorded = 4096;
Allocation recorded[kMaxRecorded];

// Notes one allocation request; false when this one is to fail.
bool admit(AllocKind kind, std::size_t size) {
  if (!recording || inside_operator) return true;
  if (count < kMaxRecorded) recorded[count] = {kind, size};
  ++count;
  return count != fail_at;
}

void note_acquire(const void* p) {
  if (recording && !inside_operator && p) ++outstanding;
}

void note_release(const void* p) {
  if (recording && !inside_operator && p) --outstanding;
}

struct InsideOperator {
  InsideOperator() { inside_operator = true; }
  ~InsideOperator() { inside_operator = false; }
};

}  // namespace

void start_recording(std::size_t fail) {
  count = 0;
  outstanding = 0;
  fail_at = fail;
  recording = true;
}

std::vector<Allocation> stop_recording() {
  recording = false;
  return std::vector<Allocation>(recorded, recorded + (count < kMaxRecorded ? count : kMaxRecorded));
}

long outstanding_blocks() { return outstanding; }

}  // namespace tarsel::testing

using tarsel::testing::AllocKind;
namespace t = tarsel::testing;

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): names fixed by --wrap
extern "C" {

void* __wrap_malloc(std::size_t size) {
  if (!t::admit(AllocKind::Malloc, size)) return nullptr;
  void* p = __real_malloc(size);
  t::note_acquire(p);
  return p;
}

void* __wrap_realloc(void* p, std::size_t size) {
  if (!t::admit(AllocKind::Realloc, size)) return nullptr;
  void* q = __real_realloc(p, size);
  if (!p) t::note_acquire(q);  // growing a block holds no more blocks than before
  return q;
}

void __wrap_free(void* p) {
  t::note_release(p);
  __real_free(p);
}

void* wrap_new(std::size_t size) {
  if (!t::admit(AllocKind::New, size)) throw std::bad_alloc();
  void* p = nullptr;
  {
    const t::InsideOperator inside;
    p = real_new(size);
  }
  t::note_acquire(p);
  return p;
}

void __wrap__ZdlPv(void* p) {
  t::note_release(p);
  const t::InsideOperator inside;
  __real__ZdlPv(p);
}

void wrap_sized_delete(void* p, std::size_t size) {
  t::note_release(p);
  const t::InsideOperator inside;
  real_sized_delete(p, size);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
