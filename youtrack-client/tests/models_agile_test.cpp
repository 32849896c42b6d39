// Agile boards, their `$type`-tagged settings and the column, sprint and card settings.

#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/models/agile.hpp>

#include "json_cases.hpp"

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using tix_json_test::Case;

// A board holding one setting: the input and output wrap `setting`.
std::string board_with(const std::string& key, const std::string& setting) {
  // The columns in the expected errors depend on this exact prefix. The key starts at column 23,
  // so a colorCoding setting starts at 23 + 11 + 2 = 36 and a swimlaneSettings one at 23 + 16 + 2
  // = 41. That is why an empty colorCoding object, closed at column 37, fails there. Changing the
  // id, the name or the spacing shifts those numbers.
  return R"({"id":"1","name":"B",")" + key + R"(":)" + setting + "}";
}

// TEST_P and the instantiation below find their table through the fixture's name, so each record
// type in this suite gets its own class although the classes have no body.
class BoardRecords : public ::testing::TestWithParam<Case> {};
TEST_P(BoardRecords, RoundTrip) {
  tix_json_test::check_case<models::AgileBoard>(GetParam());
}

// Syntax problems around the tag are reported where they occur: a second $type key ends at column
// 75. Errors inside a chosen variant appear only at the board's closing brace, so the null list in
// VariantNullList, which ends at column 91, is reported at 93. For positional settings the length
// leaves out the tag: four slots with FieldBasedColorCoding count as 3. An unmatched tag, even one
// that differs only in case, skips checking of named fields, so the wrongly typed enabled passes
// and just the Unknown tag is written. Inputs that expect an error stay on one line, since the
// message includes line and column.
INSTANTIATE_TEST_SUITE_P(
    Models, BoardRecords,
    ::testing::Values(
        Case{"Minimal", R"({"name":"B","id":"1","projects":[],"owner":null,"colorCoding":null})",
             R"({"id":"1","name":"B"})"},
        Case{"NoName", R"({"id":"1"})", "error: missing field `name` at line 1 column 10"},
        Case{"NullName", R"({"id":"1","name":null})",
             "error: invalid type: null, expected a string at line 1 column 21"},
        Case{"PositionalOne", R"(["1"])",
             "error: invalid length 1, expected struct AgileBoard with 20 elements at line 1 "
             "column 5"},
        Case{"OptionalBoolsKeepFalse",
             R"({"id":"1","name":"B","orphansAtTheTop":false,"hideOrphansSwimlane":null,
                 "visibleForProjectBased":true})",
             R"({"id":"1","name":"B","orphansAtTheTop":false,"visibleForProjectBased":true})"},
        Case{
            "TagLast",
            board_with(
                "swimlaneSettings",
                R"({"enabled":true,"values":[{"name":"A"}],"$type":"IssueBasedSwimlaneSettings"})"),
            board_with("swimlaneSettings",
                       R"({"$type":"IssueBasedSwimlaneSettings","id":"","enabled":true,
                            "values":[{"id":"","name":"A","presentation":""}]})")},
        Case{
            "TagFirst",
            board_with("swimlaneSettings",
                       R"({"$type":"AttributeBasedSwimlaneSettings","field":{"name":"Priority"}})"),
            board_with("swimlaneSettings",
                       R"({"$type":"AttributeBasedSwimlaneSettings","id":"","enabled":false,
                            "field":{"id":"","name":"Priority"},"values":[]})")},
        Case{"UnknownTagDropsEverything",
             board_with("swimlaneSettings",
                        R"({"enabled":"not a bool","$type":"issueBasedSwimlaneSettings"})"),
             board_with("swimlaneSettings", R"({"$type":"Unknown"})")},
        Case{"ProjectBasedOnlyTag",
             board_with("colorCoding", R"({"$type":"ProjectBasedColorCoding"})"),
             board_with("colorCoding",
                        R"({"$type":"ProjectBasedColorCoding","id":"","projectColors":[]})")},
        Case{
            "FieldBased",
            board_with(
                "colorCoding",
                R"({"prototype":{"id":"f","name":"Priority"},"$type":"FieldBasedColorCoding","id":"c"})"),
            board_with(
                "colorCoding",
                R"({"$type":"FieldBasedColorCoding","id":"c","prototype":{"id":"f","name":"Priority"}})")},
        Case{"PositionalTag", board_with("colorCoding", R"(["FieldBasedColorCoding","c"])"),
             board_with("colorCoding", R"({"$type":"FieldBasedColorCoding","id":"c"})")},
        Case{"PositionalUnknownTagOnly", board_with("colorCoding", R"(["Other"])"),
             board_with("colorCoding", R"({"$type":"Unknown"})")},
        Case{"EmptySettingObject", board_with("colorCoding", "{}"),
             "error: missing field `$type` at line 1 column 37"},
        Case{"EmptySettingArray", board_with("colorCoding", "[]"),
             "error: missing field `$type` at line 1 column 37"},
        Case{"SettingText", board_with("colorCoding", R"("x")"),
             "error: invalid type: string \"x\", expected internally tagged enum ColorCoding at "
             "line 1 column 38"},
        Case{"TagNotText", board_with("colorCoding", R"({"$type":5})"),
             "error: invalid type: integer `5`, expected variant identifier at line 1 column 45"},
        Case{"TagTwice",
             board_with("colorCoding",
                        R"({"$type":"FieldBasedColorCoding","$type":"FieldBasedColorCoding"})"),
             "error: duplicate field `$type` at line 1 column 75", "-"},
        Case{"VariantFieldTwice",
             board_with("colorCoding", R"({"$type":"FieldBasedColorCoding","id":"a","id":"b"})"),
             "error: duplicate field `id` at line 1 column 87", "-"},
        // Failures inside a variant are placed after the enclosing board.
        Case{"VariantNullList",
             board_with("swimlaneSettings",
                        R"({"$type":"IssueBasedSwimlaneSettings","values":null})"),
             "error: invalid type: null, expected a sequence at line 1 column 93"},
        Case{"VariantTooLong", board_with("colorCoding", R"(["FieldBasedColorCoding","c",null,1])"),
             "error: invalid length 3, expected 2 elements in sequence at line 1 column 72"},
        Case{"UnknownWithSlots", board_with("colorCoding", R"(["Other",1,2])"),
             "error: invalid length 2, expected 0 elements in sequence at line 1 column 49"},
        Case{"ProjectColorWithoutShortName",
             board_with(
                 "colorCoding",
                 R"({"$type":"ProjectBasedColorCoding","projectColors":[{"project":{"id":"p"}}]})"),
             "error: missing field `shortName` at line 1 column 112"},
        Case{
            "Status", R"({"id":"1","name":"B","status":{}})",
            R"({"id":"1","name":"B","status":{"id":"","valid":false,"hasJobs":false,"errors":[],"warnings":[]}})"},
        Case{"StatusNullValid", R"({"id":"1","name":"B","status":{"valid":null}})",
             "error: invalid type: null, expected a boolean at line 1 column 43"}),
    tix_json_test::case_name);

