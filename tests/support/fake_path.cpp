// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "support/fake_path.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarsel::testing {

// Builds a temporary folder of small scripts that stand in for real programs, and swaps PATH or
// the working directory for the length of a scope. Each script logs its call to a file in that
// folder, which calls() reads back. Declare the FakePath before the ScopedPath that points at it,
// so PATH is restored before the folder is deleted.
FakePath::FakePath() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarsel-fake-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  log_ = dir_ + "/calls.log";
  std::ofstream(log_).flush();
}

FakePath::~FakePath() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void FakePath::add_program(const std::string& name, const std::string& body) {
  const std::string file = dir_ + "/" + name;
  {
    // The inner block closes the file before anyone runs it; Linux refuses to execute a file still
    // open for writing. Running `node --version` with standard error on /dev/null logs "node
    // --version stderr=/dev/null".
    std::ofstream out(file);
    // Only absolute paths and shell built-ins: PATH holds nothing but this folder.
    out << "#!" << interpreter_ << "\n"
        << "printf '%s\\n' \"${0##*/}${*:+ $*} stderr=$(/usr/bin/readlink /proc/$$/fd/2)\" >> '" << log_ << "'\n"
        << body << "\n";
  }
  chmod(file.c_str(), 0755);
}

void FakePath::add_which() {
  add_program("which", "[ -x \"" + dir_ + "/$1\" ] || exit 1\necho \"" + dir_ + "/$1\"");
}

// An empty name changes the folder itself.
void FakePath::set_mode(const std::string& name, unsigned mode) {
  const std::string file = name.empty() ? dir_ : dir_ + "/" + name;
  if (chmod(file.c_str(), mode) != 0) throw std::runtime_error("chmod " + file + " failed");
}

void FakePath::remove(const std::string& name) { std::filesystem::remove(dir_ + "/" + name); }

std::vector<std::string> FakePath::calls() const {
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ScopedPath::ScopedPath(const std::string& path) {
  // had_ tells an unset PATH from an empty one, so the destructor can restore either.
  if (const char* old = std::getenv("PATH")) {
    saved_ = old;
    had_ = true;
  }
  setenv("PATH", path.c_str(), 1);
}

ScopedPath::~ScopedPath() {
  if (had_)
    setenv("PATH", saved_.c_str(), 1);
  else
    unsetenv("PATH");
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir)
    : saved_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

}  // namespace tarsel::testing
