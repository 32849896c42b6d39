// tix issue set-state, set-estimation, get-field, set-field and clear-field in-process against
// the fake YouTrack: the writes with their first-guess `$type` and the retry after an HTTP 400,
// dry runs, quiet mode, the JSON status objects and the refusals that send nothing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tix/commands/issue.hpp>

#include "cmd_issue_support.hpp"

namespace tix_cmd_test {
namespace {

// Query of the writes for set-state, set-field and clear-field. It asks for the name of each
// value, which is enough for states and enum values. The cases compare the whole request line, so
// a changed field list or order here fails them even if the command still works.
const std::string k_name_path =
    "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(name))";
// Query of the estimation write. It differs from k_name_path in asking for the value's
// presentation, because a period is described by text such as 90m and not by a name.
const std::string k_period_path =
    "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(presentation))";
// Query of get-field. It requests the alternatives that the different kinds of value are printed
// from: name for enum values, fullName for users, presentation for periods. $type is in the list
// because the JSON output reports it as the type.
const std::string k_fields_read =
    "/api/issues/PROJ-1?fields=customFields(name,value($type,name,presentation,fullName,login,"
    "minutes,text))";
// First page of the project's field definitions, read for the retry. The canned answer holds two
// fields, fewer than the 100 asked for, so no request with $skip=100 is expected after it.
const std::string k_project_fields_page =
    "/api/admin/projects/0-1/customFields?fields=$type,field(name)&$top=100&$skip=0";

// Request body of a state write, spelled out as text in the key order the command is expected to
// use. The arguments are pasted in without JSON escaping, so a state with a quote or a backslash
// would need escaping by the caller.
std::string state_body(const std::string& type, const std::string& state) {
  return R"({"customFields":[{"name":"State","$type":")" + type + R"(","value":{"name":")" + state +
         R"("}}]})";
}

// Request body of a write to a field other than State. Unlike in state_body, the value is pasted
// in as finished JSON: set-field cases pass an object such as {"name":"Major"}, and clear-field
// cases pass the bare word null.
std::string enum_body(const std::string& field, const std::string& type, const std::string& value) {
  return R"({"customFields":[{"name":")" + field + R"(","$type":")" + type + R"(","value":)" +
         value + "}]}";
}

// The project lookup of the `$type` retry: PROJ is project 0-1, whose field `field` is of the
// project-level type `type`.
std::vector<Route> type_lookup(const std::string& field, const std::string& type) {
  // The field named Other comes first on purpose: a lookup that took the first entry, or ignored
  // the name, would retry with a type derived from SimpleProjectCustomField and fail the case. The
  // project-level type differs from the type in a write by one word, so
  // StateMachineProjectCustomField has to become StateMachineIssueCustomField in the second POST.
  return {
      {"GET",
       "/api/admin/projects",
       {Answer::json(200, R"([{"id":"0-1","shortName":"PROJ","name":"Project"}])")}},
      {"GET",
       "/api/admin/projects/0-1/customFields",
       {Answer::json(200, R"([{"$type":"SimpleProjectCustomField","field":{"name":"Other"}},)"
                          R"({"$type":")" +
                              type + R"(","field":{"name":")" + field + R"("}}])")}},
  };
}

// The two reads that type_lookup answers, in the order they must occur: the project list first,
// because it supplies the id 0-1 that the second path is built from. In the retry cases they stand
// between the refused write and the second one.
std::vector<std::string> type_lookup_sent() {
  return {"GET " + k_projects_page, "GET " + k_project_fields_page};
}

// Joins routes or expected requests so that a retry case reads as first write, lookup, second
// write. A bare braced list cannot be an operand of +, which is why the cases write
// std::vector<std::string>{...} around even a single request.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  // The left operand was taken by value, so appending to it leaves the caller's vector alone.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One POST route with several answers, used up in order: with a 400 followed by a 200 the first
// write is refused and the retry succeeds. A case that must not retry lists a single answer.
std::vector<Route> write_answers(const std::string& path, std::vector<Answer> answers) {
  return {{"POST", path, std::move(answers)}};
}

