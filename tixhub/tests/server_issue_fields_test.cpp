// list_issue_custom_fields, clear_issue_field and set_issue_schedule against the fake YouTrack.

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// Asks for the sub-fields of several value shapes at once, because a custom field may hold an enum
// element, a user, a period or a plain number. The tool hands back just name and value: the
// field's own $type is dropped, a $type inside a value stays, and a field sent without a value is
// answered as null.
const std::string k_fields =
    "/api/issues/P-1?fields=customFields(name,value($type,name,presentation,fullName,login,"
    "minutes,text))";
const std::string k_clear = "/api/issues/P-1?fields=idReadable,customFields(name,value(name))";
// First step of the type lookup. The issue id P-1 yields only the short name P, so the project
// list is read to find the database id 0-1 that the next path needs. One project is fewer than the
// 100 asked for, so no second page is expected.
const std::string k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// Carries 0-1, the id that lookup() gives project P, so the two must change together.
const std::string k_project_fields =
    "/api/admin/projects/0-1/customFields?fields=$type,field(name)&$top=100&$skip=0";
// Asks for a bare value, unlike k_clear, since a date is a number with no sub-fields to select.
const std::string k_date = "/api/issues/P-1?fields=idReadable,customFields(name,value)";

// The raw literal ends just after the quote that opens the type, and the next one begins with the
// quote that closes it, so the type is pasted in unescaped and must be a plain word.
std::string clear_body(const std::string& type) {
  return R"({"customFields":[{"name":"AI Agent","$type":")" + type + R"(","value":null}]})";
}
// The time goes in without quotes and so becomes a JSON number: milliseconds since 1970 at
// midnight UTC of the day. 2025-03-01 is 20148 days after 1970-01-01, and 20148 * 86400000 =
// 1740787200000.
std::string date_body(const std::string& field, const std::string& ms) {
  return R"({"customFields":[{"name":")" + field + R"(","$type":"DateIssueCustomField","value":)" +
         ms + "}]}";
}

// The field-type lookup after a 400: the project by short name, then its fields.
std::vector<Route> lookup(const std::string& type) {
  // The wanted field stands second, behind one of another type, so taking the first entry instead
  // of matching the name would give the wrong type. The project's type name must also be turned
  // into the issue's: SingleUserProjectCustomField here becomes SingleUserIssueCustomField in the
  // retry.
  return {get(k_projects, R"([{"id":"0-1","shortName":"P"}])"),
          get(k_project_fields,
              R"([{"$type":"EnumProjectCustomField","field":{"name":"Other"}},{"$type":")" + type +
                  R"(","field":{"name":"AI Agent"}}])")};
}