// One bad element fails the whole read; the valid first board is not returned on its own. Column
// 35 is the closing brace of the second board, where the lack of an id becomes certain.
TEST(BoardList, SecondBoardWithoutIdFailsTheList) {
  try {
    json::from_text<std::vector<models::AgileBoard>>(R"([{"id":"1","name":"A"},{"name":"B"}])");
    // Without this the test would pass silently if the read stopped throwing.
    ADD_FAILURE() << "read succeeded";
  } catch (const json::ReadError& e) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(e.what(), "missing field `id` at line 1 column 35");
  }
}

// The id comes before the tag in this input, so the variant's fields must be picked up even when
// they precede the tag that selects it.
TEST(TaggedSettings, SelectTheVariantByExactTag) {
  const auto board = json::from_text<models::AgileBoard>(board_with(
      "swimlaneSettings",
      R"({"id":"s","$type":"IssueBasedSwimlaneSettings","defaultCardType":{"name":"Bug"}})"));
  // std::get throws std::bad_variant_access when another variant was selected, which fails the
  // test. The reference points into board, so board has to stay alive while lanes is used.
  const auto& lanes = std::get<models::IssueBasedSwimlanes>(*board.swimlane_settings);
  EXPECT_EQ(lanes.id, "s");
  EXPECT_EQ(lanes.default_card_type->name, "Bug");
  // The tag differs from a known one only in its lower-case first letter, which is enough to
  // select Unknown, and the extra key x causes no error.
  const auto unknown = json::from_value<models::ColorCoding>(
      nlohmann::ordered_json::parse(R"({"x":[1],"$type":"fieldBasedColorCoding"})"));
  EXPECT_TRUE(std::holds_alternative<models::Unknown>(unknown));
}

