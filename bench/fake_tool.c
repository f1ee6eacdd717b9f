// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
/* An instant stand-in for every program the report runs, chosen by the name it is started as.
 * As "which NAME" it prints the path of NAME in its own folder when that exists; as anything
 * else it prints one version line. */
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char self[PATH_MAX];
  const char* name = basename(argv[0]);
  if (strcmp(name, "which") != 0) {
    printf("%s 1.0.0\n", name);
    return 0;
  }
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (argc < 2 || n < 0) return 1;
  self[n] = '\0';
  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/%s", dirname(self), argv[1]);
  if (access(path, X_OK) != 0) return 1;
  puts(path);
  return 0;
}
