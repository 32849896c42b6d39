/*
 * Checks display_width against the terminal columns expected for UTF-8 text, one table row per
 * test. The rows cover wide characters, characters that take no column, and ill-formed bytes.
 */
#include "text/width.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tix::text {
namespace {

struct WidthCase {
  // Becomes the test name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::string text;
  std::size_t width;
};

class DisplayWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidth, ColumnsInATerminal) {
  EXPECT_EQ(display_width(GetParam().text), GetParam().width);
}

// In the ill-formed row, E2 82 is a truncated sequence counted as one column, then z and FF add
// one each, which gives 3.
INSTANTIATE_TEST_SUITE_P(Texts, DisplayWidth,
                         testing::Values(WidthCase{"Empty", "", 0}, WidthCase{"Ascii", "abc", 3},
                                         WidthCase{"Accented", "caf\xC3\xA9", 4},
                                         WidthCase{"Wide", "\xE6\x97\xA5\xE6\x9C\xAC", 4},  // 日本
                                         WidthCase{"FullWidth", "\xEF\xBC\xA1", 2},         // Ａ
                                         WidthCase{"CombiningMark", "e\xCC\x81", 1},  // e + acute
                                         WidthCase{"FormatCharacter",
                                                   "a\xE2\x80\x8B"
                                                   "b",
                                                   2},  // zero-width space
                                         WidthCase{"ControlCharacters", "a\tb\x7F", 2},
                                         WidthCase{"IllFormedSubpartIsOneColumn", "\xE2\x82z\xFF",
                                                   3}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tix::text
