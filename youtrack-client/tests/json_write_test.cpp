// The writer: pretty layout, escapes, non-ASCII, invalid UTF-8, numbers, both output forms.

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/all.hpp>

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using nlohmann::ordered_json;

// Feeds records, raw ordered_json values and numbers to the JSON writer and compares the exact
// text. The same input goes through json::to_pretty, which gives indented text, and in several
// tests through json::to_value, whose result is dumped by nlohmann, so both output forms are held
// to the same content. Two parameterized tables drive the string and float checks; the remaining
// tests build their own input. Nothing is shared between tests, so order does not matter.
struct TextCase {
  std::string name;
  std::string text;
  std::string written;  // the JSON string literal written
};

class WrittenTexts : public ::testing::TestWithParam<TextCase> {};

// The dump() call uses nlohmann's strict handler, which throws on invalid UTF-8, so the in-memory
// check passes only if to_value has already repaired the text.
TEST_P(WrittenTexts, EscapeOnlyWhatJsonNeeds) {
  const auto& c = GetParam();
  const models::Tag tag{c.text, ""};
  EXPECT_EQ(json::to_pretty(tag), "{\n  \"id\": " + c.written + ",\n  \"name\": \"\"\n}");
  // The in-memory form holds the same (valid UTF-8) text.
  EXPECT_EQ(json::to_value(tag)["id"].dump(), c.written);
}

// Invalid input yields one U+FFFD (EF BF BD) per rejected piece. E2 82 is a valid start of a
// three-byte sequence and gives one; ED A0 80 and C0 AF break at the first byte and give three and
// two. The control case passes a length of 3 because its last byte is NUL. A hex escape takes in
// any hex digits after it, so split the literal when such a letter follows.
INSTANTIATE_TEST_SUITE_P(
    Write, WrittenTexts,
    ::testing::Values(
        TextCase{"Plain", "abc", R"("abc")"},
        TextCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        TextCase{"ShortEscapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        TextCase{"OtherControls", std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        TextCase{"DeleteAndSlashRaw", "\x7f/", "\"\x7f/\""},
        TextCase{"NonAsciiRaw", "caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        TextCase{"InvalidByte", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
        TextCase{"TruncatedSequence", "a\xE2\x82", "\"a\xEF\xBF\xBD\""},
        TextCase{"EncodedSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        TextCase{"Overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& info) { return info.param.name; });

TEST(Write, EscapedInputIsWrittenPlain) {
  // A non-ASCII letter sent as a unicode escape and an escaped line feed.
  const auto tag = json::from_text<models::Tag>(R"({"id":"\u00e9t\u00e9\nx","name":null})");
  // The line feed is written as a short escape again, while the accented letter stays as the raw
  // bytes C3 A9; the null name reads as empty text.
  EXPECT_EQ(json::to_pretty(tag), "{\n  \"id\": \"\xC3\xA9t\xC3\xA9\\nx\",\n  \"name\": \"\"\n}");
}

TEST(Write, PrettyLayoutOfNestedValues) {
  // Key b comes before a to show that insertion order is kept, not sorted.
  const auto value =
      ordered_json::parse(R"({"b":[],"a":{},"c":[1,{"d":null,"e":[true,false]}],"f":-7,"g":"x"})");
  EXPECT_EQ(json::to_pretty(value),
            "{\n"
            "  \"b\": [],\n"
            "  \"a\": {},\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": null,\n"
            "      \"e\": [\n"
            "        true,\n"
            "        false\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"f\": -7,\n"
            "  \"g\": \"x\"\n"
            "}");
  EXPECT_EQ(json::to_pretty(ordered_json::array()), "[]");
  EXPECT_EQ(json::to_pretty(ordered_json()), "null");
}

// Repair covers object keys as well as values.
TEST(Write, PlainValueWithInvalidUtf8IsRepaired) {
  ordered_json value = ordered_json::object();
  value["k\xFF"] = "v\xFF";
  EXPECT_EQ(json::to_pretty(value), "{\n  \"k\xEF\xBF\xBD\": \"v\xEF\xBF\xBD\"\n}");
  // The in-memory copy can be dumped strictly afterwards.
  EXPECT_EQ(json::to_value(value).dump(), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

struct FloatCase {
  double value;
  std::string written;
};

class WrittenFloats : public ::testing::TestWithParam<FloatCase> {};

TEST_P(WrittenFloats, ShortestForm) {
  EXPECT_EQ(json::to_pretty(ordered_json(GetParam().value)), GetParam().written);
}

// Whole numbers keep a ".0", exponents carry no plus sign, and infinity becomes null because JSON
// has no literal for it. No name generator is given, so gtest numbers the rows from 0 and
// inserting one renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Write, WrittenFloats,
    ::testing::Values(FloatCase{1.5, "1.5"}, FloatCase{2.0, "2.0"}, FloatCase{-0.0, "-0.0"},
                      FloatCase{0.0001, "0.0001"}, FloatCase{1e-7, "1e-7"}, FloatCase{1e20, "1e20"},
                      FloatCase{1.25e17, "1.25e17"}, FloatCase{1e15, "1000000000000000.0"},
                      FloatCase{0.1, "0.1"},
                      FloatCase{std::numeric_limits<double>::infinity(), "null"}));

TEST(Write, NumbersFromTextKeepTheirKind) {
  // The first two numbers are 2^64-1 and -2^63, which a detour through double would round. 1e2 is
  // read as a float, hence 100.0.
  const auto value =
      json::from_text<ordered_json>("[18446744073709551615,-9223372036854775808,1e2]");
  EXPECT_EQ(json::to_pretty(value),
            "[\n  18446744073709551615,\n  -9223372036854775808,\n  100.0\n]");
}

TEST(Write, TextAndValueFormsAgree) {
  models::AgileBoard board;
  board.id = "1";
  board.name = "B";
  board.orphans_at_the_top = false;
  board.color_coding = models::ColorCoding{models::ProjectBasedColorCoding{}};
  board.sprints.push_back(models::Sprint{"s", "S", true, 1, std::nullopt, false});
  board.status = models::AgileStatus{};
  const auto value = json::to_value(board);
  // dump(2) can serve as reference because the values set here are text, flags and integers; a
  // float such as 1e20 would be dumped as 1e+20.
  EXPECT_EQ(json::to_pretty(board), value.dump(2));
  EXPECT_EQ(json::to_pretty(board), json::to_pretty(value));
}

TEST(Write, ListsOfRecords) {
  const std::vector<models::Tag> tags{{"1", "a"}, {"2", "b"}};
  EXPECT_EQ(json::to_value(tags).dump(), R"([{"id":"1","name":"a"},{"id":"2","name":"b"}])");
  EXPECT_EQ(json::to_pretty(std::vector<models::Tag>{}), "[]");
}

}  // namespace
