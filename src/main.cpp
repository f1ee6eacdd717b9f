// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <variant>

#include "console.hpp"
#include "leaked_descriptors.hpp"
#include "out_of_memory.hpp"
#include "tarsel_probe.hpp"
#include "tarsel_probe_native.hpp"
#include "utf.hpp"

namespace {

// The probed commands inherit our standard input. The report needs none, and a runtime shim that
// stops at a prompt would otherwise wait on the user's terminal forever: give them end of input.
// Each command sends its standard error to /dev/null, so without one that can be written (a bare
// chroot, a device node only root may write) no command can run as written: the errno then,
// before any command has run. Opened for reading and writing, so one open checks both.
int detach_standard_input() {
  const int fd = open("/dev/null", O_RDWR);
  if (fd < 0) return errno;
  if (fd > STDIN_FILENO) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  return 0;
}

// An ignored SIGCHLD survives exec and makes the kernel reap our commands itself, so pclose
// could never see an exit status and every probe would look failed. Back to the default, which
// the commands then inherit too.
void restore_child_signal() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGCHLD, &dfl, nullptr);
}

// How a process ended, for the error line: "exit status N" or "killed by signal N (NAME)".
std::string how_it_ended(const tarsel::ProcessEnd& end) {
  if (end.killed) {
    const char* name = sigdescr_np(end.number);
    return "killed by signal " + std::to_string(end.number) + " (" + (name ? name : "unknown") + ")";
  }
  return "exit status " + std::to_string(end.number);
}

// One write of the whole line: stdio's unbuffered standard error would format it in a buffer on
// the stack, and a process with little stack left would die there without a word.
void say(const std::string& what) {
  // Nothing is left to tell should standard error fail; the exit status still does.
  (void)tarsel::write_all(STDERR_FILENO, "tarsel_probe: " + what + "\n");
}

// Memory that ran out is said the same way wherever it ran out, by exit_out_of_memory().
bool is_out_of_memory(const tarsel::CannotRunCommands& e) {
  const auto* error = std::get_if<tarsel::SystemError>(&e.reason);
  return error != nullptr && error->number == ENOMEM;
}

std::string cannot_run_line(const tarsel::CannotRunCommands& e) {
  const auto* error = std::get_if<tarsel::SystemError>(&e.reason);
  const auto* end = std::get_if<tarsel::ProcessEnd>(&e.reason);
  const std::string reason = error != nullptr ? std::strerror(error->number) : end != nullptr ? how_it_ended(*end) : "";
  return "cannot run commands: " + (e.subject ? std::string(e.subject) + ": " : std::string()) + reason;
}

// A full descriptor table is no fault of /dev/null's.
const char* dev_null_subject(int err) { return err == EMFILE || err == ENFILE ? nullptr : "/dev/null"; }

std::string rendered_report() {
  const tarsel::WASMEnvReport report = tarsel::probe_all();
  std::string bytes = tarsel::to_utf8(tarsel::report_to_string(report));
  bytes.push_back('\n');
  return bytes;
}

}  // namespace

int main(int, char**) {
  tarsel::report_out_of_memory_on_terminate();
  restore_child_signal();
  if (const int err = detach_standard_input()) {
    const tarsel::CannotRunCommands e{tarsel::SystemError{err}, dev_null_subject(err)};
    if (is_out_of_memory(e)) tarsel::exit_out_of_memory();
    say(cannot_run_line(e));
    return 1;
  }
  tarsel::keep_descriptors_from_commands();

  std::string bytes;
  try {
    bytes = rendered_report();
  } catch (const tarsel::CannotRunCommands& e) {
    if (is_out_of_memory(e)) tarsel::exit_out_of_memory();
    say(cannot_run_line(e));
    return 1;
  } catch (const std::bad_alloc&) {
    tarsel::exit_out_of_memory();
  }

  // A report that never arrived must not look like one that did.
  if (const int err = tarsel::write_all(STDOUT_FILENO, bytes)) {
    say(std::string("cannot write report: ") + std::strerror(err));
    return 1;
  }
  return 0;
}
