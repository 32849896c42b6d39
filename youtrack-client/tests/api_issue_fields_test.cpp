/*
 * Checks how custom fields of an issue are written: the exact POST each writer sends, and the
 * second attempt update_state makes when the first is refused with 400. The retry tests script the
 * POST answers, a project list and the project's field list on the fake server. update_state can
 * then go through POST, projects, fields and POST again, and the recorded requests show how far it
 * got. Tables list the cases where the first error must stand, the expected bodies, and the dates
 * that are refused before anything is sent.
 */
#include <youtrack_client/api/issue_fields.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

// Kept with its query because sent() compares whole targets, so a change in the requested fields
// fails the test.
constexpr std::string_view k_state_path =
    "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(name))";
// First page of the project list. The scripted answer has far fewer than 100 entries, so one GET
// is enough.
constexpr std::string_view k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// 0-7 is the id that project_with gives PROJ, so this target is asked for only when the lookup
// picked the right project.
constexpr std::string_view k_fields =
    "/api/admin/projects/0-7/customFields?fields=$type,field(name)&$top=100&$skip=0";

// Scripts the two reads that update_state uses to find out which type the project gives the field.
class TypeRetryTest : public ApiTest {
 protected:
  // The project list and the project's fields; a test whose first answer ends the write may
  // leave them unread (`required` false).
  void project_with(std::string_view type, std::string_view name = "State", bool required = true) {
    // OTHER stands first so that code taking the first project, instead of matching the short
    // name, would ask for the fields of 0-1.
    auto projects =
        Answer::json(200, R"([{"id":"0-1","shortName":"OTHER"},{"id":"0-7","shortName":"PROJ"}])");
    // Assignee precedes the wanted field and has another type, so the type must come from the
    // entry whose name matches.
    auto fields = Answer::json(
        200,
        Json::array({Json{{"$type", "UserProjectCustomField"}, {"field", {{"name", "Assignee"}}}},
                     Json{{"$type", type}, {"field", {{"name", name}}}}})
            .dump());
    if (required) {
      server.on("GET", std::string(k_projects), std::move(projects));
      server.on("GET", std::string(k_fields), std::move(fields));
    } else {
      server.allow("GET", std::string(k_projects), std::move(projects));
      server.allow("GET", std::string(k_fields), std::move(fields));
    }
  }
  // Type named in each POST body, in order of arrival. The length of the list is also the number
  // of writes, so one comparison covers both.
  std::vector<std::string> posted_types() const {
    std::vector<std::string> types;
    for (const auto& r : server.requests_to("POST", "/api/issues/PROJ-1")) {
      types.push_back(body_of(r)["customFields"][0]["$type"].get<std::string>());
    }
    return types;
  }
};

TEST_F(TypeRetryTest, EnumConfiguredStateIsRetriedWithDiscoveredType) {
  // The answers are used up in order: the first POST gets the 400 and the retry gets the 200.
  server.on("POST", std::string(k_state_path),
            {Answer::json(400, R"({"error":"bad type"})"), Answer::json(200, "{}")});
  // The retry type is the project's type with Project replaced by Issue: EnumProjectCustomField
  // becomes EnumIssueCustomField.
  project_with("EnumProjectCustomField");
  update_state(client, "PROJ-1", "In Progress");
  EXPECT_THAT(posted_types(), ElementsAre("StateIssueCustomField", "EnumIssueCustomField"));
  // The lookup runs only after the refusal, so a write that succeeds at once does not pay for two
  // more GETs.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "POST " + std::string(k_state_path), "GET " + std::string(k_projects),
                        "GET " + std::string(k_fields), "POST " + std::string(k_state_path)}));
  auto second = server.requests_to("POST", "/api/issues/PROJ-1").back();
  // Only $type differs from the first attempt; the field name and the value are sent again
  // unchanged.
  EXPECT_EQ(
      second.body,
      R"({"customFields":[{"name":"State","$type":"EnumIssueCustomField","value":{"name":"In Progress"}}]})");
}

