// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Leaves the process in the state an odd parent might, then execs the given command line.
// Built for the machine that runs the tests, so that it can exec an emulator as well.
//
//   parent_state [--ignore-sigchld] [--ignore-sigpipe] [--block-signals] [--close=FD]
//                [--reader-gone] [--nonblock-stdout] [--as-mib=N] [--as-kib=N] [--stack-kib=N] [--nproc=N]
//                [--unprivileged] [--ids=REAL:EFFECTIVE] [--free-fds=N] [--leak-fds=FIRST-LAST] [--fd-limit=N]
//                [--close-range-fails=ERRNO] [--clone-fails=ERRNO] [--no-proc]
//                [--shell-not-executable] [--shell-directory] [--shell=FILE] [--no-dev-null]
//                [--dev-null-mode=OCTAL] [--chdir=DIR] [--expect-closed=FIRST-LAST] -- PROGRAM [ARG...]
//
// Options take effect in the order given. --unprivileged makes a root launcher a user whom
// RLIMIT_NPROC binds: a user id that no process on the machine has and no other launcher takes,
// since the limit counts all of a user's processes (a daemon running as nobody, or a row of a
// suite running at the same time, would change what a row measures). It exits
// 124 when it cannot become that user or the user may not run the program. --ids=REAL:EFFECTIVE
// leaves a root launcher with those user and group ids as real and as effective (and saved) ids,
// and no supplementary groups, as a program installed setuid to EFFECTIVE and run by REAL is
// started; 124 when it may not. --free-fds=N fills
// the descriptor table, under a limit of 64, so that exactly N descriptors are left free.
// --leak-fds=FIRST-LAST leaves those descriptors open on /dev/null, not close-on-exec, and
// --fd-limit=N lowers the soft descriptor limit to N, whatever is open above it.
// --close-range-fails=ERRNO (ENOSYS, EINVAL or EPERM) makes every close_range call fail so, as
// on an older kernel or under a container's system call filter; --clone-fails=EPERM does so to
// clone and clone3, as a container profile that allows no new processes. --no-proc hides /proc
// under an empty file system, --no-dev-null does so to /dev, as in a bare chroot,
// --dev-null-mode=OCTAL leaves in that /dev a /dev/null of that mode owned by root, as mknod
// makes one, --shell-not-executable puts a file that cannot be executed where /bin/sh was and
// --shell-directory puts a directory there and --shell=FILE puts FILE there, all in a mount
// namespace of the launcher's own; they exit 124 when the launcher may not make one.
// --chdir=DIR starts the program in DIR. --expect-closed=FIRST-LAST is a check, not a state: it
// exits 3, naming them, when any of those descriptors is open.
#include <dirent.h>
#include <errno.h>
#include <grp.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

static void die(const char* what) {
  dprintf(STDERR_FILENO, "parent_state: %s: %s\n", what, strerror(errno));
  _exit(125);
}

// A whole non-negative decimal number, or the launcher gives up.
static long number(const char* text) {
  char* end = NULL;
  errno = 0;
  const long n = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || n < 0) {
    errno = EINVAL;
    die(text);
  }
  return n;
}

// Leaves the standard streams as they are and every other descriptor below the limit taken,
// but `free_count`.
static void fill_descriptors(long free_count) {
  const struct rlimit limit = {64, 64};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) die("setrlimit");
  int last = -1;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY);
    if (fd < 0) break;
    last = fd;
  }
  if (errno != EMFILE) die("open");
  for (long n = 0; n < free_count && last > STDERR_FILENO; ++n) close(last--);
}

static int dropped = 0;