// Reading from an already parsed value has no text position, so the messages equal those of the
// text reads without the "at line ... column ..." ending.
TEST(TaggedSettings, ValueReadsUseTheSameMessages) {
  using nlohmann::ordered_json;
  // As in the text reads, the tag's slot is not counted: one extra slot after Other gives length
  // 1, and three after FieldBasedColorCoding give length 3.
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "missing field `$type`"},
      {"[]", "missing field `$type`"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum ColorCoding"},
      {R"({"$type":null})", "invalid type: null, expected variant identifier"},
      {R"(["FieldBasedColorCoding","c",null,1])",
       "invalid length 3, expected 2 elements in sequence"},
      {R"(["Other",1])", "invalid length 1, expected 0 elements in sequence"},
  };
  // The input is streamed into both failure messages, because the rows share one test and would
  // otherwise be hard to tell apart.
  for (const auto& [input, message] : cases) {
    try {
      json::from_value<models::ColorCoding>(ordered_json::parse(input));
      ADD_FAILURE() << "read succeeded: " << input;
    } catch (const json::ReadError& e) {
      EXPECT_STREQ(e.what(), message) << input;
    }
  }
}

class ColumnRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ColumnRecords, RoundTrip) {
  tix_json_test::check_case<models::AgileColumn>(GetParam());
}

// Null is not handled alike across the fields. For presentation it becomes empty text and for
// wipLimit it means absent, but ordinal and fieldValues reject it, although leaving them out gives
// 0 and an empty list. An absent wipLimit is left out of the output, whereas a present one writes
// its unset min as null.
INSTANTIATE_TEST_SUITE_P(
    Models, ColumnRecords,
    ::testing::Values(
        Case{"Empty", "{}",
             R"({"id":"","presentation":"","ordinal":0,"isResolved":false,"fieldValues":[]})"},
        Case{"NullWipLimit", R"({"wipLimit":null,"presentation":null})",
             R"({"id":"","presentation":"","ordinal":0,"isResolved":false,"fieldValues":[]})"},
        Case{"OnlyMax", R"({"wipLimit":{"max":5}})",
             R"({"id":"","presentation":"","ordinal":0,"isResolved":false,
                 "wipLimit":{"id":"","min":null,"max":5},"fieldValues":[]})"},
        Case{"NullOrdinal", R"({"ordinal":null})",
             "error: invalid type: null, expected i64 at line 1 column 15"},
        Case{"NullFieldValues", R"({"fieldValues":null})",
             "error: invalid type: null, expected a sequence at line 1 column 19"},
        Case{"NullFieldValue", R"({"fieldValues":[null]})",
             "error: invalid type: null, expected struct AgileColumnFieldValue at line 1 column "
             "20"}),
    tix_json_test::case_name);

class ColumnSettingsRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ColumnSettingsRecords, RoundTrip) {
  tix_json_test::check_case<models::AgileColumnSettings>(GetParam());
}

