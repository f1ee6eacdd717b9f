#include <gtest/gtest.h>

#include "support/fake_path.hpp"
#include "support/run_process.hpp"

#ifndef TARSEL_SYSTEM_ALLOCATOR
#include <mimalloc.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace tarsel {
namespace {

// The process links mimalloc without calling it; the dynamic linker must still route the C
// and C++ allocation calls to it.
TEST(Allocator, MallocAndNewComeFromMimalloc) {
  void* raw = std::malloc(64);
  void* grown = std::realloc(raw, 1 << 20);
  auto object = std::make_unique<std::string>(200, 'x');
  EXPECT_TRUE(mi_is_in_heap_region(grown));
  EXPECT_TRUE(mi_is_in_heap_region(object.get()));
  EXPECT_TRUE(mi_is_in_heap_region(object->data()));
  std::free(grown);
}

// The shipped binary, not only this test program, runs on mimalloc: its own settings reach it.
TEST(Allocator, BinaryHonoursMimallocSettings) {
  testing::FakePath fakes;
  auto stderr_with = [&](std::vector<std::string> env) {
    testing::ProcessOptions options;
    options.env = std::move(env);
    return testing::run_process({TARSEL_PROBE_BIN}, options).err;
  };
  const std::string verbose = stderr_with({"PATH=" + fakes.dir(), "MIMALLOC_VERBOSE=1"});
  EXPECT_NE(verbose.find("mimalloc: "), std::string::npos) << verbose;
  EXPECT_EQ(stderr_with({"PATH=" + fakes.dir()}), "");

  // A process that never allocated through mimalloc ends with "segments: 0 0 0 0".
  const std::string stats = stderr_with({"PATH=" + fakes.dir(), "MIMALLOC_SHOW_STATS=1"});
  const std::size_t at = stats.find("segments:");
  ASSERT_NE(at, std::string::npos) << stats;
  std::istringstream row(stats.substr(at + 9));
  std::string peak;
  row >> peak;
  EXPECT_NE(peak, "0") << stats;
}

}  // namespace
}  // namespace tarsel
#endif