// Whether any process on the machine has `uid` as its real, effective, saved or file-system
// user id, as far as /proc shows.
static int uid_in_use(uid_t uid) {
  DIR* proc = opendir("/proc");
  if (proc == NULL) die("/proc");
  const int proc_fd = dirfd(proc);
  if (proc_fd < 0) die("/proc");
  int used = 0;
  for (struct dirent* entry; !used && (entry = readdir(proc)) != NULL;) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int process = openat(proc_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (process < 0) continue;  // the process has ended
    const int status = openat(process, "status", O_RDONLY | O_CLOEXEC);
    close(process);
    if (status < 0) continue;
    char text[4096];
    const ssize_t n = read(status, text, sizeof text - 1);
    close(status);
    if (n <= 0) continue;
    text[n] = '\0';
    const char* ids = strstr(text, "\nUid:");
    if (ids == NULL) continue;
    ids += strlen("\nUid:");
    for (int k = 0; k < 4; ++k) {
      char* end = NULL;
      const unsigned long id = strtoul(ids, &end, 10);
      if (end == ids) break;
      used |= id == uid;
      ids = end;
    }
  }
  closedir(proc);
  return used;
}

static void drop_privileges(void) {
  if (geteuid() != 0) return;
  dropped = 1;
  // Far above the ids a system hands out to its users, and this launcher's own: two launchers
  // that scanned /proc at once would otherwise both take the first free id, and a process limit
  // would count the other's processes too. Live processes have distinct ids below 2^22 (the
  // kernel's largest pid_max), so steps of 2^22 never meet another launcher's id.
  uid_t uid = 1900000000 + (uid_t)getpid();
  while (uid_in_use(uid)) uid += (uid_t)1 << 22;
  if (setgroups(0, NULL) != 0 || setgid((gid_t)uid) != 0 || setuid(uid) != 0) {
    dprintf(STDERR_FILENO, "parent_state: cannot become user %u: %s\n", (unsigned)uid, strerror(errno));
    _exit(124);
  }
}

// The ids of a setuid program's process, from "REAL:EFFECTIVE".
static void take_ids(const char* text) {
  char* end = NULL;
  errno = 0;
  const long real = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != ':' || real < 0) {
    errno = EINVAL;
    die(text);
  }
  const long effective = number(end + 1);
  dropped = 1;
  if (setgroups(0, NULL) != 0 || setresgid((gid_t)real, (gid_t)effective, (gid_t)effective) != 0 ||
      setresuid((uid_t)real, (uid_t)effective, (uid_t)effective) != 0) {
    dprintf(STDERR_FILENO, "parent_state: cannot take ids %s: %s\n", text, strerror(errno));
    _exit(124);
  }
}

static int errno_named(const char* name) {
  const int error = strcmp(name, "ENOSYS") == 0 ? ENOSYS : strcmp(name, "EINVAL") == 0 ? EINVAL
                    : strcmp(name, "EPERM") == 0  ? EPERM
                                                  : 0;
  if (error == 0) {
    errno = EINVAL;
    die(name);
  }
  return error;
}

// Every call of system call `first` or `second` by this process and by what it execs fails with
// the errno `name`.
static void fail_calls(long first, long second, const char* name) {
  const unsigned error = (unsigned)errno_named(name);
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)first, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)second, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const struct sock_fprog program = {sizeof code / sizeof code[0], code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    die("seccomp");
}

// FIRST-LAST, two descriptor numbers.
static void fd_range(const char* text, int* first, int* last) {
  char* end = NULL;
  errno = 0;
  const long from = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '-' || from < 0 || from > 1 << 20) {
    errno = EINVAL;
    die(text);
  }
  *first = (int)from;
  *last = (int)number(end + 1);
}

static void leak_descriptors(const char* range) {
  int first = 0, last = 0;
  fd_range(range, &first, &last);
  const int fd = open("/dev/null", O_RDONLY);
  if (fd < 0) die("open /dev/null");
  for (int n = first; n <= last; ++n) {
    if (n != fd && dup2(fd, n) != n) die("dup2");
  }
  if (fd < first || fd > last) close(fd);
}

