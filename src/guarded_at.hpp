// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <iterator>

#include "panic.hpp"

namespace tarsel {

/// Element `i` of `seq`; an index outside it is a broken invariant and ends the process.
template <class Seq>
decltype(auto) guarded_at(Seq&& seq, std::size_t i) {
  if (i >= std::size(seq)) [[unlikely]]
    panic();
  return seq[i];
}

}  // namespace tarsel
