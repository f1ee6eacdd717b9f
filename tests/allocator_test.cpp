// SPDX-FileCopyrightText: 2026 tarsel_probe developers
// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "support/fake_path.hpp"
#include "support/run_process.hpp"
#include "support/tool_command.hpp"

#ifndef TARSEL_SYSTEM_ALLOCATOR
#include <mimalloc.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <memory>
#include <regex>
#include <string>

namespace tarsel {
namespace {

// The process links mimalloc without calling it; the dynamic linker must still route the C
// allocation calls to it, and operator new goes through malloc. Owned blocks are found by
// walking mimalloc's own heap, which works on every word size (mi_check_owned, the one call
// for it that mimalloc 2 and 3 both have).
TEST(Allocator, MallocAndNewComeFromMimalloc) {
  void* raw = std::malloc(64);
  void* grown = std::realloc(raw, 1 << 20);
  auto object = std::make_unique<std::string>(200, 'x');
  auto array = std::make_unique<char[]>(100);
  EXPECT_TRUE(mi_check_owned(grown));
  EXPECT_TRUE(mi_check_owned(object.get()));
  EXPECT_TRUE(mi_check_owned(object->data()));
  EXPECT_TRUE(mi_check_owned(array.get()));
  int on_stack = 0;
  EXPECT_FALSE(mi_check_owned(&on_stack));
  std::free(grown);
}

// Memory that cannot be had is std::bad_alloc, which the program can report, not an abort.
TEST(Allocator, ExhaustedNewThrows) {
  // Beyond any address space, on every word size; read through a volatile so that the compiler
  // does not reject the request before it is made.
  static volatile std::size_t beyond = std::numeric_limits<std::size_t>::max() - 4096;
  const std::size_t impossible = beyond;
  EXPECT_THROW(::operator delete(::operator new(impossible)), std::bad_alloc);
  EXPECT_THROW(::operator delete[](::operator new[](impossible)), std::bad_alloc);
  EXPECT_THROW(::operator delete(::operator new(impossible, std::align_val_t{64})), std::bad_alloc);
  EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
}

// The shipped binary, not only this test program, runs on mimalloc: its own settings reach it.
TEST(Allocator, BinaryHonoursMimallocSettings) {
  testing::FakePath fakes;
  auto stderr_with = [&](std::vector<std::string> env) {
    testing::ProcessOptions options;
    options.env = std::move(env);
    return testing::run_process(testing::tool_command(), options).err;
  };
  const std::string verbose = stderr_with({"PATH=" + fakes.dir(), "MIMALLOC_VERBOSE=1"});
  EXPECT_NE(verbose.find("mimalloc: "), std::string::npos) << verbose;
  EXPECT_EQ(stderr_with({"PATH=" + fakes.dir()}), "");

  // A process that never allocated through mimalloc ends with "segments: 0 0 0 0" (mimalloc 2),
  // or "pages: 0 0 0 0" (mimalloc 3, which has no segments, and from 3.6 on pads the name).
  const std::string stats = stderr_with({"PATH=" + fakes.dir(), "MIMALLOC_SHOW_STATS=1"});
  std::smatch row;
  const bool found = std::regex_search(stats, row, std::regex(R"((^|\n) *segments *: *(\S+))")) ||
                     std::regex_search(stats, row, std::regex(R"((^|\n) *pages *: *(\S+))"));
  ASSERT_TRUE(found) << stats;
  const std::string peak = row[2];
  EXPECT_NE(peak, "0") << stats;
}

}  // namespace
}  // namespace tarsel
#endif