std::vector<Route> with(std::vector<Route> first, std::vector<Route> rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The same answer is due whether the first POST or the retry succeeded. The fake replies to the
// write with an empty object, so the id and field name can come only from the arguments.
const std::string k_cleared =
    R"({"ok":true,"issue_id":"P-1","field_name":"AI Agent","value":null})";

class FieldToolTest : public ToolCaseTest {};

// A Case lists, in order, its name, the tool, the JSON arguments, the fake's routes, the requests
// expected and the outcome. Where both lists are empty, the tool must answer without sending
// anything, as in the dry runs.
TEST_P(FieldToolTest, Answers) {
  run(GetParam());
}

// Clearing first tries SingleEnumIssueCustomField. A 400 starts the lookup, a 403 does not, and a
// second POST follows only if the type found differs; otherwise the first error is reported. Id -1
// has nothing before the dash, so there is no project to look up. A schedule is written step by
// step, start, due date, then estimation, with no rollback: with due date 2025-02-30 the start
// date is already posted when the call fails. Two dates sent to one field are both posted, and the
// answer keeps the due date.
INSTANTIATE_TEST_SUITE_P(
    Tools, FieldToolTest,
    ::testing::Values(
        Case{
            "ListPassesValuesThrough",
            "list_issue_custom_fields",
            R"({"issue_id":"P-1"})",
            {get(
                k_fields,
                R"({"idReadable":"P-1","customFields":[{"name":"AI Agent","$type":"SingleEnumIssueCustomField","value":null},
                      {"name":"Due Date","value":1700000000000},{"name":"Tags","value":[{"name":"a","$type":"X"}]},{"name":"Empty"}]})")},
            {sent_get(k_fields)},
            ok(R"([{"name":"AI Agent","value":null},{"name":"Due Date","value":1700000000000},
                    {"name":"Tags","value":[{"name":"a","$type":"X"}]},{"name":"Empty","value":null}])")},
        Case{"ListWithoutCustomFieldsIsEmpty",
             "list_issue_custom_fields",
             R"({"issue_id":"P-1","dry_run":false})",
             {get(k_fields, R"({"idReadable":"P-1"})")},
             {sent_get(k_fields)},
             ok("[]")},
        Case{"ClearPostsOnceWhenAccepted",
             "clear_issue_field",
             R"({"issue_id":"P-1","field_name":"AI Agent"})",
             {post(k_clear, "{}")},
             {sent_post(k_clear, clear_body("SingleEnumIssueCustomField"))},
             ok(k_cleared)},
        Case{"ClearRetriesWithTheLookedUpTypeAfterA400",
             "clear_issue_field",
             R"({"issue_id":"P-1","field_name":"AI Agent"})",
             with({{"POST", k_clear, {Answer::text(400, "wrong type"), Answer::json(200, "{}")}}},
                  lookup("SingleUserProjectCustomField")),
             {sent_post(k_clear, clear_body("SingleEnumIssueCustomField")), sent_get(k_projects),
              sent_get(k_project_fields),
              sent_post(k_clear, clear_body("SingleUserIssueCustomField"))},
             ok(k_cleared)},
        Case{"ClearKeepsTheFirstErrorWhenTheTypeIsTheSame",
             "clear_issue_field",
             R"({"issue_id":"P-1","field_name":"AI Agent"})",
             with({fail("POST", k_clear, 400, "required field")},
                  lookup("SingleEnumProjectCustomField")),
             {sent_post(k_clear, clear_body("SingleEnumIssueCustomField")), sent_get(k_projects),
              sent_get(k_project_fields)},
             rpc(-32603, "HTTP 400 from {base}" + k_clear + ": required field")},
        Case{"ClearWithoutAProjectPrefixNeverLooksUp",
             "clear_issue_field",
             R"({"issue_id":"-1","field_name":"AI Agent"})",
             {fail("POST", "/api/issues/-1?fields=idReadable,customFields(name,value(name))", 400,
                   "bad")},
             {sent_post("/api/issues/-1?fields=idReadable,customFields(name,value(name))",
                        clear_body("SingleEnumIssueCustomField"))},
             rpc(-32603,
                 "HTTP 400 from {base}/api/issues/-1?fields=idReadable,customFields(name,"
                 "value(name)): bad")},
        Case{"ClearRefusedOtherwiseEndsAtOnce",
             "clear_issue_field",
             R"({"issue_id":"P-1","field_name":"AI Agent"})",
             {fail("POST", k_clear, 403, "denied")},
             {sent_post(k_clear, clear_body("SingleEnumIssueCustomField"))},
             rpc(-32603, "HTTP 403 from {base}" + k_clear + ": denied")},
        Case{
            "ClearDryRunSendsNothing",
            "clear_issue_field",
            R"({"issue_id":"P-1","field_name":"AI Agent","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"clear_issue_field","args":"issue_id=P-1 field_name=AI Agent"})")},
        Case{"ClearNeedsAFieldName",
             "clear_issue_field",
             R"({"issue_id":"P-1"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `field_name`")},
        Case{
            "ScheduleWritesStartThenEstimation",
            "set_issue_schedule",
            R"({"issue_id":"P-1","start_date":"2025-03-01","estimation_minutes":90})",
            {post(k_date, "{}"), post("/api/commands", "{}")},
            {sent_post(k_date, date_body("Start date", "1740787200000")),
             sent_post("/api/commands",
                       R"({"query":"Estimation 90m","issues":[{"idReadable":"P-1"}]})")},
            ok(R"({"ok":true,"issue_id":"P-1","applied":{"Start date":"2025-03-01","Estimation":"90m"}})")},
        Case{"ScheduleOfAZeroEstimationAlone",
             "set_issue_schedule",
             R"({"issue_id":"P-1","estimation_minutes":0,"start_date":null})",
             {post("/api/commands", "{}")},
             {sent_post("/api/commands",
                        R"({"query":"Estimation 0m","issues":[{"idReadable":"P-1"}]})")},
             ok(R"({"ok":true,"issue_id":"P-1","applied":{"Estimation":"0m"}})")},
        Case{
            "ScheduleIntoOneFieldKeepsTheDueDate",
            "set_issue_schedule",
            R"({"issue_id":"P-1","start_date":"2025-03-01","due_date":"2025-04-15","start_date_field":"When","due_date_field":"When"})",
            {post(k_date, "{}")},
            {sent_post(k_date, date_body("When", "1740787200000")),
             sent_post(k_date, date_body("When", "1744675200000"))},
            ok(R"({"ok":true,"issue_id":"P-1","applied":{"When":"2025-04-15"}})")},
        Case{
            "ScheduleStopsAtABadDueDate",
            "set_issue_schedule",
            R"({"issue_id":"P-1","start_date":"2025-03-01","due_date":"2025-02-30","estimation_minutes":60})",
            {post(k_date, "{}")},
            {sent_post(k_date, date_body("Start date", "1740787200000"))},
            rpc(-32603, "expected YYYY-MM-DD, got `2025-02-30`")},
        Case{"ScheduleRefusedDateIsInternal",
             "set_issue_schedule",
             R"({"issue_id":"P-1","due_date":"2025-04-15","due_date_field":""})",
             {fail("POST", k_date, 404, "no field")},
             {sent_post(k_date, date_body("", "1744675200000"))},
             rpc(-32603, "HTTP 404 from {base}" + k_date + ": no field")},
        Case{"ScheduleNeedsSomethingToWrite",
             "set_issue_schedule",
             R"({"issue_id":"P-1","start_date":null,"due_date_field":"X"})",
             {},
             {},
             rpc(-32602, "provide at least one of start_date, due_date, or estimation_minutes")},
        Case{
            "ScheduleDryRunChecksNothingAndHidesFieldNames",
            "set_issue_schedule",
            R"({"issue_id":"P-1","due_date":"soon","due_date_field":"Deadline","dry_run":true})",
            {},
            {},
            ok(R"({"dry_run":true,"applied":false,"tool":"set_issue_schedule","args":"issue_id=P-1 due_date=soon"})")}),
    case_name);

}  // namespace
