// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
/* The least any tool of this design can do: the same popen calls in the same order, each read
 * to the end with fgets and closed, and nothing else. */
#include <stdio.h>
#include <string.h>

static int capture(const char* cmd) {
  FILE* fp = popen(cmd, "r");
  if (!fp) return 0;
  char line[1024];
  size_t len = 0;
  while (fgets(line, sizeof line, fp)) len += strlen(line);
  return pclose(fp) == 0 && len > 0;
}

int main(void) {
  static const char* const runtimes[][2] = {{"wasmtime", "--version"}, {"wasmer", "--version"},
                                            {"wazero", "version"},     {"node", "--version"},
                                            {"bun", "--version"},      {"deno", "--version"}};
  char cmd[128];
  capture("moon --version 2>/dev/null");
  for (int i = 0; i < 6; ++i) {
    snprintf(cmd, sizeof cmd, "which %s 2>/dev/null", runtimes[i][0]);
    if (!capture(cmd)) continue;
    snprintf(cmd, sizeof cmd, "%s %s 2>/dev/null", runtimes[i][0], runtimes[i][1]);
    capture(cmd);
  }
  return 0;
}
