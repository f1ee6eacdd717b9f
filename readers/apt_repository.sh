# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The release's apt repository as readers/apt_layout.py lays it out (packaging/apt/repository
# makes it so): sourced by the steps that sign it, read it or have a user's apt read it, with
# repo set to the checkout.
repository_suite=$(python3 "$repo/readers/apt_layout.py" --suite)
repository_component=$(python3 "$repo/readers/apt_layout.py" --component)

# repository_sources URI KEYRING: the deb822 .sources file a user writes for the repository at
# URI, its key in KEYRING (README's block is checked against it).
repository_sources() { python3 "$repo/readers/apt_layout.py" --sources "$1" "$2"; }
