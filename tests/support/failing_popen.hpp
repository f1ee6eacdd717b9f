// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel::testing {

// Linked only into binaries built with -Wl,--wrap=popen,--wrap=pclose: the capture calls the
// C library's popen and pclose, and the link reroutes those calls through here. The C library's
// popen makes its pipe and child with internal calls that no wrap reaches, so this is where a
// failure to start a command can be chosen. Set in the environment, read at every call:
//
//   TARSEL_FAIL_POPEN=ERRNO:MATCH:TIMES   the first TIMES attempts (0: every attempt) to start a
//                                         command line that contains MATCH (empty: any) fail
//                                         with ERRNO, a name such as EAGAIN, as popen fails
//   TARSEL_FAIL_PCLOSE=ERRNO:MATCH        pclose of every command line that contains MATCH
//                                         closes the stream and waits, then fails with ERRNO

/// Attempts to start a command so far, failed ones included.
int popen_attempts();

/// Starts the count of attempts and failures afresh.
void reset_popen_faults();

}  // namespace tarsel::testing