// ---- set-state

class SetState : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// Each RunCase gives, in order, its name, the arguments, the scripted routes, the requests
// expected, the exit status, the standard output and, for failures, the error text. A case with
// neither routes nor requests says that the command must finish without contacting the server.
TEST_P(SetState, Runs) {
  check(GetParam());
}

// Separate words become one state, so In and Progress are sent as "In Progress", while a leading
// space inside an argument is kept both in the body and in the message. Blankness is therefore a
// check and not a trim. The global flags work before or after the subcommand, and --json still
// prints under --quiet. After a 400 the type is looked up and the write repeated if the type
// differs from the guess. If it is the same, the first error is reported. A 403 leads to no lookup
// at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetState,
    ::testing::Values(
        RunCase{"words_joined",
                {"issue", "set-state", "PROJ-1", "In", "Progress"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " + state_body("StateIssueCustomField", "In Progress")},
                0,
                "State updated for PROJ-1 -> In Progress.\n"},
        RunCase{"leading_space_kept",
                {"issue", "set-state", "PROJ-1", " Done"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " + state_body("StateIssueCustomField", " Done")},
                0,
                "State updated for PROJ-1 ->  Done.\n"},
        RunCase{"json_under_quiet",
                {"issue", "set-state", "PROJ-1", "Done", "--json", "--quiet"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " + state_body("StateIssueCustomField", "Done")},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"set-state\",\n  \"state\": "
                "\"Done\",\n  \"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"quiet_prints_nothing",
                {"--quiet", "issue", "set-state", "PROJ-1", "Done"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " + state_body("StateIssueCustomField", "Done")},
                0,
                ""},
        RunCase{"dry_run_sends_nothing",
                {"issue", "set-state", "PROJ-1", "Done", "--dry-run"},
                {},
                {},
                0,
                "DRY-RUN: would set state of PROJ-1 to Done.\n"},
        RunCase{"dry_run_json",
                {"--dry-run", "issue", "set-state", "PROJ-1", "Done", "--json"},
                {},
                {},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"set-state\",\n  \"state\": "
                "\"Done\",\n  \"dry_run\": true,\n  \"ok\": true\n}\n"},
        RunCase{"blank_state_refused",
                {"issue", "set-state", "PROJ-1", "   "},
                {},
                {},
                1,
                "",
                "Error: state value is required\n"},
        RunCase{"id_percent_encoded_in_path_only",
                {"issue", "set-state", "PROJ 1/x", "Done"},
                {{"POST", "/api/issues/PROJ%201%2Fx", {Answer::json(200, "{}")}}},
                {"POST /api/issues/PROJ%201%2Fx?fields=idReadable,customFields(name,value(name)) " +
                 state_body("StateIssueCustomField", "Done")},
                0,
                "State updated for PROJ 1/x -> Done.\n"},
        RunCase{
            "retry_with_the_project_type",
            {"issue", "set-state", "PROJ-1", "Done"},
            write_answers(k_name_path, {Answer::text(400, "wrong type"), Answer::json(200, "{}")}) +
                type_lookup("State", "StateMachineProjectCustomField"),
            std::vector<std::string>{"POST " + k_name_path + " " +
                                     state_body("StateIssueCustomField", "Done")} +
                type_lookup_sent() +
                std::vector<std::string>{"POST " + k_name_path + " " +
                                         state_body("StateMachineIssueCustomField", "Done")},
            0,
            "State updated for PROJ-1 -> Done.\n"},
        RunCase{"no_retry_when_the_type_is_the_same",
                {"issue", "set-state", "PROJ-1", "Done"},
                write_answers(k_name_path, {Answer::text(400, "wrong value")}) +
                    type_lookup("State", "StateProjectCustomField"),
                std::vector<std::string>{"POST " + k_name_path + " " +
                                         state_body("StateIssueCustomField", "Done")} +
                    type_lookup_sent(),
                1,
                "",
                error_text("update state", "HTTP 400 from {base}" + k_name_path + ": wrong value")},
        RunCase{"other_errors_are_not_retried",
                {"issue", "set-state", "PROJ-1", "Done"},
                write_answers(k_name_path, {Answer::text(403, "denied")}),
                {"POST " + k_name_path + " " + state_body("StateIssueCustomField", "Done")},
                1,
                "",
                error_text("update state", "HTTP 403 from {base}" + k_name_path + ": denied")}),
    case_name);

// ---- set-estimation

const std::string k_estimation_90 =
    R"({"customFields":[{"name":"Estimation","$type":"PeriodIssueCustomField",)"
    R"("value":{"presentation":"90m","$type":"PeriodValue"}}]})";

// Shares the fixture and the case layout with SetState, but has its own suite so that its cases
// are named and filtered separately.
class SetEstimation : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SetEstimation, Runs) {
  check(GetParam());
}

// The minutes are sent as a presentation, 90 becoming 90m, whereas the JSON output keeps 90 as a
// number. The dry run uses 4294967295, the largest unsigned 32-bit value, and must print it
// unchanged; a signed 32-bit type could not hold it. Zero is refused before any request. The write
// answered with 500 is the sole request of its case, so neither a lookup nor a second write may
// follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetEstimation,
    ::testing::Values(
        RunCase{"minutes_as_period",
                {"issue", "set-estimation", "PROJ-1", "90"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_period_path + " " + k_estimation_90},
                0,
                "Estimation updated for PROJ-1 -> 90 minutes.\n"},
        RunCase{"json_minutes_is_a_number",
                {"issue", "set-estimation", "PROJ-1", "90", "--json"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_period_path + " " + k_estimation_90},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"set-estimation\",\n  \"minutes\": "
                "90,\n  \"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"dry_run",
                {"--dry-run", "issue", "set-estimation", "PROJ-1", "4294967295"},
                {},
                {},
                0,
                "DRY-RUN: would set estimation of PROJ-1 to 4294967295 minutes.\n"},
        RunCase{"zero_refused",
                {"issue", "set-estimation", "PROJ-1", "0"},
                {},
                {},
                1,
                "",
                "Error: minutes must be a positive integer\n"},
        RunCase{
            "write_refused",
            {"issue", "set-estimation", "PROJ-1", "90"},
            write_answers(k_period_path, {Answer::text(500, "boom")}),
            {"POST " + k_period_path + " " + k_estimation_90},
            1,
            "",
            error_text("update estimation", "HTTP 500 from {base}" + k_period_path + ": boom")}),
    case_name);

// ---- set-field

class SetField : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// The cases below fix what set-field does with a field whose kind it does not know beforehand: it
// writes as if the field were a single enum and consults the project after a 400.
TEST_P(SetField, Runs) {
  check(GetParam());
}

// In the Reviewer case the first POST says SingleEnumIssueCustomField, the lookup finds
// UserProjectCustomField, and the second POST says UserIssueCustomField; the value stays
// {"name":"jdoe"} in both, so the type alone changes. When the value and the field name are both
// blank, the message is about the value, which fixes the order of the two checks. A tab counts as
// blank too. The 404 case expects one request, as that status does not start a lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetField,
    ::testing::Values(
        RunCase{"value_words_joined",
                {"issue", "set-field", "PROJ-1", "Priority", "Needs", "Review"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " +
                 enum_body("Priority", "SingleEnumIssueCustomField", R"({"name":"Needs Review"})")},
                0,
                "Priority updated for PROJ-1 -> Needs Review.\n"},
        RunCase{"json",
                {"issue", "set-field", "PROJ-1", "AI Agent", "on", "--json"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " +
                 enum_body("AI Agent", "SingleEnumIssueCustomField", R"({"name":"on"})")},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"set-field\",\n  \"field\": \"AI "
                "Agent\",\n  \"value\": \"on\",\n  \"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{
            "user_field_retried_with_its_type",
            {"issue", "set-field", "PROJ-1", "Reviewer", "jdoe"},
            write_answers(k_name_path, {Answer::text(400, "bad type"), Answer::json(200, "{}")}) +
                type_lookup("Reviewer", "UserProjectCustomField"),
            std::vector<std::string>{
                "POST " + k_name_path + " " +
                enum_body("Reviewer", "SingleEnumIssueCustomField", R"({"name":"jdoe"})")} +
                type_lookup_sent() +
                std::vector<std::string>{
                    "POST " + k_name_path + " " +
                    enum_body("Reviewer", "UserIssueCustomField", R"({"name":"jdoe"})")},
            0,
            "Reviewer updated for PROJ-1 -> jdoe.\n"},
        RunCase{"dry_run_reads_nothing",
                {"--dry-run", "issue", "set-field", "PROJ-1", "Priority", "Major"},
                {},
                {},
                0,
                "DRY-RUN: would set Priority on PROJ-1 to Major.\n"},
        RunCase{
            "dry_run_json",
            {"--dry-run", "--quiet", "issue", "set-field", "PROJ-1", "Priority", "Major", "--json"},
            {},
            {},
            0,
            "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"set-field\",\n  \"field\": "
            "\"Priority\",\n  \"value\": \"Major\",\n  \"dry_run\": true,\n  \"ok\": "
            "true\n}\n"},
        RunCase{"blank_value_first",
                {"issue", "set-field", "PROJ-1", " ", " "},
                {},
                {},
                1,
                "",
                "Error: value is required\n"},
        RunCase{"blank_field",
                {"issue", "set-field", "PROJ-1", "\t", "Major"},
                {},
                {},
                1,
                "",
                "Error: field name is required\n"},
        RunCase{"write_refused",
                {"issue", "set-field", "PROJ-1", "Priority", "Nope"},
                write_answers(k_name_path, {Answer::text(404, "no such value")}),
                {"POST " + k_name_path + " " +
                 enum_body("Priority", "SingleEnumIssueCustomField", R"({"name":"Nope"})")},
                1,
                "",
                error_text("set Priority on PROJ-1",
                           "HTTP 404 from {base}" + k_name_path + ": no such value")}),
    case_name);

