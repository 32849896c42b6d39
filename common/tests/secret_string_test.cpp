#include <gtest/gtest.h>

#include <common/secret_string.hpp>

namespace common {
namespace {

TEST(SecretString, CopiesAndMovesKeepTheTextAndEmptyTheSource) {
  SecretString a("perm:abc");
  SecretString b = a;
  EXPECT_EQ(b.expose(), "perm:abc");
  SecretString c = std::move(a);
  EXPECT_EQ(c.expose(), "perm:abc");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  b = std::move(c);
  EXPECT_EQ(b.expose(), "perm:abc");
  EXPECT_TRUE(c.empty());  // NOLINT(bugprone-use-after-move)
  b.assign("");
  EXPECT_TRUE(b.empty());
}

TEST(SecretString, AssignFromItsOwnTextIsSafe) {
  SecretString s("perm:abcdef");
  s.assign(s.expose().substr(5));
  EXPECT_EQ(s.expose(), "abcdef");
  s = s;
  EXPECT_EQ(s.expose(), "abcdef");
}

TEST(Wipe, ZeroesTheWholeBufferOfShortAndLongStrings) {
  for (std::string text : {std::string("short"), std::string(100, 'k')}) {
    const std::size_t capacity = text.capacity();
    const char* data = text.data();
    wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), data);  // no reallocation, so the old bytes are these
    for (std::size_t i = 0; i < capacity; ++i) {
      ASSERT_EQ(data[i], '\0') << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace common
