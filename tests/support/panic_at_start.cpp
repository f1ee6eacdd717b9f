// SPDX-License-Identifier: Apache-2.0
// Breaks an invariant straight from main, so that the fatal path's trace covers the whole of
// a shallow stack down to its outermost frame.
#include <string_view>

#include "guarded_at.hpp"

int main() {
  const std::u16string_view empty;
  return tarsel::guarded_at(empty, 0);
}