// ---- clear-field

class ClearField : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// Clearing is the same write as set-field with a null value, so the first guess of the type and
// the retry rule can be tested with the same helpers.
TEST_P(ClearField, Runs) {
  check(GetParam());
}

// Every body here carries null rather than an object with an empty name. In the last case the
// project reports SingleEnumProjectCustomField, which maps to the type already sent; repeating the
// write could not help, so the lookup is the last request and the server's own text, "field is
// required", reaches the user. With --json the value is printed as null, not left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearField,
    ::testing::Values(
        RunCase{"value_null",
                {"issue", "clear-field", "PROJ-1", "Priority"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " +
                 enum_body("Priority", "SingleEnumIssueCustomField", "null")},
                0,
                "Priority cleared for PROJ-1.\n"},
        RunCase{"json_under_quiet",
                {"-q", "issue", "clear-field", "PROJ-1", "Priority", "--json"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " +
                 enum_body("Priority", "SingleEnumIssueCustomField", "null")},
                0,
                "{\n  \"issue\": \"PROJ-1\",\n  \"action\": \"clear-field\",\n  \"field\": "
                "\"Priority\",\n  \"value\": null,\n  \"dry_run\": false,\n  \"ok\": true\n}\n"},
        RunCase{"quiet",
                {"-q", "issue", "clear-field", "PROJ-1", "Priority"},
                {{"POST", "/api/issues/PROJ-1", {Answer::json(200, "{}")}}},
                {"POST " + k_name_path + " " +
                 enum_body("Priority", "SingleEnumIssueCustomField", "null")},
                0,
                ""},
        RunCase{"dry_run",
                {"--dry-run", "issue", "clear-field", "PROJ-1", "Priority"},
                {},
                {},
                0,
                "DRY-RUN: would clear Priority on PROJ-1.\n"},
        RunCase{"blank_field",
                {"issue", "clear-field", "PROJ-1", "  "},
                {},
                {},
                1,
                "",
                "Error: field name is required\n"},
        RunCase{
            "required_field_refused",
            {"issue", "clear-field", "PROJ-1", "Assignee"},
            write_answers(k_name_path, {Answer::text(400, "field is required")}) +
                type_lookup("Assignee", "SingleEnumProjectCustomField"),
            std::vector<std::string>{"POST " + k_name_path + " " +
                                     enum_body("Assignee", "SingleEnumIssueCustomField", "null")} +
                type_lookup_sent(),
            1,
            "",
            error_text("clear Assignee on PROJ-1",
                       "HTTP 400 from {base}" + k_name_path + ": field is required")}),
    case_name);

