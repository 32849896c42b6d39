// The reading rules every record follows, with the reader's exact messages and positions.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/all.hpp>

#include "json_cases.hpp"

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using nlohmann::ordered_json;
using tix_json_test::Case;

// What an issue with nothing but idReadable is written as. Empty texts and an empty customFields
// are still written, while an unset resolved and absent tags and sprints are left out. Rows that
// give null, a short array or unknown keys expect this same output.
const std::string k_issue_a =
    R"({"idReadable":"A","summary":"","description":"","customFields":[]})";

// The rows tell four kinds of field apart. idReadable is required and fails both when absent and
// when null. summary takes null as an empty string. customFields may be absent but not null.
// resolved may be absent or null, and both leave it unset. A value of the wrong type fails in each
// kind.
class IssueRules : public ::testing::TestWithParam<Case> {};

// Rows marked "-" are read as text only: broken syntax would already fail in ordered_json::parse,
// and a repeated key would be merged there before the record reader saw it. A known key may not
// repeat even if its first value was null, and the error points at the end of the second key.
// Unknown keys may repeat.
TEST_P(IssueRules, FollowTheRuleTable) {
  tix_json_test::check_case<models::Issue>(GetParam());
}

// Columns count the bytes read on the line. A missing field is reported at the closing brace:
// {"summary":"s"} has 15 bytes, so column 15. A wrong scalar is reported at its last byte, so a
// null in bytes 15 to 18 gives column 18, but a map in place of a list at the byte before its
// brace. An array fills the fields in order, and the ones left over take their defaults. With
// eight elements the text reader stops at the eighth, while the value reader reports the count, so
// that row carries two messages.
INSTANTIATE_TEST_SUITE_P(
    Read, IssueRules,
    ::testing::Values(
        Case{"RequiredAbsent", R"({"summary":"s"})",
             "error: missing field `idReadable` at line 1 column 15"},
        Case{"RequiredNull", R"({"idReadable":null})",
             "error: invalid type: null, expected a string at line 1 column 18"},
        Case{"RequiredWrongType", "{\n  \"idReadable\": 5\n}",
             "error: invalid type: integer `5`, expected a string at line 2 column 17"},
        Case{"KeyCaseMatters", R"({"IdReadable":"A"})",
             "error: missing field `idReadable` at line 1 column 18"},
        Case{"EscapedKeyMatches", R"({"\u0069dReadable":"A"})", k_issue_a},
        Case{"NullAsEmptyNull", R"({"idReadable":"A","summary":null,"description":null})",
             k_issue_a},
        Case{"NullAsEmptyWrongType", R"({"idReadable":"A","summary":true})",
             "error: invalid type: boolean `true`, expected a string at line 1 column 32"},
        Case{"DefaultedListNull", R"({"idReadable":"A","customFields":null})",
             "error: invalid type: null, expected a sequence at line 1 column 37"},
        Case{"DefaultedListWrongType", R"({"idReadable":"A","tags":{}})",
             "error: invalid type: map, expected a sequence at line 1 column 25"},
        Case{"OptionalNull", R"({"idReadable":"A","resolved":null})", k_issue_a},
        Case{"OptionalFloat", R"({"idReadable":"A","resolved":1.5})",
             "error: invalid type: floating point `1.5`, expected i64 at line 1 column 32"},
        Case{"OptionalSet", R"({"idReadable":"A","resolved":-5})",
             R"({"idReadable":"A","summary":"","description":"","resolved":-5,"customFields":[]})"},
        Case{"UnknownKeysSkipped",
             R"({"x":[{"a":[1,-2.5e3,{"b":null}]},"\u00e9"],"idReadable":"A","id":"2-1","x":{}})",
             k_issue_a},
        Case{"UnknownValueMalformed", R"({"idReadable":"A","x":tru})",
             "error: expected ident at line 1 column 26", "-"},
        Case{"DuplicateKnownKey", R"({"idReadable":"A","idReadable":"A"})",
             "error: duplicate field `idReadable` at line 1 column 30", "-"},
        Case{"DuplicateAfterNull", R"({"idReadable":"A","summary":null,"summary":"s"})",
             "error: duplicate field `summary` at line 1 column 42", "-"},
        Case{"ElementFailsWholeIssue",
             R"({"idReadable":"A","sprints":[{"id":"1","name":"n"},{"id":"2"}]})",
             "error: missing field `name` at line 1 column 61"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct Issue with 7 elements at line 1 column 2"},
        Case{"PositionalShort", R"(["A",null])", k_issue_a},
        Case{"PositionalTooLong", R"(["A",null,null,null,[],[],[],1])",
             "error: trailing characters at line 1 column 30",
             "invalid length 8, expected fewer elements in array"},
        Case{"NotAnObject", R"("A")",
             "error: invalid type: string \"A\", expected struct Issue at line 1 column 3"},
        Case{"NullDocument", "null",
             "error: invalid type: null, expected struct Issue at line 1 column 4"},
        Case{"Empty", "", "error: EOF while parsing a value at line 1 column 0", "-"},
        Case{"OnlyWhitespace", " \n ", "error: EOF while parsing a value at line 2 column 1", "-"},
        Case{"TrailingCharacters", R"({"idReadable":"A"} x)",
             "error: trailing characters at line 1 column 20", "-"},
        Case{"TrailingComma", R"({"idReadable":"A",})", "error: trailing comma at line 1 column 19",
             "-"},
        Case{"UnclosedObject", R"({"idReadable":"A")",
             "error: EOF while parsing an object at line 1 column 17", "-"},
        Case{"MissingColon", R"({"idReadable" "A"})", "error: expected `:` at line 1 column 15",
             "-"},
        Case{"KeyNotAString", R"({idReadable:"A"})",
             "error: key must be a string at line 1 column 2", "-"},
        Case{"MissingComma", R"({"idReadable":"A" "x":1})",
             "error: expected `,` or `}` at line 1 column 19", "-"}),
    tix_json_test::case_name);

// Unlike an issue, a sprint has two required fields. Missing ones are reported in order, id before
// name, and an array must hold at least both.
class SprintRules : public ::testing::TestWithParam<Case> {};

TEST_P(SprintRules, FollowTheRuleTable) {
  tix_json_test::check_case<models::Sprint>(GetParam());
}

// Here the unset start and finish are written as null, whereas an issue leaves its unset resolved
// out.
const std::string k_sprint_1 =
    R"({"id":"1","name":"n","isCurrent":false,"start":null,"finish":null,"archived":false})";

// PositionalFull fixes the order of the six fields, so moving a field in the record changes what
// an array means. A length error points at the closing bracket: ["1"] has 5 bytes, so column 5. A
// trailing comma fails even when enough elements came before it.
INSTANTIATE_TEST_SUITE_P(
    Read, SprintRules,
    ::testing::Values(
        Case{"FirstRequiredNamed", "{}", "error: missing field `id` at line 1 column 2"},
        Case{"SecondRequired", R"({"id":"1"})", "error: missing field `name` at line 1 column 10"},
        Case{"DefaultedBoolNull", R"({"id":"1","name":"n","isCurrent":null})",
             "error: invalid type: null, expected a boolean at line 1 column 37"},
        Case{"DefaultedBoolWrongType", R"({"id":"1","name":"n","archived":"true"})",
             "error: invalid type: string \"true\", expected a boolean at line 1 column 38"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct Sprint with 6 elements at line 1 column 2"},
        Case{"PositionalOneOfTwoRequired", R"(["1"])",
             "error: invalid length 1, expected struct Sprint with 6 elements at line 1 column 5"},
        Case{"PositionalRequiredOnly", R"( [ "1" , "n" ] )", k_sprint_1},
        Case{"PositionalNullForRequired", R"(["1",null])",
             "error: invalid type: null, expected a string at line 1 column 9"},
        Case{"PositionalFull", R"(["1","n",true,1,2,true])",
             R"({"id":"1","name":"n","isCurrent":true,"start":1,"finish":2,"archived":true})"},
        Case{"PositionalTrailingComma", R"(["1","n",])",
             "error: trailing comma at line 1 column 10", "-"},
        Case{"UnclosedList", R"(["1","n")", "error: EOF while parsing a list at line 1 column 8",
             "-"}),
    tix_json_test::case_name);

// Integer ranges: unsigned 32-bit (a team's usersCount) and signed 64-bit (a column's ordinal).
struct IntegerCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  std::string name;
  // Pasted into the JSON as it stands, so it can be any value text, such as a quoted string, null
  // or 01.
  std::string number;
  std::string error;  // empty: reads
};

class UnsignedRange : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(UnsignedRange, ReadsOrNamesTheValue) {
  const auto& c = GetParam();
  const std::string text = R"({"usersCount":)" + c.number + "}";
  if (c.error.empty()) {
    // Compared as text, so a number that should be read must be given in the form std::to_string
    // prints.
    EXPECT_EQ(std::to_string(json::from_text<models::ProjectTeam>(text).users_count), c.number);
    return;
  }
  try {
    json::from_text<models::ProjectTeam>(text);
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_EQ(e.message(), c.error);
    // The text before the number, {"usersCount":, takes 14 bytes, so the error column is that of
    // the number's last byte: 16 for -1.
    EXPECT_EQ(e.column(), 14 + c.number.size());
  }
}

// An integer outside the range is an invalid value, while anything in floating point form is an
// invalid type, whatever it is worth. So 2.0 and 1e3 fail although they are whole, and the latter
// is named as 1000.0. -0 counts as floating point too, since an integer cannot keep its sign.
INSTANTIATE_TEST_SUITE_P(
    Read, UnsignedRange,
    ::testing::Values(
        IntegerCase{"Zero", "0", ""}, IntegerCase{"Max", "4294967295", ""},
        IntegerCase{"AboveMax", "4294967296", "invalid value: integer `4294967296`, expected u32"},
        IntegerCase{"Negative", "-1", "invalid value: integer `-1`, expected u32"},
        IntegerCase{"Fraction", "1.5", "invalid type: floating point `1.5`, expected u32"},
        IntegerCase{"WholeFraction", "2.0", "invalid type: floating point `2.0`, expected u32"},
        IntegerCase{"Exponent", "1e3", "invalid type: floating point `1000.0`, expected u32"},
        IntegerCase{"NegativeZero", "-0", "invalid type: floating point `-0.0`, expected u32"},
        IntegerCase{"Text", "\"5\"", "invalid type: string \"5\", expected u32"}),
    [](const auto& info) { return info.param.name; });

class SignedRange : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(SignedRange, ReadsOrNamesTheValue) {
  const auto& c = GetParam();
  const std::string text = R"({"ordinal":)" + c.number + "}";
  if (c.error.empty()) {
    EXPECT_EQ(std::to_string(json::from_text<models::AgileColumn>(text).ordinal), c.number);
    // The parsed value stores Max as unsigned and Min as signed, so this checks that both kinds of
    // storage give the same number as the text.
    EXPECT_EQ(json::from_value<models::AgileColumn>(ordered_json::parse(text)).ordinal,
              json::from_text<models::AgileColumn>(text).ordinal);
    return;
  }
  try {
    json::from_text<models::AgileColumn>(text);
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_EQ(e.message(), c.error);
  }
}

// Integers up to 2^64 - 1 are still recognized as integers, so 2^63 is an invalid value for i64.
// Past that, or below -2^63, the number turns into floating point and the message becomes one
// about the type. 01 and 1e400 already fail as numbers, before the expected type matters.
INSTANTIATE_TEST_SUITE_P(
    Read, SignedRange,
    ::testing::Values(
        IntegerCase{"Max", "9223372036854775807", ""},
        IntegerCase{"Min", "-9223372036854775808", ""},
        IntegerCase{"AboveMax", "9223372036854775808",
                    "invalid value: integer `9223372036854775808`, expected i64"},
        IntegerCase{"BelowMin", "-9223372036854775809",
                    "invalid type: floating point `-9.223372036854776e18`, expected i64"},
        IntegerCase{"BeyondUnsigned", "18446744073709551616",
                    "invalid type: floating point `1.8446744073709552e19`, expected i64"},
        IntegerCase{"Null", "null", "invalid type: null, expected i64"},
        IntegerCase{"LeadingZero", "01", "invalid number"},
        IntegerCase{"HugeExponent", "1e400", "number out of range"}),
    [](const auto& info) { return info.param.name; });

// Nesting: 127 levels read, the 128th fails at its opening bracket, in every kind of value.
struct DepthCase {
  std::string name;
  std::string prefix;  // opens the record, which is the first level
  std::string suffix;
  std::size_t levels_before;  // arrays and objects the prefix opens
};

class Depth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Depth, LimitIs127Levels) {
  const auto& c = GetParam();
  // Opens and closes the same number of arrays, so the text is well formed at any depth and only
  // the limit can make it fail.
  auto nested = [&](std::size_t levels) {
    return c.prefix + std::string(levels, '[') + std::string(levels, ']') + c.suffix;
  };
  // The record's own levels count towards the limit. SkippedValue opens one, which leaves 126
  // arrays.
  const std::size_t allowed = 127 - c.levels_before;
  EXPECT_NO_THROW(json::from_text<models::Issue>(nested(allowed)));
  try {
    json::from_text<models::Issue>(nested(allowed + 1));
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_EQ(e.message(), "recursion limit exceeded");
    // The error is at the first bracket over the limit. For SkippedValue the prefix has 22 bytes
    // and 126 brackets are accepted, so the column is 22 + 127 = 149.
    EXPECT_EQ(e.column(), c.prefix.size() + allowed + 1);
  }
}