static void expect_closed(const char* range) {
  int first = 0, last = 0, open_count = 0;
  fd_range(range, &first, &last);
  for (int n = first; n <= last; ++n) {
    if (fcntl(n, F_GETFD) != -1) {
      dprintf(STDERR_FILENO, "parent_state: descriptor %d reached this command\n", n);
      ++open_count;
    }
  }
  if (open_count > 0) _exit(3);
}

// A mount namespace of our own, where mounts change nothing outside; 124 when we may not.
static void own_mounts(void) {
  static int done = 0;
  if (done) return;
  if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) {
    dprintf(STDERR_FILENO, "parent_state: cannot make a mount namespace: %s\n", strerror(errno));
    _exit(124);
  }
  done = 1;
}

// /bin/sh as a directory: an overlay on the folder the name is in, whose upper layer, on a tmpfs
// of its own, holds a directory named sh. The tmpfs is let go once the overlay holds it, so
// nothing is left in /tmp. 124 when overlays cannot be mounted here.
static void shell_directory(void) {
  char folder[PATH_MAX], scratch[] = "/tmp/parent-state-XXXXXX";
  if (realpath("/bin", folder) == NULL) die("realpath /bin");
  if (mkdtemp(scratch) == NULL) die("mkdtemp");
  if (mount("none", scratch, "tmpfs", 0, NULL) != 0) die("mount tmpfs");
  char *upper = NULL, *work = NULL, *sh = NULL, *options = NULL;
  if (asprintf(&upper, "%s/upper", scratch) < 0 || asprintf(&work, "%s/work", scratch) < 0 ||
      asprintf(&sh, "%s/upper/sh", scratch) < 0 ||
      asprintf(&options, "lowerdir=%s,upperdir=%s,workdir=%s", folder, upper, work) < 0) {
    die("asprintf");
  }
  if (mkdir(upper, 0755) != 0 || mkdir(work, 0755) != 0 || mkdir(sh, 0755) != 0) die("mkdir");
  const int mounted = mount("overlay", folder, "overlay", 0, options);
  const int err = errno;
  umount2(scratch, MNT_DETACH);
  rmdir(scratch);
  if (mounted != 0) {
    dprintf(STDERR_FILENO, "parent_state: cannot mount an overlay on %s: %s\n", folder, strerror(err));
    _exit(124);
  }
  free(upper);
  free(work);
  free(sh);
  free(options);
}

static void ignore(int sig) {
  if (signal(sig, SIG_IGN) == SIG_ERR) die("signal");
}

