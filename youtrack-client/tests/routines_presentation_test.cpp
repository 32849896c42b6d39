/*
 * Checks how authors, JSON field values and assignees become display text. Rows hold JSON as text,
 * which a small helper parses before the call. The tests build on one another: plain values first,
 * then the extraction of full names, then the presentation that tries those names before the plain
 * form, and finally the lookup of a field by a list of preferred names.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <youtrack_client/output.hpp>

namespace {

namespace models = youtrack_client::models;
using nlohmann::ordered_json;
using youtrack_client::output::author_name;
using youtrack_client::output::custom_field_presentation;
using youtrack_client::output::custom_field_value_presentation;
using youtrack_client::output::extract_assignee_names;
using youtrack_client::output::presentation;

// Ordered JSON keeps object keys in input order, which the expected strings rely on: "z" must
// still come before "a" when an object is written out. Malformed text throws, so a mistyped row
// fails its test.
ordered_json parse(std::string_view text) {
  return ordered_json::parse(text);
}

struct AuthorCase {
  std::string login;
  std::string full_name;
  std::string expected;
};

class AuthorName : public testing::TestWithParam<AuthorCase> {};

TEST_P(AuthorName, PrefersFullName) {
  models::Author author;
  author.login = GetParam().login;
  author.full_name = GetParam().full_name;
  EXPECT_EQ(author_name(author), GetParam().expected);
}

// An empty full name counts as missing and falls back to the login; with both empty the result is
// "unknown".
INSTANTIATE_TEST_SUITE_P(Table, AuthorName,
                         testing::Values(AuthorCase{"jdoe", "Jane Doe", "Jane Doe"},
                                         AuthorCase{"jdoe", "", "jdoe"},
                                         AuthorCase{"", "Jane Doe", "Jane Doe"},
                                         AuthorCase{"", "", "unknown"}));

struct JsonCase {
  std::string json;
  std::string expected;
};

class Presentation : public testing::TestWithParam<JsonCase> {};

TEST_P(Presentation, ShowsValue) {
  EXPECT_EQ(presentation(parse(GetParam().json)), GetParam().expected);
}

// For an object, a non-empty "presentation" string wins, then a "name" string, even an empty one.
// Values of another type under these keys are skipped, so {"name":3} is written out as compact
// JSON, as are arrays and the empty object. Null gives empty text. In the last row the escaped é
// comes out as raw UTF-8, while the newline stays escaped.
INSTANTIATE_TEST_SUITE_P(
    Table, Presentation,
    testing::Values(JsonCase{"null", ""}, JsonCase{R"("In Progress")", "In Progress"},
                    JsonCase{R"("")", ""}, JsonCase{"5", "5"}, JsonCase{"-2", "-2"},
                    JsonCase{"true", "true"}, JsonCase{"false", "false"},
                    JsonCase{R"({"name":"Major","presentation":"1d 2h"})", "1d 2h"},
                    JsonCase{R"({"presentation":"","name":"Major"})", "Major"},
                    JsonCase{R"({"presentation":"","name":""})", ""},
                    JsonCase{R"({"presentation":7,"name":"Major"})", "Major"},
                    JsonCase{R"({"name":3})", R"({"name":3})"},
                    JsonCase{R"({ "z" : 1, "a" : [ true, null ] })", R"({"z":1,"a":[true,null]})"},
                    JsonCase{R"({})", R"({})"},
                    JsonCase{R"([ "a", {"name":"b"} ])", R"(["a",{"name":"b"}])"},
                    JsonCase{R"({"x":"\u00e9\n"})", "{\"x\":\"\xC3\xA9\\n\"}"}));

struct NamesCase {
  std::string json;
  std::vector<std::string> expected;
};

class ExtractAssigneeNames : public testing::TestWithParam<NamesCase> {};

TEST_P(ExtractAssigneeNames, TakesNonEmptyFullNames) {
  EXPECT_EQ(extract_assignee_names(parse(GetParam().json)), GetParam().expected);
}

// The login is no substitute for a missing full name. In the long array, strings, objects without
// a usable name and the nested array are skipped, so "N" is not found, and the rest keeps its
// order: B, then A, unsorted.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractAssigneeNames,
    testing::Values(
        NamesCase{"null", {}}, NamesCase{R"("Ann")", {}}, NamesCase{"[]", {}},
        NamesCase{R"({"fullName":"Ann Lee","login":"ann"})", {"Ann Lee"}},
        NamesCase{R"({"fullName":"","login":"ann"})", {}}, NamesCase{R"({"fullName":5})", {}},
        NamesCase{
            R"([{"fullName":"B"},"x",{"login":"c"},{"fullName":""},{"fullName":"A"},[{"fullName":"N"}]])",
            {"B", "A"}}));

class CustomFieldValuePresentation : public testing::TestWithParam<JsonCase> {};

TEST_P(CustomFieldValuePresentation, NamesThenPresentation) {
  models::CustomField field;
  field.name = "Any";
  field.value = parse(GetParam().json);
  EXPECT_EQ(custom_field_value_presentation(field), GetParam().expected);
}

// Full names are joined with a comma and a space, and win even over "name" in the same object.
// When none is found, the value takes its plain presentation, so an array of logins comes out as
// JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomFieldValuePresentation,
    testing::Values(
        JsonCase{R"([{"fullName":"Ann Lee"},{"fullName":"Bob Ray"}])", "Ann Lee, Bob Ray"},
        JsonCase{R"([{"login":"ann"},{"login":"bob"}])", R"([{"login":"ann"},{"login":"bob"}])"},
        JsonCase{R"({"name":"Open","fullName":"Odd Value"})", "Odd Value"},
        JsonCase{R"({"name":"Open","fullName":""})", "Open"}, JsonCase{"null", ""},
        JsonCase{"42", "42"}));

models::CustomField field(std::string name, std::string_view json) {
  models::CustomField f;
  f.name = std::move(name);
  f.value = parse(json);
  return f;
}

TEST(CustomFieldPresentation, NameOrderDecides) {
  // Assignee stands last and twice, so the checks can tell the order of the wanted names from the
  // order of the fields.
  const std::vector<models::CustomField> fields{
      field("Owner", R"({"fullName":"Olga"})"), field("State", R"({"name":"Open"})"),
      field("Assignee", R"({"fullName":"Ann"})"), field("Assignee", R"({"fullName":"Second"})")};
  // Owner comes earlier in the fields, yet Assignee is wanted first and gives "Ann"; of the two
  // Assignee fields the first counts.
  EXPECT_EQ(custom_field_presentation(fields, {"Assignee", "Owner"}), "Ann");
  EXPECT_EQ(custom_field_presentation(fields, {"Owner", "Assignee"}), "Olga");
  EXPECT_EQ(custom_field_presentation(fields, {"Missing", "State"}), "Open");
  // Field names are matched with case, and no match gives empty text.
  EXPECT_EQ(custom_field_presentation(fields, {"state", "assignee"}), "");
  EXPECT_EQ(custom_field_presentation(fields, {}), "");
  EXPECT_EQ(custom_field_presentation({}, {"State"}), "");

  // The same call must also take a vector of owned strings. Priority is absent, so the search goes
  // on to State.
  const std::vector<std::string> owned_names{"Priority", "State"};
  EXPECT_EQ(custom_field_presentation(fields, owned_names), "Open");
}

}  // namespace
