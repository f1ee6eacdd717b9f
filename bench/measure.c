// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
/* Times whole commands against each other, or reads one command's own peak memory.
 *
 *   measure time ROUNDS WARMUP CMD...   runs the CMDs in turn, round after round, and prints
 *                                        "median_us CMD" per CMD; each CMD is one argument, its
 *                                        words separated by spaces. Taking the commands in turn
 *                                        keeps the machine's drift out of their ratios.
 *   measure peak-rss CMD                 prints the peak resident memory in KiB of CMD's own
 *                                        process (not its children), read as it exits. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxWords = 32 };

static void split(char* cmd, char** words) {
  int n = 0;
  for (char* w = strtok(cmd, " "); w && n < kMaxWords - 1; w = strtok(NULL, " ")) words[n++] = w;
  words[n] = NULL;
}

static double run_once(char** words) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  struct timespec a, b;
  pid_t pid;
  clock_gettime(CLOCK_MONOTONIC, &a);
  if (posix_spawn(&pid, words[0], &fa, NULL, words, environ) != 0) {
    perror(words[0]);
    exit(2);
  }
  int status;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &b);
  posix_spawn_file_actions_destroy(&fa);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed\n", words[0]);
    exit(2);
  }
  return (double)(b.tv_sec - a.tv_sec) * 1e6 + (double)(b.tv_nsec - a.tv_nsec) / 1e3;
}

static int by_value(const void* x, const void* y) {
  double a = *(const double*)x, b = *(const double*)y;
  return (a > b) - (a < b);
}

static int time_commands(int rounds, int warmup, int n, char** cmds) {
  char* words[16][kMaxWords];
  double* samples = calloc((size_t)(n * rounds), sizeof *samples);
  for (int c = 0; c < n; ++c) split(strdup(cmds[c]), words[c]);
  for (int r = -warmup; r < rounds; ++r)
    for (int c = 0; c < n; ++c) {
      double us = run_once(words[c]);
      if (r >= 0) samples[c * rounds + r] = us;
    }
  for (int c = 0; c < n; ++c) {
    qsort(samples + c * rounds, (size_t)rounds, sizeof *samples, by_value);
    printf("%.1f %s\n", samples[c * rounds + rounds / 2], cmds[c]);
  }
  free(samples);
  return 0;
}

/* Stops the command as it exits, before its memory is gone, and reads its high-water mark. */
static int peak_rss(char* cmd) {
  char* words[kMaxWords];
  split(cmd, words);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execv(words[0], words);
    _exit(127);
  }
  long peak = -1;
  int status;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int sig = WSTOPSIG(status);
    if (sig == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
      char path[64], line[256];
      snprintf(path, sizeof path, "/proc/%d/status", pid);
      FILE* f = fopen(path, "r");
      while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) peak = strtol(line + 6, NULL, 10);
      if (f) fclose(f);
      sig = 0;
    } else if (sig == SIGTRAP) {  // stopped after exec
      ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
      sig = 0;
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)sig);
  }
  printf("%ld\n", peak);
  return peak < 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && strcmp(argv[1], "time") == 0 && argc - 4 <= 16)
    return time_commands(atoi(argv[2]), atoi(argv[3]), argc - 4, argv + 4);
  if (argc == 3 && strcmp(argv[1], "peak-rss") == 0) return peak_rss(argv[2]);
  fprintf(stderr, "usage: measure time ROUNDS WARMUP CMD... | measure peak-rss CMD\n");
  return 2;
}
