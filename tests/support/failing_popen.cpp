// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "support/failing_popen.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The symbols the linker's --wrap gives for the real functions. The linker fixes these names, so
// the reserved-identifier rule cannot be met here.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
FILE* __real_popen(const char* command, const char* mode);
int __real_pclose(FILE* fp);
FILE* __wrap_popen(const char* command, const char* mode);
int __wrap_pclose(FILE* fp);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace tarsel::testing {
namespace {

int attempts = 0;
int failed = 0;
// Commands run one at a time: one stream at most, and the errno its pclose is to fail with.
FILE* doomed_close = nullptr;
int doomed_error = 0;

int errno_named(std::string_view name) {
  struct Known {
    std::string_view name;
    int value;
  };
  static constexpr Known kKnown[] = {{"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"EINTR", EINTR},
                                     {"EMFILE", EMFILE}, {"ENFILE", ENFILE}, {"ECHILD", ECHILD}};
  for (const Known& k : kKnown) {
    if (k.name == name) return k.value;
  }
  (void)std::fprintf(stderr, "failing_popen: unknown errno name %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

// One fault setting split at its colons: ERRNO, MATCH and, for popen, TIMES.
struct Fault {
  int error = 0;
  std::string_view match;
  long times = 0;
};

bool fault_for(const char* variable, const char* command, Fault& fault) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return false;
  std::string_view rest(value);
  const std::size_t first = rest.find(':');
  fault.error = errno_named(rest.substr(0, first));
  rest = first == std::string_view::npos ? std::string_view() : rest.substr(first + 1);
  const std::size_t second = rest.find(':');
  fault.match = rest.substr(0, second);
  if (second != std::string_view::npos) fault.times = std::strtol(rest.data() + second + 1, nullptr, 10);
  return std::string_view(command).find(fault.match) != std::string_view::npos;
}

}  // namespace

int popen_attempts() { return attempts; }

void reset_popen_faults() {
  attempts = 0;
  failed = 0;
}

}  // namespace tarsel::testing

using tarsel::testing::Fault;

FILE* __wrap_popen(const char* command, const char* mode) {
  using namespace tarsel::testing;
  ++attempts;
  Fault fault;
  if (fault_for("TARSEL_FAIL_POPEN", command, fault) && (fault.times == 0 || failed < fault.times)) {
    ++failed;
    errno = fault.error;
    return nullptr;
  }
  FILE* fp = __real_popen(command, mode);
  if (fp && fault_for("TARSEL_FAIL_PCLOSE", command, fault)) {
    doomed_close = fp;
    doomed_error = fault.error;
  }
  return fp;
}

int __wrap_pclose(FILE* fp) {
  using namespace tarsel::testing;
  const int status = __real_pclose(fp);
  if (fp != doomed_close) return status;
  doomed_close = nullptr;
  errno = doomed_error;
  return -1;
}