// ---- get-field

Route fields_answer(const std::string& custom_fields) {
  // Wraps a JSON array of fields into an issue answer. The array is inserted as it stands, so it
  // must already be valid JSON.
  return {"GET",
          "/api/issues/PROJ-1",
          {Answer::json(200, R"({"customFields":)" + custom_fields + "}")}};
}

// One issue with a field for each way of printing a value. Priority occurs twice, with Major
// before Second, to show that the first match wins. The middle entry of Reviewers has a login but
// no fullName, to show what a list does with an element that lacks the preferred text. Due is
// present but null, which must be told apart from a field that does not exist.
const std::string k_some_fields =
    R"([{"name":"Priority","value":{"$type":"EnumBundleElement","name":"Major"}},)"
    R"({"name":"Assignee","value":{"$type":"User","login":"dev","fullName":"Dev One"}},)"
    R"({"name":"Reviewers","value":[{"fullName":"Ann"},{"login":"bob"},{"fullName":"Cy"}]},)"
    R"({"name":"Spent","value":{"$type":"PeriodValue","minutes":90,"presentation":"1h 30m"}},)"
    R"({"name":"Due","value":null},)"
    R"({"name":"Priority","value":{"name":"Second"}}])";

class GetField : public IssueCmdTest, public ::testing::WithParamInterface<RunCase> {};

