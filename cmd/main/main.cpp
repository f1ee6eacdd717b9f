// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "console.hpp"
#include "leaked_descriptors.hpp"
#include "out_of_memory.hpp"
#include "tarsel_probe.hpp"
#include "tarsel_probe_native.hpp"
#include "utf.hpp"

namespace {

// The probed commands inherit our standard input. The report needs none, and a runtime shim that
// stops at a prompt would otherwise wait on the user's terminal forever: give them end of input.
// Without a /dev/null (a bare chroot) no command can run as written, since each one sends its
// standard error there: the errno then, before any command has run.
int detach_standard_input() {
  const int fd = open("/dev/null", O_RDONLY);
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

void say_cannot_run(const tarsel::CannotRunCommands& e) {
  if (e.subject) {
    (void)std::fprintf(stderr, "tarsel_probe: cannot run commands: %s: %s\n", e.subject, std::strerror(e.error));
  } else {
    (void)std::fprintf(stderr, "tarsel_probe: cannot run commands: %s\n", std::strerror(e.error));
  }
}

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
    say_cannot_run({err, "/dev/null"});
    return 1;
  }
  tarsel::keep_descriptors_from_commands();

  std::string bytes;
  try {
    bytes = rendered_report();
  } catch (const tarsel::CannotRunCommands& e) {
    say_cannot_run(e);
    return 1;
  } catch (const std::bad_alloc&) {
    tarsel::exit_out_of_memory();
  }

  // A report that never arrived must not look like one that did.
  if (const int err = tarsel::write_all(STDOUT_FILENO, bytes)) {
    // Nothing is left to tell should standard error fail as well; the exit status still does.
    (void)std::fprintf(stderr, "tarsel_probe: cannot write report: %s\n", std::strerror(err));
    return 1;
  }
  return 0;
}