// Only levels still open count: in SkippedInPositional the two empty lists are closed again,
// leaving the outer array, the last list and the object in it. Skipped values are held to the same
// limit as values that are kept.
INSTANTIATE_TEST_SUITE_P(
    Read, Depth,
    ::testing::Values(
        DepthCase{"SkippedValue", R"({"idReadable":"A","x":)", "}", 1},
        DepthCase{"SkippedInPositional", R"(["A",null,null,null,[],[],[{"x":)", "}]]", 3},
        DepthCase{"AnyValue", R"({"idReadable":"A","customFields":[{"name":"n","value":)", "}]}",
                  3}),
    [](const auto& info) { return info.param.name; });

// No record takes up a level here, so all 127 belong to the arrays, and the bracket that fails is
// also byte 128.
TEST(Depth, PlainValueLimitIs127Levels) {
  EXPECT_NO_THROW(json::from_text<ordered_json>(std::string(127, '[') + std::string(127, ']')));
  try {
    json::from_text<ordered_json>(std::string(128, '[') + std::string(128, ']'));
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_STREQ(e.what(), "recursion limit exceeded at line 1 column 128");
  }
}

TEST(Depth, DeepAnyValueIsKeptWhole) {
  // Issue (1) > customFields (2) > CustomField (3) > 124 arrays: 127 levels.
  const std::string text = R"({"idReadable":"A","customFields":[{"name":"n","value":)" +
                           std::string(124, '[') + std::string(124, ']') + "}]}";
  const auto issue = json::from_text<models::Issue>(text);
  // dump() without an indent adds no spaces, so the brackets can be compared with the input
  // directly.
  EXPECT_EQ(issue.custom_fields.at(0).value.dump(), std::string(124, '[') + std::string(124, ']'));
}

