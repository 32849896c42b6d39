#include <common/error.hpp>

#include <gtest/gtest.h>

namespace {

struct RenderCase {
  std::vector<std::string> chain;
  std::string expected;
};

class RenderErrorTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderErrorTest, MatchesPrintout) {
  EXPECT_EQ(common::render_error_chain(GetParam().chain), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, RenderErrorTest,
    ::testing::Values(
        RenderCase{{"boom"}, "Error: boom\n"},
        RenderCase{{"update state", "HTTP 500 from u: x"},
                   "Error: update state\n\nCaused by:\n    HTTP 500 from u: x\n"},
        RenderCase{{"a", "b", "c", "d"}, "Error: a\n\nCaused by:\n    0: b\n    1: c\n    2: d\n"},
        RenderCase{{"a", "line1\nline2"}, "Error: a\n\nCaused by:\n    line1\n    line2\n"},
        RenderCase{{"a", "b", "x\ny"}, "Error: a\n\nCaused by:\n    0: b\n    1: x\n       y\n"},
        RenderCase{{"out\nside"}, "Error: out\nside\n"}));

class Typed : public common::Error {
 public:
  Typed() : common::Error("inner", {"root"}) {}
};

TEST(WithContext, KeepsDynamicTypeAndAddsPhrase) {
  try {
    common::with_context("outer", [] { throw Typed(); });
    FAIL();
  } catch (const Typed& e) {
    EXPECT_EQ(e.chain(), (std::vector<std::string>{"outer", "inner", "root"}));
  }
}

TEST(WithContext, WrapsForeignExceptions) {
  try {
    common::with_context("read file", [] { throw std::runtime_error("disk"); });
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.chain(), (std::vector<std::string>{"read file", "disk"}));
  }
}

TEST(WithContext, ReturnsValueOnSuccess) {
  EXPECT_EQ(common::with_context("x", [] { return 7; }), 7);
}

TEST(ErrorLine, JoinsTheChainOnOneLine) {
  try {
    common::with_context("outer", [] {
      common::with_context("read file", [] { throw std::runtime_error("disk"); });
    });
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(common::error_line(e), "outer: read file: disk");
  }
  EXPECT_EQ(common::error_line(std::runtime_error("alone")), "alone");
}

}  // namespace
