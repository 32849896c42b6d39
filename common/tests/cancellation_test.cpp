#include <gtest/gtest.h>

#include <common/cancellation.hpp>

namespace common {
namespace {

TEST(Cancellation, ScopesNestAndRestoreThePreviousToken) {
  EXPECT_EQ(CancellationScope::current(), nullptr);
  CancellationToken outer;
  {
    CancellationScope a(outer);
    CancellationToken inner;
    inner.cancel();
    {
      CancellationScope b(inner);
      ASSERT_NE(CancellationScope::current(), nullptr);
      EXPECT_TRUE(CancellationScope::current()->is_cancelled());
    }
    ASSERT_NE(CancellationScope::current(), nullptr);
    EXPECT_FALSE(CancellationScope::current()->is_cancelled());
  }
  EXPECT_EQ(CancellationScope::current(), nullptr);
}

}  // namespace
}  // namespace common
