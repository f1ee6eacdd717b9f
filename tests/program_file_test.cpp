// SPDX-FileCopyrightText: 2027 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "program_file.hpp"

namespace tarsel {
namespace {

struct AnswerCase {
  const char* what;
  std::string answer;                // as a shell's command -v printed it
  std::optional<std::string> shown;  // the path it names, where it names a program file
};

// What a shell's own look-up printed names a program only where the bytes are the path of a
// regular file that may be run: a NUL would end the path early and name another file.
TEST(NamesProgramFile, OnlyTheBytesOfAProgramsPath) {
  char plain[] = "/tmp/tarsel-plain-file.XXXXXX";
  const int fd = mkstemp(plain);  // mode 0600: no one may run it
  ASSERT_GE(fd, 0);
  close(fd);
  const AnswerCase cases[] = {
      {"a program's path", "/bin/sh", "/bin/sh"},
      {"a path quoted as ksh93 prints it", "'/bin/sh'", "/bin/sh"},
      {"a folder", "/bin", std::nullopt},
      {"a file that may not be run", plain, std::nullopt},
      {"a program's path, then a NUL and more", std::string("/bin/sh\0/x", 10), std::nullopt},
      {"a NUL, then a program's path", std::string("\0/bin/sh", 8), std::nullopt},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer = c.answer;
    const bool named = names_program_file(answer);
    EXPECT_EQ(named, c.shown.has_value());
    if (c.shown) {
      EXPECT_EQ(answer, *c.shown);
    }
  }
  unlink(plain);
}

}  // namespace
}  // namespace tarsel
