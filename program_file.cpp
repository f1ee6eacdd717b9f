// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tarsel {

bool is_executable_regular_file(const char* path) noexcept {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

bool names_program_file(std::string_view answer) {
  // A NUL would end the path early and name another file.
  if (answer.empty() || answer.find('\0') != std::string_view::npos) return false;
  std::string path = answer.find('/') == std::string_view::npos ? "./" : "";
  path.append(answer);
  return is_executable_regular_file(path.c_str());
}

}  // namespace tarsel
