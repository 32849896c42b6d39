// Links, link types, activities and the command preview, with their three operations.

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/links.hpp>

#include "json_cases.hpp"

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using tix_json_test::Case;

class LinkRecords : public ::testing::TestWithParam<Case> {};
TEST_P(LinkRecords, RoundTrip) {
  tix_json_test::check_case<models::IssueLink>(GetParam());
}

// An incoming `verb` is dropped, and in the array form it has no slot at all: the third element is
// already the link type. Null is accepted for `direction`, which is then left out, but refused for
// `id`, although both may be absent. Linked issues go through the full issue record, so
// {"idReadable":"P-2"} gains empty texts and an empty `customFields`, and an issue without
// `idReadable` fails the whole link at its closing brace, column 13.
INSTANTIATE_TEST_SUITE_P(
    Models, LinkRecords,
    ::testing::Values(
        Case{"VerbIsNeverRead", R"({"verb":"x","linkType":{"name":"Relates"}})",
             R"({"linkType":{"name":"Relates","directed":false},"issues":[]})"},
        Case{"Full",
             R"({"id":"l","direction":"INWARD","linkType":{"name":"Depend","localizedName":"D",
                 "sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                 "issues":[{"idReadable":"P-2"}]})",
             R"({"id":"l","direction":"INWARD","linkType":{"name":"Depend","localizedName":"D",
                 "sourceToTarget":"depends on","targetToSource":"is required for","directed":true},
                 "issues":[{"idReadable":"P-2","summary":"","description":"","customFields":[]}]})"},
        Case{"NullDirection", R"({"direction":null})",
             R"({"linkType":{"name":"","directed":false},"issues":[]})"},
        Case{"PositionalSkipsVerb", R"(["l","OUTWARD",{"name":"R"},[]])",
             R"({"id":"l","direction":"OUTWARD","linkType":{"name":"R","directed":false},
                 "issues":[]})"},
        Case{"NullId", R"({"id":null})",
             "error: invalid type: null, expected a string at line 1 column 10"},
        Case{"IssueWithoutId", R"({"issues":[{}]})",
             "error: missing field `idReadable` at line 1 column 13"}),
    tix_json_test::case_name);

class LinkTypeRecords : public ::testing::TestWithParam<Case> {};
TEST_P(LinkTypeRecords, RoundTrip) {
  tix_json_test::check_case<models::IssueLinkType>(GetParam());
}

// Both null name and null `directed` fall back to their defaults here, which is more lenient than
// the boolean flags of most other records. The quoted text "true" is still not taken as a boolean.
INSTANTIATE_TEST_SUITE_P(
    Models, LinkTypeRecords,
    ::testing::Values(Case{"NullNameAndDirected", R"({"name":null,"directed":null})",
                           R"({"name":"","directed":false})"},
                      Case{"TextDirected", R"({"directed":"true"})",
                           "error: invalid type: string \"true\", expected a boolean at line 1 "
                           "column 18"}),
    tix_json_test::case_name);

class ActivityRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ActivityRecords, RoundTrip) {
  tix_json_test::check_case<models::Activity>(GetParam());
}

// Only `id` is required. The array ["a"] therefore reads, with the other six fields defaulted,
// while [] fails because the first element is missing. `added` and `removed` hold whatever JSON
// was sent, an array in one place and a plain string in the other, and are written as null when
// absent. A present `field` without `customField` gets an explicit null for it, and a null
// `category` is refused even though an absent one is fine.
INSTANTIATE_TEST_SUITE_P(
    Models, ActivityRecords,
    ::testing::Values(
        Case{"OnlyId", R"(["a"])",
             R"({"id":"a","timestamp":0,"author":{"login":"","fullName":""},"category":{"id":""},
                 "field":null,"added":null,"removed":null})"},
        Case{"ValuesKeptAsSent",
             R"({"id":"a","timestamp":5,"field":{"name":"State","customField":{"name":"State"}},
                 "added":[{"name":"Done","id":"1"}],"removed":"Open","category":{"id":"c"}})",
             R"({"id":"a","timestamp":5,"author":{"login":"","fullName":""},"category":{"id":"c"},
                 "field":{"name":"State","customField":{"name":"State"}},
                 "added":[{"name":"Done","id":"1"}],"removed":"Open"})"},
        Case{"FieldWithoutCustomField", R"({"id":"a","field":{"name":"summary"}})",
             R"({"id":"a","timestamp":0,"author":{"login":"","fullName":""},"category":{"id":""},
                 "field":{"name":"summary","customField":null},"added":null,"removed":null})"},
        Case{"NoId", R"({"timestamp":1})", "error: missing field `id` at line 1 column 15"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct Activity with 7 elements at line 1 "
             "column 2"},
        Case{"NullCategory", R"({"id":"a","category":null})",
             "error: invalid type: null, expected struct ActivityCategory at line 1 column 25"}),
    tix_json_test::case_name);

class ParsedCommandRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ParsedCommandRecords, Read) {
  tix_json_test::check_case<models::ParsedCommand>(GetParam());
}

// Both flags default to false when absent, but an explicit null is an error and is not read as
// false.
INSTANTIATE_TEST_SUITE_P(
    Models, ParsedCommandRecords,
    ::testing::Values(Case{"OnlyDescription", R"({"description":"x"})",
                           R"({"description":"x","error":false,"delete":false})"},
                      Case{"NullError", R"({"error":null})",
                           "error: invalid type: null, expected a boolean at line 1 column 13"}),
    tix_json_test::case_name);

