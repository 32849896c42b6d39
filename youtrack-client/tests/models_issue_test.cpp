// Issues, custom fields, sprints and tags: what reads, and how it is written back.

#include <string>

#include <gtest/gtest.h>
#include <youtrack_client/models/issue.hpp>

#include "json_cases.hpp"

namespace {

namespace models = youtrack_client::models;
using tix_json_test::Case;

// GoogleTest runs the TEST_P body once for each Case in the matching INSTANTIATE list, so a new
// expectation needs only a new entry there. A Case gives its name, the input JSON and the outcome,
// which is either the JSON written back or a message starting with "error:".
class IssueRecords : public ::testing::TestWithParam<Case> {};
TEST_P(IssueRecords, RoundTrip) {
  tix_json_test::check_case<models::Issue>(GetParam());
}

// The `id` of the Minimal input is read past and does not come back, while absent texts are
// written as "" and absent `resolved`, `sprints` and `tags` are left out. Null is accepted for the
// texts and for `resolved`, but not for the two lists. Error columns count from 1 and stop at the
// last character consumed: in NullSprints the null fills columns 31 to 34, so 34 is reported. A
// custom field may also arrive as an array of name and value, and a value keeps its own key order,
// `z` before `a`.
INSTANTIATE_TEST_SUITE_P(
    Models, IssueRecords,
    ::testing::Values(
        Case{"Minimal", R"({"idReadable":"P-1","id":"2-7"})",
             R"({"idReadable":"P-1","summary":"","description":"","customFields":[]})"},
        Case{"Full",
             R"({"idReadable":"P-1","summary":"S","description":"D","resolved":1700000000000,
                 "customFields":[{"name":"State","value":{"name":"Open","$type":"StateBundleElement"}},
                                 {"name":"Assignee","value":null},{"name":"Tags"}],
                 "sprints":[{"id":"s1","name":"Sprint 1","isCurrent":true,"start":1,"finish":2}],
                 "tags":[{"id":"t1","name":"urgent"}]})",
             R"({"idReadable":"P-1","summary":"S","description":"D","resolved":1700000000000,
                 "customFields":[{"name":"State","value":{"name":"Open","$type":"StateBundleElement"}},
                                 {"name":"Assignee","value":null},{"name":"Tags","value":null}],
                 "sprints":[{"id":"s1","name":"Sprint 1","isCurrent":true,"start":1,"finish":2,
                             "archived":false}],
                 "tags":[{"id":"t1","name":"urgent"}]})"},
        Case{"NullTexts",
             R"({"idReadable":"P-1","summary":null,"description":null,"resolved":null})",
             R"({"idReadable":"P-1","summary":"","description":"","customFields":[]})"},
        Case{"NullSprints", R"({"idReadable":"P-1","sprints":null})",
             "error: invalid type: null, expected a sequence at line 1 column 34"},
        Case{"NullTags", R"({"idReadable":"P-1","tags":null})",
             "error: invalid type: null, expected a sequence at line 1 column 31"},
        Case{"BadSprintFailsIssue", R"({"idReadable":"P-1","sprints":[{"id":"s"}]})",
             "error: missing field `name` at line 1 column 41"},
        Case{"FieldWithoutName", R"({"idReadable":"P-1","customFields":[{"value":1}]})",
             "error: missing field `name` at line 1 column 47"},
        Case{"FieldArrayValueKeepsOrder",
             R"({"idReadable":"P-1","customFields":[["F",[{"z":1,"a":2},"x",3.25]]]})",
             R"({"idReadable":"P-1","summary":"","description":"",
                 "customFields":[{"name":"F","value":[{"z":1,"a":2},"x",3.25]}]})"},
        Case{"FieldPositionalEmpty", R"({"idReadable":"P-1","customFields":[[]]})",
             "error: invalid length 0, expected struct CustomField with 2 elements at line 1 "
             "column 38"}),
    tix_json_test::case_name);

// Sprints are also checked through Issue above, where one bad sprint fails the whole issue; here
// the record is read alone, so the columns count from its own opening brace.
class SprintRecords : public ::testing::TestWithParam<Case> {};
TEST_P(SprintRecords, RoundTrip) {
  tix_json_test::check_case<models::Sprint>(GetParam());
}

// Unset dates are written as null rather than left out, unlike `resolved` on an issue, and both
// flags default to false. `name` must be present and must be a string. Dates are 64-bit integers
// with no conversion from text: "2024" fills columns 30 to 35, and the error names its closing
// quote.
INSTANTIATE_TEST_SUITE_P(
    Models, SprintRecords,
    ::testing::Values(
        Case{
            "Minimal", R"({"name":"N","id":"1"})",
            R"({"id":"1","name":"N","isCurrent":false,"start":null,"finish":null,"archived":false})"},
        Case{
            "NullDates", R"({"id":"1","name":"N","start":null,"finish":null,"archived":true})",
            R"({"id":"1","name":"N","isCurrent":false,"start":null,"finish":null,"archived":true})"},
        Case{"NullName", R"({"id":"1","name":null})",
             "error: invalid type: null, expected a string at line 1 column 21"},
        Case{"TextStart", R"({"id":"1","name":"N","start":"2024"})",
             "error: invalid type: string \"2024\", expected i64 at line 1 column 35"}),
    tix_json_test::case_name);

class TagRecords : public ::testing::TestWithParam<Case> {};
TEST_P(TagRecords, RoundTrip) {
  tix_json_test::check_case<models::Tag>(GetParam());
}

// Nothing is required in a tag, so both {} and [] give two empty strings, and an array may stop
// before its first element. A null name turns into "", but a number is refused rather than turned
// into text. The `$type` key is ignored and not written back.
INSTANTIATE_TEST_SUITE_P(
    Models, TagRecords,
    ::testing::Values(Case{"Empty", "{}", R"({"id":"","name":""})"},
                      Case{"EmptyPositional", "[]", R"({"id":"","name":""})"},
                      Case{"NullName", R"({"id":"1","name":null,"$type":"Tag"})",
                           R"({"id":"1","name":""})"},
                      Case{"NumberName", R"({"name":1})",
                           "error: invalid type: integer `1`, expected a string at line 1 "
                           "column 9"}),
    tix_json_test::case_name);

}  // namespace
