# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The project's public address, as packaging/common/project-address names it: sourced by the
# packaging and the steps that write or check it, with repo set to the checkout.

# project_address: the file's first line that is not a comment; nothing where none is set.
project_address() { grep -v -e '^#' -e '^[[:space:]]*$' "$repo/packaging/common/project-address" | head -n 1 || true; }
