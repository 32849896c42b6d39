#include <common/text.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace common::text;

const std::string k_fffd = "\xEF\xBF\xBD";

// One row per byte string: how it decodes (code points, -1 for an ill-formed subpart, with the
// bytes each takes), whether it is valid, and its repair.
struct Utf8Case {
  std::string name;
  std::string input;
  std::vector<std::pair<std::int32_t, std::size_t>> decoded;
  std::string repaired;
};

class Utf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, DecodesValidatesAndRepairsByMaximalSubparts) {
  const auto& c = GetParam();
  std::vector<std::pair<std::int32_t, std::size_t>> decoded;
  for (std::size_t pos = 0; pos < c.input.size();) {
    const auto d = decode_at(c.input, pos);
    decoded.emplace_back(d.code_point, d.length);
    pos += d.length;
  }
  EXPECT_EQ(decoded, c.decoded);
  const bool valid =
      std::none_of(c.decoded.begin(), c.decoded.end(), [](const auto& d) { return d.first < 0; });
  EXPECT_EQ(is_valid_utf8(c.input), valid);
  EXPECT_EQ(utf8_lossy(c.input), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Utf8,
    testing::Values(Utf8Case{"Empty", "", {}, ""},
                    Utf8Case{"AsciiWithNul",
                             std::string("a\0b", 3),
                             {{'a', 1}, {0, 1}, {'b', 1}},
                             std::string("a\0b", 3)},
                    Utf8Case{"EveryLength",
                             "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                             {{0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}},
                             "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                    Utf8Case{"StrayByte",
                             "a\xFF"
                             "b",
                             {{'a', 1}, {-1, 1}, {'b', 1}},
                             "a" + k_fffd + "b"},
                    Utf8Case{"OverlongLead", "\xC0\x80", {{-1, 1}, {-1, 1}}, k_fffd + k_fffd},
                    Utf8Case{"TruncatedAtEnd", "\xE2\x82", {{-1, 2}}, k_fffd},
                    Utf8Case{"TruncatedMidText", "\xE2\x82z", {{-1, 2}, {'z', 1}}, k_fffd + "z"},
                    Utf8Case{"Surrogate",
                             "\xED\xA0\x80",
                             {{-1, 1}, {-1, 1}, {-1, 1}},
                             k_fffd + k_fffd + k_fffd},
                    Utf8Case{"AboveTheLastCodePoint",
                             "\xF4\x90\x80\x80",
                             {{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}},
                             k_fffd + k_fffd + k_fffd + k_fffd},
                    Utf8Case{"FourByteCut", "\xF0\x9F\x98", {{-1, 3}}, k_fffd}),
    [](const auto& info) { return info.param.name; });

TEST(SequenceLength, IsWhatTheReaderSkipsOrReplaces) {
  const std::string euro = "\xE2\x82\xAC";
  const auto* p = reinterpret_cast<const unsigned char*>(euro.data());
  EXPECT_EQ(sequence_length(p, p + 3), 3);
  EXPECT_EQ(sequence_length(p, p + 2), -2);
  EXPECT_EQ(sequence_length(p + 1, p + 3), -1);
}

struct TextCase {
  std::string input;
  std::string expected;
};

class Trim : public testing::TestWithParam<TextCase> {};

TEST_P(Trim, DropsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trim,
    testing::Values(TextCase{"", ""}, TextCase{"   ", ""}, TextCase{"abc", "abc"},
                    TextCase{" \t\n\r\v\fabc d\f\n", "abc d"},
                    // no-break space, em space, ideographic space, line separator, NEL
                    TextCase{"\xC2\xA0\xE2\x80\x83x\xE3\x80\x80\xE2\x80\xA8\xC2\x85", "x"},
                    // zero-width space is not white space
                    TextCase{"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
                    // ill-formed bytes stop the trim, also where they look like a space's tail
                    TextCase{" \xFF x \xC3", "\xFF x \xC3"},
                    TextCase{"x\x80\x80\x80\x80 ", "x\x80\x80\x80\x80"},
                    TextCase{"x\xE2\x80\x83\xE2\x80", "x\xE2\x80\x83\xE2\x80"},
                    TextCase{"\x83\xE2\x80\x83", "\x83"}));

TEST(TrimStart, KeepsTheEnd) {
  EXPECT_EQ(trim_start("\xE3\x80\x80 a \t"), "a \t");
  EXPECT_EQ(trim_start(" \t"), "");
}

class FirstToken : public testing::TestWithParam<TextCase> {};

TEST_P(FirstToken, IsTheFirstRunBetweenWhiteSpace) {
  EXPECT_EQ(first_token(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstToken,
                         testing::Values(TextCase{"", ""}, TextCase{" \t ", ""},
                                         TextCase{"abc", "abc"}, TextCase{"  tix 1.2.3\n", "tix"},
                                         // a digest line: the hex ends at the no-break space
                                         TextCase{"\xE3\x80\x80"
                                                  "ab12\xC2\xA0"
                                                  "file",
                                                  "ab12"},
                                         // ill-formed bytes are part of the token
                                         TextCase{"\xFFx\xC3 y", "\xFFx\xC3"}));

class ToLower : public testing::TestWithParam<TextCase> {};

TEST_P(ToLower, MapsFully) {
  EXPECT_EQ(to_lower(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ToLower,
                         testing::Values(TextCase{"", ""}, TextCase{"In Progress", "in progress"},
                                         TextCase{"\xC3\x84RGER", "\xC3\xA4rger"},  // ÄRGER
                                         TextCase{"\xCE\x9F\xCE\xA3",
                                                  "\xCE\xBF\xCF\x82"},       // ΟΣ, final sigma
                                         TextCase{"\xC4\xB0", "i\xCC\x87"},  // İ becomes two
                                         TextCase{"A\xFF", "a\xEF\xBF\xBD"}));

TEST(AsciiLower, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("Content-TYPE \xC3\x84 @[`{"), "content-type \xC3\x84 @[`{");
  static_assert(ascii_lower('Q') == 'q' && ascii_lower('@') == '@');
  EXPECT_TRUE(ascii_iequals("Depends ON", "depends on"));
  EXPECT_FALSE(ascii_iequals("\xC3\x84", "\xC3\xA4"));
  EXPECT_FALSE(ascii_iequals("ab", "abc"));
}

}  // namespace
