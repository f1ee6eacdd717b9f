// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include "leaked_descriptors.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace tarsel {
namespace {

constexpr int kFirst = STDERR_FILENO + 1;

void mark_close_on_exec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0 && (flags & FD_CLOEXEC) == 0) (void)fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Every descriptor /proc lists as open; false when the list cannot be read to its end (no /proc,
// or no descriptor free to read it with).
bool mark_listed() {
  const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(dirent64) char entries[4096];
  ssize_t got = 0;
  while ((got = getdents64(dir, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);  // NOLINT: the kernel's record layout
      at += entry->d_reclen;
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd >= kFirst && fd != dir) mark_close_on_exec(static_cast<int>(fd));
    }
  }
  close(dir);
  return got == 0;
}

// The kernel's default ceiling on a process's descriptors; walking further would cost seconds.
constexpr rlim_t kWalkedAtMost = rlim_t{1} << 20;

}  // namespace

// close_range does it in one call, but kernels before 5.11 refuse the flag (EINVAL) or the call
// (ENOSYS), and some container profiles refuse it too. Then the list in /proc, and without /proc
// every number below the soft descriptor limit. What even that misses, descriptors at or above
// the soft limit (a parent may open some and then lower the limit), still reaches the commands;
// they take no room a command could use, since its own opens stay below that limit.
void keep_descriptors_from_commands() noexcept {
  if (close_range(kFirst, ~0U, CLOSE_RANGE_CLOEXEC) == 0 || mark_listed()) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t end = limit.rlim_cur < kWalkedAtMost ? limit.rlim_cur : kWalkedAtMost;
  for (rlim_t fd = kFirst; fd < end; ++fd) mark_close_on_exec(static_cast<int>(fd));
}

}  // namespace tarsel
