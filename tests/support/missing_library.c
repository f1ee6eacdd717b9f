// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
// Built twice, for the machine that runs the tests: as a shared library, and as a program that
// needs it. The build removes the library, so the program's loader fails before main, as a
// shell's does when a library it needs has gone: it says so on standard error and exits 127.
#ifdef TARSEL_MISSING_LIBRARY
int tarsel_missing_library(void) { return 0; }
#else
int tarsel_missing_library(void);
int main(void) { return tarsel_missing_library(); }
#endif