// The project reports StateProjectCustomField, which maps to the StateIssueCustomField already
// tried. A second POST would repeat the first, so the original error is thrown. The 500 answer
// would show up in the status if a repeat were sent.
TEST_F(TypeRetryTest, SameTypeReturnsFirstError) {
  server.on("POST", std::string(k_state_path),
            {Answer::json(400, "first"), Answer::json(500, "must not be sent")});
  project_with("StateProjectCustomField");
  auto error = api_error_of([&] { update_state(client, "PROJ-1", "Nope"); });
  EXPECT_EQ(error.http_status(), 400);
  EXPECT_THAT(error.message(), ::testing::EndsWith(": first"));
  EXPECT_THAT(posted_types(), ElementsAre("StateIssueCustomField"));
}

// One situation in which the first error must reach the caller and no second POST may follow.
struct NoRetryCase {
  std::string name;
  unsigned first_status;
  std::string issue_id;
  std::string field_type;  // what the project reports, if looked up
  std::string field_name;  // the field's name in the project
  // False when the retry is ruled out before any GET: the status is not 400, or the id has no dash
  // and so no project part.
  bool looks_up;
};

class TypeRetryRefusalTest : public TypeRetryTest,
                             public ::testing::WithParamInterface<NoRetryCase> {};

TEST_P(TypeRetryRefusalTest, FirstErrorStandsAndNoSecondPost) {
  const auto& c = GetParam();
  // Built from the case's id, since some cases use an id outside PROJ.
  auto path =
      fmt::format("/api/issues/{}?fields=idReadable,customFields(name,value(name))", c.issue_id);
  server.on("POST", path, {Answer::json(c.first_status, "first"), Answer::json(200, "{}")});
  project_with(c.field_type, c.field_name, false);
  auto error = api_error_of([&] { update_state(client, c.issue_id, "Done"); });
  EXPECT_EQ(error.http_status(), c.first_status);
  EXPECT_THAT(error.message(), ::testing::EndsWith(": first"));
  // requests_to is given the bare path here, so the query is cut off at the question mark.
  EXPECT_EQ(server.requests_to("POST", path.substr(0, path.find('?'))).size(), 1u);
  EXPECT_EQ(!server.requests_to("GET", "/api/admin/projects").empty(), c.looks_up);
}

// The last three cases do read the project list and then give up. 2-15 has 2 before the dash,
// which is no listed short name; state differs from State, as names are compared with case;
// EnumBundle lacks the ProjectCustomField ending that the mapping needs.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeRetryRefusalTest,
    ::testing::Values(
        NoRetryCase{"Forbidden", 403, "PROJ-1", "EnumProjectCustomField", "State", false},
        NoRetryCase{"Unauthorized", 401, "PROJ-1", "EnumProjectCustomField", "State", false},
        NoRetryCase{"NotFound", 404, "PROJ-1", "EnumProjectCustomField", "State", false},
        NoRetryCase{"NoDashInId", 400, "PROJ1", "EnumProjectCustomField", "State", false},
        NoRetryCase{"DatabaseIdHasNoProject", 400, "2-15", "EnumProjectCustomField", "State", true},
        NoRetryCase{"FieldNameCaseDiffers", 400, "PROJ-1", "EnumProjectCustomField", "state", true},
        NoRetryCase{"UnexpectedTypeEnding", 400, "PROJ-1", "EnumBundle", "State", true}),
    [](const auto& info) { return info.param.name; });

// Once a second POST has gone out, its error is the one thrown: the 403 describes the corrected
// body, while the 400 was about a type no longer in use.
TEST_F(TypeRetryTest, SecondPostErrorReplacesFirst) {
  server.on("POST", std::string(k_state_path),
            {Answer::json(400, "first"), Answer::json(403, "second")});
  project_with("EnumProjectCustomField");
  auto error = api_error_of([&] { update_state(client, "PROJ-1", "Done"); });
  EXPECT_EQ(error.http_status(), 403);
  EXPECT_THAT(error.message(), ::testing::EndsWith(": second"));
}

