#include <common/utf8.hpp>

#include <gtest/gtest.h>

namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  for (const std::string_view text :
       {"", "plain", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    EXPECT_TRUE(common::is_valid_utf8(text)) << text;
  }
  for (const std::string_view text :
       {"\xff", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"}) {
    EXPECT_FALSE(common::is_valid_utf8(text)) << testing::PrintToString(text);
  }
}

}  // namespace
