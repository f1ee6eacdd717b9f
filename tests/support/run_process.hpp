// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace tarsel::testing {

enum class Stdin {
  Inherit,
  OpenPipe,  // a pipe whose write end stays open until the child has ended
};

struct ProcessOptions {
  std::vector<std::string> env;  // the child's whole environment
  Stdin stdin_mode = Stdin::Inherit;
  std::string stdout_file;  // when set, standard output goes to this file instead of being captured
  int start_reading_after_ms = 0;  // a slow reader: the child's output waits in the pipe meanwhile
  int give_up_seconds = 60;  // guards against a hang only; not a performance check
};

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // waitpid status
  bool hung = false;
};

/// Runs `argv` (argv[0] a path) and collects its standard output and error.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace tarsel::testing