// Slots follow the written order: id, field, columns. Trailing slots may be missing, so a lone id
// is enough. A null still counts as the field having been seen, so FieldNullThenObject fails at
// column 21, where the second key ends. With too many slots, the text read stops at the fourth
// value, column 14; the other message in that row gives the length instead and has no position.
INSTANTIATE_TEST_SUITE_P(
    Models, ColumnSettingsRecords,
    ::testing::Values(
        Case{"PositionalWithNulls", R"(["c1",null,[]])", R"({"id":"c1","columns":[]})"},
        Case{"PositionalOnlyId", R"(["c1"])", R"({"id":"c1","columns":[]})"},
        Case{"KeyOrder", R"({"columns":[],"field":{"name":"State","id":"f"},"id":"c"})",
             R"({"id":"c","field":{"id":"f","name":"State"},"columns":[]})"},
        Case{"FieldNullThenObject", R"({"field":null,"field":{}})",
             "error: duplicate field `field` at line 1 column 21", "-"},
        Case{"NullColumns", R"({"columns":null})",
             "error: invalid type: null, expected a sequence at line 1 column 15"},
        Case{"TooManySlots", R"(["c",null,[],1])", "error: trailing characters at line 1 column 14",
             "invalid length 4, expected fewer elements in array"}),
    tix_json_test::case_name);

class SprintsSettingsRecords : public ::testing::TestWithParam<Case> {};
TEST_P(SprintsSettingsRecords, RoundTrip) {
  tix_json_test::check_case<models::SprintsSettings>(GetParam());
}

// Empty text and null are kept apart for explicitQuery: an empty query is written back, a null one
// disappears. The four flags are written even when false. Inside defaultSprint the unset start and
// finish are written as null instead of being left out.
INSTANTIATE_TEST_SUITE_P(
    Models, SprintsSettingsRecords,
    ::testing::Values(
        Case{"OnlyDisable", R"({"disableSprints":true})",
             R"({"id":"","disableSprints":true,"isExplicit":false,"cardOnSeveralSprints":false,
                 "hideSubtasksOfCards":false})"},
        Case{"EmptyQueryStays", R"({"explicitQuery":"","defaultSprint":{"id":"s","name":"S"}})",
             R"({"id":"","disableSprints":false,"isExplicit":false,"explicitQuery":"",
                 "cardOnSeveralSprints":false,"hideSubtasksOfCards":false,
                 "defaultSprint":{"id":"s","name":"S","isCurrent":false,"start":null,"finish":null,
                                  "archived":false}})"},
        Case{"NullQuery", R"({"explicitQuery":null,"sprintSyncField":null})",
             R"({"id":"","disableSprints":false,"isExplicit":false,"cardOnSeveralSprints":false,
                 "hideSubtasksOfCards":false})"}),
    tix_json_test::case_name);

class CardRecords : public ::testing::TestWithParam<Case> {};
TEST_P(CardRecords, RoundTrip) {
  tix_json_test::check_case<models::AgileCardSettings>(GetParam());
}

// The first element lists its keys in another order than the output, which shows that the writer
// uses its own fixed order. A null field is dropped from the second element, while a field holding
// just an id gains an empty name.
INSTANTIATE_TEST_SUITE_P(
    Models, CardRecords,
    ::testing::Values(Case{
        "Fields", R"({"fields":[{"presentation":"P","id":"x","field":{"id":"f"}},{"field":null}]})",
        R"({"id":"","fields":[{"id":"x","field":{"id":"f","name":""},"presentation":"P"},
                                    {"id":"","presentation":""}]})"}),
    tix_json_test::case_name);

class ProjectColorRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ProjectColorRecords, RoundTrip) {
  tix_json_test::check_case<models::ProjectColor>(GetParam());
}

// An unset color is left out, but the project's unset leader is written as null and its
// description as empty text. The $type inside color is accepted and not written back, and a null
// foreground becomes empty text.
INSTANTIATE_TEST_SUITE_P(
    Models, ProjectColorRecords,
    ::testing::Values(
        Case{"OnlyProject", R"({"project":{"id":"p","shortName":"P","name":"Pro"}})",
             R"({"id":"","project":{"id":"p","shortName":"P","name":"Pro","description":"",
                                    "archived":false,"leader":null}})"},
        Case{"Color", R"({"color":{"background":"#fff","foreground":null,"$type":"FieldStyle"}})",
             R"({"id":"","color":{"id":"","background":"#fff","foreground":""}})"}),
    tix_json_test::case_name);

}  // namespace