// Texts: escapes are decoded, malformed ones fail, invalid UTF-8 becomes U+FFFD.
struct TextCase {
  std::string name;
  std::string literal;   // the JSON string literal, quotes included
  std::string expected;  // the decoded text, or "error: ..." (message and position)
};

class Texts : public ::testing::TestWithParam<TextCase> {};

// A row expects an error if its text starts with "error: ", which is 7 characters long, hence the
// substr(7) below. A decoded text with that beginning could not be tested here.
TEST_P(Texts, DecodeOrFail) {
  const auto& c = GetParam();
  if (c.expected.rfind("error: ", 0) == 0) {
    try {
      json::from_text<std::string>(c.literal);
      ADD_FAILURE() << "read succeeded";
    } catch (const json::ReadError& e) {
      EXPECT_EQ(e.what(), c.expected.substr(7));
    }
    return;
  }
  EXPECT_EQ(json::from_text<std::string>(c.literal), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Read, Texts,
    ::testing::Values(
        TextCase{"Plain", R"("abc")", "abc"},
        TextCase{"Escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        TextCase{"UnicodeEscape", R"("caf\u00e9 \u20AC")", "caf\xC3\xA9 \xE2\x82\xAC"},
        TextCase{"SurrogatePair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        TextCase{"RawUtf8", "\"\xC3\xA9\"", "\xC3\xA9"},
        TextCase{"InvalidUtf8",
                 "\"a\xFF"
                 "b\xE2\x82\"",
                 "a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD"},
        TextCase{"LoneLeadingSurrogate", R"("\ud83dx")",
                 "error: lone leading surrogate in hex escape at line 1 column 7"},
        TextCase{"LoneTrailingSurrogate", R"("\ude00")",
                 "error: lone leading surrogate in hex escape at line 1 column 7"},
        TextCase{"BadEscape", R"("\q")", "error: invalid escape at line 1 column 3"},
        TextCase{"BadHex", R"("\u12g4")", "error: invalid escape at line 1 column 6"},
        TextCase{"ControlCharacter", "\"a\nb\"",
                 "error: control character (\\u0000-\\u001F) found while parsing a string at line "
                 "2 column 0"},
        TextCase{"Unterminated", R"("abc)", "error: EOF while parsing a string at line 1 column 4"},
        TextCase{"NotAString", "12",
                 "error: invalid type: integer `12`, expected a string at line 1 "
                 "column 2"}),
    [](const auto& info) { return info.param.name; });

// The later value replaces the earlier one but keeps its place, so b still comes first. Records
// differ: there a repeated known key is an error.
TEST(ReadTargets, PlainValueKeepsKeyOrderAndLastOfRepeatedKeys) {
  const auto value = json::from_text<ordered_json>(R"({"b":1,"a":[true,null,-2,0.5],"b":"x"})");
  EXPECT_EQ(value.dump(), R"({"b":"x","a":[true,null,-2,0.5]})");
}

// The column is that of the closing bracket, where the missing element shows, and not that of the
// comma. Columns start over after the newline.
TEST(ReadTargets, PlainValueSyntaxErrorHasPosition) {
  try {
    json::from_text<ordered_json>("[1,\n 2,]");
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_STREQ(e.what(), "trailing comma at line 2 column 4");
  }
}

// An empty object is a valid tag, so only the wrong type in the second element can fail, and no
// partial list is returned. The 5 is byte 11. For a map in place of the list the position is the
// byte before its brace, here column 0.
TEST(ReadTargets, ListOfRecordsFailsOnItsFirstBadElement) {
  EXPECT_EQ(json::from_text<std::vector<models::Tag>>(R"([{},{"name":"x"}])").size(), 2U);
  try {
    json::from_text<std::vector<models::Tag>>(R"([{},{"id":5}])");
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_STREQ(e.what(), "invalid type: integer `5`, expected a string at line 1 column 11");
  }
  try {
    json::from_text<std::vector<models::Tag>>("{}");
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    EXPECT_STREQ(e.what(), "invalid type: map, expected a sequence at line 1 column 0");
  }
}

// Whitespace around the value is accepted, but there is no conversion between types: 1 is not a
// boolean.
TEST(ReadTargets, ScalarsAndTexts) {
  EXPECT_EQ(json::from_text<std::int64_t>(" -42 "), -42);
  EXPECT_EQ(json::from_text<std::uint32_t>("7"), 7U);
  EXPECT_TRUE(json::from_text<bool>("true"));
  EXPECT_EQ(json::from_text<std::string>(R"("x")"), "x");
  EXPECT_THROW(json::from_text<bool>("1"), json::ReadError);
}

TEST(ReadFromValue, SameRulesWithoutPosition) {
  struct ValueCase {
    ordered_json input;
    std::string error;
  };
  // nlohmann turns a braced list of pairs that start with a string into an object. The empty
  // object and the empty array are spelled out because bare braces would give null.
  const ValueCase cases[] = {
      {ordered_json::object(), "missing field `idReadable`"},
      {{{"idReadable", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"idReadable", "A"}, {"customFields", nullptr}}, "invalid type: null, expected a sequence"},
      {{{"idReadable", "A"}, {"resolved", 2.5}},
       "invalid type: floating point `2.5`, expected i64"},
      {"text", "invalid type: string \"text\", expected struct Issue"},
      {ordered_json::array(), "invalid length 0, expected struct Issue with 7 elements"},
  };
  for (const auto& c : cases) {
    try {
      json::from_value<models::Issue>(c.input);
      ADD_FAILURE() << "read succeeded: " << c.input.dump();
    } catch (const json::ReadError& e) {
      EXPECT_EQ(e.what(), c.error);
      EXPECT_FALSE(e.has_position());
    }
  }
}

TEST(ReadFromValue, ValuesBuiltInCodeRead) {
  // Non-negative numbers built from signed integers still read as unsigned counts.
  ordered_json team = {{"usersCount", std::int64_t{3}}, {"ownUsers", nullptr}};
  EXPECT_EQ(json::from_value<models::ProjectTeam>(team).users_count, 3U);
  // This is stored as a signed integer just like the 3 above, so the sign of the number decides
  // and not the way it is stored.
  team["usersCount"] = -3;
  EXPECT_THROW(json::from_value<models::ProjectTeam>(team), json::ReadError);
}

}  // namespace
