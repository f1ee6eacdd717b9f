// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarsel {

/// Marks every descriptor above standard error close-on-exec, so that none a parent leaked to us
/// reaches the commands: a table full of them would leave a command's shell too few to run at
/// all, which would read as "not installed". Marked, not closed: under an emulator some of them
/// are the emulator's own.
void keep_descriptors_from_commands() noexcept;

}  // namespace tarsel
