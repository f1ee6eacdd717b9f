#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tarsel_probe.hpp"
#include "tarsel_probe_native.hpp"
#include "utf.hpp"

namespace {

// The probed commands inherit our standard input. The report needs none, and a runtime shim that
// stops at a prompt would otherwise wait on the user's terminal forever: give them end of input.
void detach_standard_input() {
  const int fd = open("/dev/null", O_RDONLY);
  if (fd > STDIN_FILENO) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
}

}  // namespace

int main(int, char**) {
  detach_standard_input();
  const tarsel::WASMEnvReport report = tarsel::probe_all();
  std::string bytes = tarsel::to_utf8(tarsel::report_to_string(report));
  bytes.push_back('\n');

  // A report that never arrived must not look like one that did.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tarsel_probe: cannot write report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