// The lookup is only an aid. Its own 403 must not hide the 400 that explains why the write failed.
TEST_F(TypeRetryTest, FailedLookupIsSilentAndKeepsFirstError) {
  server.on("POST", std::string(k_state_path), Answer::json(400, "first"));
  server.on("GET", std::string(k_projects), Answer::json(403, "no admin"));
  auto error = api_error_of([&] { update_state(client, "PROJ-1", "Done"); });
  EXPECT_EQ(error.http_status(), 400);
  EXPECT_THAT(error.message(), ::testing::EndsWith(": first"));
}

// The call is stored as a function of the client, so writers with different arguments fit in one
// table.
struct WriterCase {
  std::string name;
  std::function<void(const client::Client&)> call;
  std::string target;
  std::string body;
};

class FieldWriterTest : public ApiTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(FieldWriterTest, PostsExactPathAndBody) {
  // Scripted without a query so that a wrong query still gets an answer and shows up in the target
  // comparison below. The slash of A/1 must be sent as %2F, or the id would split into two path
  // segments.
  server.on("POST", "/api/issues/A%2F1", Answer::json(200, "{}"));
  GetParam().call(client);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].target, GetParam().target);
  EXPECT_EQ(server.requests()[0].body, GetParam().body);
}

// An estimate goes out in plain minutes, 90 as 90m, and 0 is written as 0m rather than clearing
// the field. Clearing sends an explicit null. A date becomes milliseconds at midnight UTC:
// 2024-03-04 is day 19786 since 1970, times 86400000 gives 1709510400000.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldWriterTest,
    ::testing::Values(
        WriterCase{
            "State", [](const auto& c) { update_state(c, "A/1", "In Progress"); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value(name))",
            R"({"customFields":[{"name":"State","$type":"StateIssueCustomField","value":{"name":"In Progress"}}]})"},
        WriterCase{
            "Enum", [](const auto& c) { update_enum_field(c, "A/1", "Priority", "Major"); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value(name))",
            R"({"customFields":[{"name":"Priority","$type":"SingleEnumIssueCustomField","value":{"name":"Major"}}]})"},
        WriterCase{
            "Estimation90", [](const auto& c) { update_estimation(c, "A/1", 90); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value(presentation))",
            R"({"customFields":[{"name":"Estimation","$type":"PeriodIssueCustomField","value":{"presentation":"90m","$type":"PeriodValue"}}]})"},
        WriterCase{
            "Estimation0", [](const auto& c) { update_estimation(c, "A/1", 0); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value(presentation))",
            R"({"customFields":[{"name":"Estimation","$type":"PeriodIssueCustomField","value":{"presentation":"0m","$type":"PeriodValue"}}]})"},
        WriterCase{
            "Clear", [](const auto& c) { clear_custom_field(c, "A/1", "Assignee"); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value(name))",
            R"({"customFields":[{"name":"Assignee","$type":"SingleEnumIssueCustomField","value":null}]})"},
        WriterCase{
            "Date", [](const auto& c) { set_date_field(c, "A/1", "Due date", "2024-03-04"); },
            "/api/issues/A%2F1?fields=idReadable,customFields(name,value)",
            R"({"customFields":[{"name":"Due date","$type":"DateIssueCustomField","value":1709510400000}]})"}),
    [](const auto& info) { return info.param.name; });

class BadDateTest : public ApiTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadDateTest, RefusedBeforeAnyRequest) {
  auto error = api_error_of([&] { set_date_field(client, "PROJ-1", "Due date", GetParam()); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(), fmt::format("expected YYYY-MM-DD, got `{}`", GetParam()));
  EXPECT_TRUE(server.requests().empty());
}

// 2024-02-30 has the right shape but is no real day, 2024-2-3 lacks the zero padding, and the
// leading space is not trimmed away. An empty string is an error too, not a way to clear the
// field.
INSTANTIATE_TEST_SUITE_P(Table, BadDateTest,
                         ::testing::Values("2024-02-30", "2024-2-3", " 2024-02-03", ""));

// Dots are not changed by percent-encoding, and a path segment of two dots means the parent, so
// the request would address something other than an issue. The id is therefore refused before
// sending.
TEST_F(TypeRetryTest, DangerousIssueIdIsRefusedBeforeSending) {
  auto error = api_error_of([&] { update_state(client, "..", "Done"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace youtrack_client::api::testing