// All cases but the last read the same issue, so they differ in the field asked for and in the
// output form, not in the server's answer.
TEST_P(GetField, Runs) {
  check(GetParam());
}

// Reviewers prints "Ann, Cy": in a list of users the entry with just a login is skipped, not
// replaced by its login. An unset field is a success and prints an empty line, even under --quiet,
// while a name that is not on the issue is an error with status 1. Since priority does not find
// Priority, names are compared exactly. The JSON form adds the untouched value as raw, and its
// type is an empty string when the value is null.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetField,
    ::testing::Values(
        RunCase{"enum_name_first_match",
                {"issue", "get-field", "PROJ-1", "Priority"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "Major\n"},
        RunCase{"enum_json",
                {"issue", "get-field", "PROJ-1", "Priority", "--json"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "{\n  \"field\": \"Priority\",\n  \"value\": \"Major\",\n  \"type\": "
                "\"EnumBundleElement\",\n  \"raw\": {\n    \"$type\": \"EnumBundleElement\",\n "
                "   \"name\": \"Major\"\n  }\n}\n"},
        RunCase{"user_full_name",
                {"issue", "get-field", "PROJ-1", "Assignee"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "Dev One\n"},
        RunCase{"several_users",
                {"issue", "get-field", "PROJ-1", "Reviewers"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "Ann, Cy\n"},
        RunCase{"period_presentation",
                {"issue", "get-field", "PROJ-1", "Spent"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "1h 30m\n"},
        RunCase{"unset_prints_an_empty_line",
                {"--quiet", "issue", "get-field", "PROJ-1", "Due"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "\n"},
        RunCase{"unset_json",
                {"issue", "get-field", "PROJ-1", "Due", "--json"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                0,
                "{\n  \"field\": \"Due\",\n  \"value\": null,\n  \"type\": \"\",\n  \"raw\": "
                "null\n}\n"},
        RunCase{"name_is_case_sensitive",
                {"issue", "get-field", "PROJ-1", "priority"},
                {fields_answer(k_some_fields)},
                {"GET " + k_fields_read},
                1,
                "",
                "Error: custom field 'priority' not found on PROJ-1\n"},
        RunCase{"read_fails",
                {"issue", "get-field", "PROJ-1", "Priority"},
                {{"GET", "/api/issues/PROJ-1", {Answer::text(404, "no issue")}}},
                {"GET " + k_fields_read},
                1,
                "",
                error_text("fetch custom fields",
                           "HTTP 404 from {base}" + k_fields_read + ": no issue")}),
    case_name);

// value_type supplies the type entry of the JSON output. It must return an empty string rather
// than throw for shapes without a usable type, since field values may be objects, arrays, plain
// values or null.
TEST(GetFieldValueType, OnlyAnObjectsTextType) {
  using tix::commands::issue::get_field::value_type;
  using J = nlohmann::ordered_json;
  EXPECT_EQ(value_type(J::parse(R"({"$type":"EnumBundleElement","name":"A"})")),
            "EnumBundleElement");
  // A $type that is present but not text counts as no type; reading it as a string without a check
  // would throw in nlohmann::json.
  EXPECT_EQ(value_type(J::parse(R"({"$type":7})")), "");
  // An array is not searched, even when its one element has a type.
  EXPECT_EQ(value_type(J::parse(R"([{"$type":"User"}])")), "");
  // A JSON string whose text happens to be $type must not be taken for an object with that key.
  EXPECT_EQ(value_type(J::parse("\"$type\"")), "");
  // A default-constructed json value is null, the same as the value of an unset field.
  EXPECT_EQ(value_type(J()), "");
}

// ---- a configuration without a token

class NoTokenTest : public IssueCmdTest {
 protected:
  // The base fixture has to be set up first, as the instance is added to what it prepares.
  void SetUp() override {
    IssueCmdTest::SetUp();
    // Configures acme with a pair of quotes as the token text, which the tests below expect to be
    // treated as no token.
    add_instance("acme", true, "\"\"");
  }
};

// The parameter is added in a class of its own so that NoTokenTest stays a plain fixture, which
// the TEST_F at the end needs.
class NoToken : public NoTokenTest,
                public ::testing::WithParamInterface<std::vector<std::string>> {};

// The configuration is checked before the command talks to the server. The last expectation
// matters most: the status and message alone would not show whether a request had gone out first.
TEST_P(NoToken, FailsBeforeAnyRequest) {
  const Outcome o = tix(GetParam());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: url and token must be set; run 'tix auth login --base-url <url>'\n");
  EXPECT_TRUE(sent().empty());
}

// Two cases use --dry-run, so a dry run needs a complete configuration although it sends nothing.
// The clear-field case also has a blank field name, yet the configuration message is expected,
// which puts that check ahead of the one for the name.
INSTANTIATE_TEST_SUITE_P(
    Commands, NoToken,
    ::testing::Values(std::vector<std::string>{"issue", "get-field", "PROJ-1", "Priority"},
                      std::vector<std::string>{"--dry-run", "issue", "set-state", "PROJ-1", "x"},
                      std::vector<std::string>{"--dry-run", "issue", "clear-field", "PROJ-1", " "},
                      std::vector<std::string>{"issue", "set-estimation", "PROJ-1", "5"}));

// The opposite order to the blank name above: the minutes are judged before the configuration is,
// so zero is reported although the token is missing too. Moving the configuration check to the
// front of set-estimation would break this.
TEST_F(NoTokenTest, ZeroMinutesIsReportedFirst) {
  const Outcome o = tix({"issue", "set-estimation", "PROJ-1", "0"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: minutes must be a positive integer\n");
}

}  // namespace
}  // namespace tix_cmd_test