// The three optional inputs are copied onto a link before the call. An `expected` of nullopt means
// that no verb is found, which is different from an empty string.
struct VerbCase {
  std::string name;
  std::optional<std::string> direction;
  std::optional<std::string> source_to_target;
  std::optional<std::string> target_to_source;
  std::optional<std::string> expected;
};

class ResolveVerb : public ::testing::TestWithParam<VerbCase> {};

TEST_P(ResolveVerb, PicksTheSlotForTheDirection) {
  const auto& c = GetParam();
  models::IssueLink link;
  link.direction = c.direction;
  link.link_type.name = "Depend";
  // The name and the localized name are filled in on purpose: if resolve_verb fell back to either
  // of them, the InwardWithoutSlot case would get a text instead of nullopt.
  link.link_type.localized_name = "localized";
  link.link_type.source_to_target = c.source_to_target;
  link.link_type.target_to_source = c.target_to_source;
  EXPECT_EQ(link.resolve_verb(), c.expected);
}

// Only the exact text "INWARD" selects `target_to_source`. A missing direction, "BOTH" and the
// lower-case "inward" all give `source_to_target`. When the inward slot is empty the result is
// empty too, with no fallback to the outward text "out". The lambda supplies the test names, which
// GoogleTest requires to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Models, ResolveVerb,
    ::testing::Values(VerbCase{"NoDirection", std::nullopt, "out", "in", "out"},
                      VerbCase{"Outward", "OUTWARD", "out", "in", "out"},
                      VerbCase{"Both", "BOTH", "out", "in", "out"},
                      VerbCase{"LowerInward", "inward", "out", "in", "out"},
                      VerbCase{"Inward", "INWARD", "out", "in", "in"},
                      VerbCase{"InwardWithoutSlot", "INWARD", "out", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct MarkupCase {
  std::string name;
  std::string description;
  std::string text;
};

class DescriptionText : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(DescriptionText, DropsTags) {
  models::ParsedCommand command;
  command.description = GetParam().description;
  EXPECT_EQ(command.description_text(), GetParam().text);
}

// Text from "<" up to the next ">" is dropped, and a ">" is dropped even when no tag is open, so
// "a > b" keeps both spaces and becomes "a  b". An unclosed "<" swallows the rest of the text.
// Nothing is decoded or inserted: "&amp;" stays as it is, and <br/> adds no line break. In the
// literal, \xA9 must not be followed directly by a hex digit, because C++ would read that digit as
// part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Models, DescriptionText,
    ::testing::Values(MarkupCase{"Empty", "", ""}, MarkupCase{"LoneOpen", "<", ""},
                      MarkupCase{"LoneClose", ">", ""},
                      MarkupCase{"Wrapped", "Set <b>State</b> to Done", "Set State to Done"},
                      MarkupCase{"CloseBetweenSpaces", "a > b", "a  b"},
                      MarkupCase{"Unclosed", "keep <i>this and drop", "keep this and drop"},
                      MarkupCase{"UnclosedDropsRest", "keep <drop all", "keep "},
                      MarkupCase{"EntitiesAndUtf8Stay", "&amp; \xC3\xA9<br/>\n",
                                 "&amp; \xC3\xA9\n"}),
    [](const auto& info) { return info.param.name; });

// The error sits on the second command, so a check of the first one alone would fail this test. An
// absent `commands` reads as an empty list without errors, a null one throws, and a null `comment`
// becomes nullopt.
TEST(CommandAssist, HasErrorsWhenAnyCommandHasOne) {
  EXPECT_FALSE(json::from_text<models::CommandAssist>("{}").has_errors());
  const auto assist = json::from_text<models::CommandAssist>(
      R"({"commands":[{"description":"a"},{"description":"b","error":true}],"comment":null})");
  EXPECT_TRUE(assist.has_errors());
  EXPECT_EQ(assist.comment, std::nullopt);
  EXPECT_THROW(json::from_text<models::CommandAssist>(R"({"commands":null})"), json::ReadError);
}

// These keys are in snake case, `link_type`, unlike the `linkType` of the link record it
// summarises. The braces fill the members in declaration order: link type, direction, verb,
// targets.
TEST(IssueLinkSummary, WritesSnakeCaseKeysAndOmitsNoVerb) {
  models::IssueLinkSummary summary{"Depend", "OUTWARD", std::nullopt, {"P-1", "P-2"}};
  EXPECT_EQ(json::to_value(summary).dump(),
            R"({"link_type":"Depend","direction":"OUTWARD","targets":["P-1","P-2"]})");
  // Once set, the verb appears between `direction` and `targets`, not at the end; comparing the
  // dumped text pins that order.
  summary.verb = "depends on";
  EXPECT_EQ(
      json::to_value(summary).dump(),
      R"({"link_type":"Depend","direction":"OUTWARD","verb":"depends on","targets":["P-1","P-2"]})");
}

// Reading drops any `verb`, so the only way to get one into the output is to assign it after the
// read, as done here.
TEST(IssueLink, VerbSetByTheInspectionIsWritten) {
  auto link = json::from_value<models::IssueLink>(
      nlohmann::ordered_json::parse(R"({"linkType":{"name":"R","sourceToTarget":"relates to"}})"));
  link.direction = "OUTWARD";
  // resolve_verb returns its result and the caller stores it. It looks at the direction, so that
  // has to be set first; with "INWARD" this link would get nothing, as it has no `targetToSource`.
  link.verb = link.resolve_verb();
  EXPECT_EQ(
      json::to_value(link).dump(),
      R"({"direction":"OUTWARD","linkType":{"name":"R","sourceToTarget":"relates to","directed":false},"verb":"relates to","issues":[]})");
}

}  // namespace