int main(int argc, char** argv) {
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    const char* opt = argv[i];
    if (strcmp(opt, "--ignore-sigchld") == 0) {
      ignore(SIGCHLD);
    } else if (strcmp(opt, "--ignore-sigpipe") == 0) {
      ignore(SIGPIPE);
    } else if (strcmp(opt, "--block-signals") == 0) {
      sigset_t all;
      sigfillset(&all);
      if (sigprocmask(SIG_BLOCK, &all, NULL) != 0) die("sigprocmask");
    } else if (strncmp(opt, "--close=", 8) == 0) {
      close((int)number(opt + 8));
    } else if (strcmp(opt, "--reader-gone") == 0) {
      // Standard output becomes a pipe whose only reader has already left.
      int fds[2];
      if (pipe(fds) != 0) die("pipe");
      close(fds[0]);
      if (dup2(fds[1], STDOUT_FILENO) < 0) die("dup2");
      close(fds[1]);
    } else if (strcmp(opt, "--nonblock-stdout") == 0) {
      const int flags = fcntl(STDOUT_FILENO, F_GETFL);
      if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) die("fcntl");
    } else if (strncmp(opt, "--as-mib=", 9) == 0) {
      const rlim_t bytes = (rlim_t)number(opt + 9) << 20;
      const struct rlimit limit = {bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) die("setrlimit");
    } else if (strncmp(opt, "--as-kib=", 9) == 0) {
      const rlim_t bytes = (rlim_t)number(opt + 9) << 10;
      const struct rlimit limit = {bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) die("setrlimit");
    } else if (strncmp(opt, "--stack-kib=", 12) == 0) {
      const rlim_t bytes = (rlim_t)number(opt + 12) << 10;
      const struct rlimit limit = {bytes, bytes};
      if (setrlimit(RLIMIT_STACK, &limit) != 0) die("setrlimit");
    } else if (strncmp(opt, "--nproc=", 8) == 0) {
      const rlim_t count = (rlim_t)number(opt + 8);
      const struct rlimit limit = {count, count};
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) die("setrlimit");
    } else if (strcmp(opt, "--unprivileged") == 0) {
      drop_privileges();
    } else if (strncmp(opt, "--ids=", 6) == 0) {
      take_ids(opt + 6);
    } else if (strncmp(opt, "--free-fds=", 11) == 0) {
      fill_descriptors(number(opt + 11));
    } else if (strncmp(opt, "--leak-fds=", 11) == 0) {
      leak_descriptors(opt + 11);
    } else if (strncmp(opt, "--fd-limit=", 11) == 0) {
      struct rlimit limit;
      if (getrlimit(RLIMIT_NOFILE, &limit) != 0) die("getrlimit");
      limit.rlim_cur = (rlim_t)number(opt + 11);
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) die("setrlimit");
    } else if (strncmp(opt, "--expect-closed=", 16) == 0) {
      expect_closed(opt + 16);
    } else if (strncmp(opt, "--close-range-fails=", 20) == 0) {
      fail_calls(__NR_close_range, __NR_close_range, opt + 20);
    } else if (strncmp(opt, "--clone-fails=", 14) == 0) {
      fail_calls(__NR_clone, __NR_clone3, opt + 14);
    } else if (strcmp(opt, "--no-proc") == 0) {
      own_mounts();
      if (mount("none", "/proc", "tmpfs", 0, NULL) != 0) die("mount /proc");
    } else if (strcmp(opt, "--no-dev-null") == 0) {
      own_mounts();
      if (mount("none", "/dev", "tmpfs", 0, NULL) != 0) die("mount /dev");
    } else if (strncmp(opt, "--dev-null-mode=", 16) == 0) {
      char* end = NULL;
      const long mode = strtol(opt + 16, &end, 8);
      if (end == opt + 16 || *end != '\0' || mode < 0 || mode > 0777) {
        errno = EINVAL;
        die(opt);
      }
      own_mounts();
      if (mount("none", "/dev", "tmpfs", 0, NULL) != 0) die("mount /dev");
      // mknod's mode is cut by the umask; chmod's is not.
      if (mknod("/dev/null", S_IFCHR | 0600, makedev(1, 3)) != 0 || chmod("/dev/null", (mode_t)mode) != 0) {
        die("mknod /dev/null");
      }
    } else if (strncmp(opt, "--shell=", 8) == 0) {
      own_mounts();
      if (mount(opt + 8, "/bin/sh", NULL, MS_BIND, NULL) != 0) die("mount /bin/sh");
    } else if (strcmp(opt, "--shell-directory") == 0) {
      own_mounts();
      shell_directory();
    } else if (strncmp(opt, "--chdir=", 8) == 0) {
      if (chdir(opt + 8) != 0) die(opt);
    } else if (strcmp(opt, "--shell-not-executable") == 0) {
      own_mounts();
      // A character device: execve refuses it with EACCES.
      if (mount("/dev/null", "/bin/sh", NULL, MS_BIND, NULL) != 0) die("mount /bin/sh");
    } else {
      dprintf(STDERR_FILENO, "parent_state: unknown option %s\n", opt);
      return 125;
    }
  }
  if (i + 1 >= argc) {
    dprintf(STDERR_FILENO, "parent_state: no command after --\n");
    return 125;
  }
  execv(argv[i + 1], argv + i + 1);
  if (dropped && errno == EACCES) {
    dprintf(STDERR_FILENO, "parent_state: user %u may not run %s\n", (unsigned)getuid(), argv[i + 1]);
    _exit(124);
  }
  die(argv[i + 1]);
}
