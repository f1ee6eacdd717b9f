// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "panic.hpp"

#include <backtrace.h>
#include <cxxabi.h>
#include <unwind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarsel {
namespace {

constexpr int kMaxShownFrames = 15;
// Frames of collect_frames and panic itself, which the trace leaves out.
constexpr int kOwnFrames = 2;
// One frame beyond the shown ones tells whether "..." is due.
constexpr int kMaxCollected = kOwnFrames + kMaxShownFrames + 1;

struct Frames {
  std::uintptr_t pc[kMaxCollected];
  int count = 0;
};

_Unwind_Reason_Code record_frame(struct _Unwind_Context* ctx, void* data) {
  auto* frames = static_cast<Frames*>(data);
  if (frames->count == kMaxCollected) return _URC_END_OF_STACK;
  // The outermost frame has no return address: the stack ends there, not in a function.
  const std::uintptr_t pc = _Unwind_GetIP(ctx);
  if (pc == 0) return _URC_END_OF_STACK;
  frames->pc[frames->count++] = pc;
  return _URC_NO_REASON;
}

[[gnu::noinline]] void collect_frames(Frames& frames) {
  _Unwind_Backtrace(record_frame, &frames);
  asm volatile("" ::: "memory");  // keeps this frame from becoming a tail call
}

// Copies a name that libbacktrace lends only for the length of one callback.
struct Name {
  char text[512];
  bool present = false;

  void set(const char* from) {
    present = from != nullptr;
    if (present) (void)std::snprintf(text, sizeof text, "%s", from);  // a longer name is cut
  }
  const char* get() const { return present ? text : nullptr; }
};

struct Location {
  Name function;
  Name file;
  int line = 0;
};

// Writes frames until kMaxShownFrames are out, then only notes that more were left.
struct Printer {
  int shown = 0;
  bool more = false;

  void print(const char* function, const char* file, int line) {
    if (shown == kMaxShownFrames) {
      more = true;
      return;
    }
    int status = -1;
    char* demangled = function ? abi::__cxa_demangle(function, nullptr, nullptr, &status) : nullptr;
    const char* name = status == 0 ? demangled : function;
    (void)std::fprintf(stderr, "    at %s (%s:%d)\n", name ? name : "???", file ? file : "???", line);
    std::free(demangled);
    ++shown;
  }
};

// One program counter: libbacktrace reports its inlined calls innermost first and the real
// function last. Each location is printed once the next one shows it was not the last.
struct PcFrames {
  Printer* printer;
  Location pending;
  bool has_pending = false;

  void flush_pending(const char* function) {
    printer->print(function, pending.file.get(), pending.line);
  }
};

int on_pcinfo(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto* frames = static_cast<PcFrames*>(data);
  if (frames->has_pending) frames->flush_pending(frames->pending.function.get());
  frames->pending.function.set(function);
  frames->pending.file.set(file);
  frames->pending.line = line;
  frames->has_pending = true;
  return frames->printer->more ? 1 : 0;
}

// The symbol table names the outermost function fully even where the debug information gives
// only its short name, and it still knows code that was built without debug information.
void on_syminfo(void* data, std::uintptr_t, const char* symname, std::uintptr_t, std::uintptr_t) {
  static_cast<Name*>(data)->set(symname);
}

void on_error(void*, const char*, int) {}

void print_frame(backtrace_state* state, std::uintptr_t pc, Printer& printer) {
  PcFrames frames{&printer, {}, false};
  Name symbol;
  if (state) {
    backtrace_pcinfo(state, pc, on_pcinfo, on_error, &frames);
    backtrace_syminfo(state, pc, on_syminfo, on_error, &symbol);
  }
  if (printer.more) return;
  if (!frames.has_pending) {
    printer.print(symbol.get(), nullptr, 0);
    return;
  }
  frames.flush_pending(symbol.present ? symbol.get() : frames.pending.function.get());
}

}  // namespace

[[gnu::noinline]] void panic() {
  // On the way to abort nothing can be done about an output that fails, so results go unread.
  (void)std::fflush(stdout);
  (void)std::fputs("PanicError\n", stderr);

  Frames frames;
  collect_frames(frames);
  backtrace_state* state = backtrace_create_state("/proc/self/exe", 0, on_error, nullptr);
  Printer printer;
  // A return address points past its call; one byte back lies the call's own line.
  for (int i = kOwnFrames; i < frames.count && !printer.more; ++i) print_frame(state, frames.pc[i] - 1, printer);
  if (printer.more) (void)std::fputs("    ...\n", stderr);
  std::abort();
}

}  // namespace tarsel
