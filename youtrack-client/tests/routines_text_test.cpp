/*
 * Checks trimming and lower-casing of UTF-8 text, with non-ASCII characters written as byte
 * escapes. The two Unicode functions share one row type but treat invalid bytes differently:
 * trimming leaves them as they are, while lower-casing replaces them. The ASCII function leaves
 * bytes outside A to Z alone.
 */
#include <string>

#include <gtest/gtest.h>

#include <youtrack_client/text.hpp>

namespace {

using youtrack_client::text::ascii_lower;
using youtrack_client::text::to_lower_unicode;
using youtrack_client::text::trim_unicode;

struct TextCase {
  std::string input;
  std::string expected;
};

class TrimUnicode : public testing::TestWithParam<TextCase> {};

TEST_P(TrimUnicode, DropsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrimUnicode,
    testing::Values(TextCase{"", ""}, TextCase{"   ", ""}, TextCase{"abc", "abc"},
                    TextCase{" \t\n\r\v\fabc d\f\n", "abc d"},
                    // no-break space, em space, ideographic space, line separator, NEL
                    TextCase{"\xC2\xA0\xE2\x80\x83x\xE3\x80\x80\xE2\x80\xA8\xC2\x85", "x"},
                    // zero-width space is not white space
                    TextCase{"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
                    // invalid bytes stop the trim
                    TextCase{" \xFF x \xC3", "\xFF x \xC3"}));

class ToLowerUnicode : public testing::TestWithParam<TextCase> {};

TEST_P(ToLowerUnicode, MapsFully) {
  EXPECT_EQ(to_lower_unicode(GetParam().input), GetParam().expected);
}

// The output can be longer than the input: İ takes two bytes, its result i plus a combining dot
// three. Sigma depends on its place in the word, so characters cannot be mapped one by one. The
// invalid byte \xFF becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(Table, ToLowerUnicode,
                         testing::Values(TextCase{"", ""}, TextCase{"In Progress", "in progress"},
                                         TextCase{"\xC3\x84RGER", "\xC3\xA4rger"},  // ÄRGER
                                         TextCase{"\xCE\x9F\xCE\xA3",
                                                  "\xCE\xBF\xCF\x82"},       // ΟΣ, final sigma
                                         TextCase{"\xC4\xB0", "i\xCC\x87"},  // İ becomes two
                                         TextCase{"A\xFF", "a\xEF\xBF\xBD"}));

TEST(AsciiLower, TouchesOnlyAsciiLetters) {
  // The characters @, [, ` and { sit directly beside the two letter ranges in ASCII, so a range
  // check that is off by one would show here.
  EXPECT_EQ(ascii_lower("Content-TYPE \xC3\x84 @[`{"), "content-type \xC3\x84 @[`{");
}

}  // namespace
