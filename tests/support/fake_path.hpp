// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace tarsel::testing {

/// A scratch folder of fake programs, removed on destruction even when an assertion failed.
/// Every program made by add_program() logs one line per call to a shared log:
/// its name, its arguments and where its standard error went, e.g. "node --version stderr=/dev/null".
class FakePath {
 public:
  FakePath();
  ~FakePath();
  FakePath(const FakePath&) = delete;
  FakePath& operator=(const FakePath&) = delete;

  const std::string& dir() const { return dir_; }

  /// A shell script `name` that logs its call, then runs `body`.
  void add_program(const std::string& name, const std::string& body);

  /// The shell the scripts added from now on start with, /bin/sh unless set: a fake stands for a
  /// program, which another /bin/sh does not change (yash in its POSIX mode, say, runs no `echo`
  /// that PATH lacks).
  void set_interpreter(const std::string& shell) { interpreter_ = shell; }

  /// A `which` that prints the fake's own path for any program in this folder and fails otherwise.
  void add_which();

  /// Sets the permission bits of `name` in this folder, or of the folder itself when empty.
  void set_mode(const std::string& name, unsigned mode);

  /// Removes `name` from this folder.
  void remove(const std::string& name);

  /// The log lines written so far, in call order.
  std::vector<std::string> calls() const;

 private:
  std::string dir_;
  std::string log_;
  std::string interpreter_ = "/bin/sh";
};

/// Sets PATH for the lifetime of the object and then puts the old value back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

/// Makes `dir` the working directory for the lifetime of the object and then goes back.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string saved_;
};

}  // namespace tarsel::testing
