// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "shell_quoting.hpp"

namespace tarsel {

bool is_executable_regular_file(const char* path, Ids ids) noexcept {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
         faccessat(AT_FDCWD, path, X_OK, ids == Ids::Effective ? AT_EACCESS : 0) == 0;
}

namespace {

// The shell that runs the version query judges the file with its own ids: dash and bash, started
// with real ids that differ from the effective ones (the tool installed setuid), drop to the real
// ones, so a program only the real user may run is one they run. A NUL would end the path early
// and name another file.
bool is_program_path(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos && is_executable_regular_file(path.c_str(), Ids::Real);
}

}  // namespace

bool names_program_file(std::string& answer) {
  if (answer.find('/') == std::string::npos) answer.insert(0, "./");
  if (is_program_path(answer)) return true;
  std::optional<std::string> path = unquoted_shell_word(answer);
  if (!path || !is_program_path(*path)) return false;
  answer = std::move(*path);
  return true;
}

}  // namespace tarsel
