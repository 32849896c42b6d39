/*
 * Checks creating, changing, deleting, searching and inspecting issues against scripted answers,
 * comparing the recorded requests with exact targets and bodies. Creation first turns the
 * project's short name into its id and then posts. Searches read pages of issues and then the
 * sprints of each issue found, so a search test has to script both. The tests also fix which
 * failures end a call and which only leave a warning: a failed main read throws, while a failed
 * secondary read keeps the rest of the result.
 */
#include <youtrack_client/api/issues.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// The bodies are compared separately; this target fixes which fields come back for the created
// issue.
constexpr std::string_view k_create =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,"
    "name))";
// Ends at the query parameter so that each test can append its encoded search text and paging
// values.
constexpr std::string_view k_search =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,"
    "name)),assignee(fullName,login)&query=";

// A creation request with either the body it must produce or the error that refuses it.
struct CreateCase {
  std::string name;
  CreateIssueRequest request;
  std::string body;  // expected; empty: refused before any request
  std::string error;
};

class CreateIssueTest : public ApiTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateIssueTest, SendsTrimmedFieldsOrRefuses) {
  // Allowed rather than expected, because the refused cases must not send either request.
  server.allow("GET", std::string(k_projects),
               Answer::json(200, R"([{"id":"0-3","shortName":"PROJ"}])"));
  server.allow("POST", "/api/issues",
               Answer::json(200, R"({"idReadable":"PROJ-9","summary":"s"})"));
  const auto& c = GetParam();
  // An empty expected body selects the refusal branch, which also proves that validation runs
  // before the project lookup.
  if (c.body.empty()) {
    auto error = api_error_of([&] { create_issue(client, c.request); });
    EXPECT_EQ(error.message(), c.error);
    EXPECT_TRUE(server.requests().empty());
    return;
  }
  auto issue = create_issue(client, c.request);
  EXPECT_EQ(issue.id_readable, "PROJ-9");
  // The lookup has to come first because the body names the project by id, 0-3, not by its short
  // name.
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET " + std::string(k_projects),
                                              "POST " + std::string(k_create)}));
  EXPECT_EQ(only("POST", "/api/issues").body, c.body);
}

// Trimming is selective: the summary keeps its outer spaces, while type and assignee lose theirs.
// A blank type or assignee counts as not given, and with neither present the customFields key is
// left out, as is an empty description. When summary and project are both blank, the summary is
// the one reported.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateIssueTest,
    ::testing::Values(
        CreateCase{"Plain",
                   {"PROJ", "Fix it", "", std::nullopt, std::nullopt},
                   R"({"project":{"id":"0-3"},"summary":"Fix it"})",
                   ""},
        CreateCase{
            "AllFields",
            {"PROJ", " Fix it ", "Details", "  Bug ", " jdoe"},
            R"({"project":{"id":"0-3"},"summary":" Fix it ","description":"Details","customFields":[{"name":"Type","$type":"SingleEnumIssueCustomField","value":{"name":"Bug"}},{"name":"Assignee","$type":"SingleUserIssueCustomField","value":{"login":"jdoe"}}]})",
            ""},
        CreateCase{"BlankAssigneeAndType",
                   {"PROJ", "S", "", " ", "   "},
                   R"({"project":{"id":"0-3"},"summary":"S"})",
                   ""},
        CreateCase{"BlankSummaryFirst",
                   {"", "   ", "", std::nullopt, std::nullopt},
                   "",
                   "summary is required"},
        CreateCase{"BlankProject",
                   {" ", "S", "", std::nullopt, std::nullopt},
                   "",
                   "project short name is required"}),
    [](const auto& info) { return info.param.name; });

// Short names are compared with case, so proj does not find PROJ. As a TEST_F this test has no
// parameter, and GetParam() must not be called in it.
TEST_F(CreateIssueTest, UnknownProjectIsRefusedWithoutPost) {
  server.on("GET", std::string(k_projects),
            Answer::json(200, R"([{"id":"0-3","shortName":"PROJ"}])"));
  auto error = api_error_of([&] { create_issue(client, {"proj", "S", "", {}, {}}); });
  EXPECT_EQ(error.message(), "project 'proj' not found");
  EXPECT_TRUE(server.requests_to("POST", "/api/issues").empty());
}

TEST_F(CreateIssueTest, UpdateDeleteAndCommandsHitExactEndpoints) {
  // Both the slash and the hash in A/1#1 must be encoded; a bare hash would start a URL fragment
  // and cut the id short.
  server.on("POST", "/api/issues/A%2F1%231", Answer::json(200, R"({"idReadable":"A-1"})"));
  server.on("DELETE", "/api/issues/A%2F1%231", Answer::json(200, ""));
  server.on("POST", "/api/commands", Answer::json(200, "{}"));
  server.on(
      "POST", "/api/commands/assist",
      Answer::json(
          200,
          R"({"commands":[{"description":"<b>x</b>","error":true,"delete":false}],"comment":null})"));

  // An absent value leaves its key out, which gives the body {}. An empty string is a value of its
  // own and is sent, so the next call empties the description.
  update_summary_description(client, "A/1#1", std::nullopt, std::nullopt);
  update_summary_description(client, "A/1#1", std::string("S"), std::string(""));
  delete_issue(client, "A/1#1");
  apply_command(client, {"PROJ-1", "PROJ-2"}, " state Done ");
  apply_command_one(client, "PROJ-3", "tag x");
  auto assist = preview_command(client, {"PROJ-1"}, "state Done");
  // One command marked as an error in the assist answer is enough for has_errors().
  EXPECT_TRUE(assist.has_errors());

  auto updates = server.requests_to("POST", "/api/issues/A%2F1%231");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0].target,
            "/api/issues/A%2F1%231?fields=idReadable,summary,customFields(name,value(login,"
            "fullName,presentation,name))");
  EXPECT_EQ(updates[0].body, "{}");
  EXPECT_EQ(updates[1].body, R"({"summary":"S","description":""})");
  // The deletion asks for no fields, so its target has no query at all.
  EXPECT_EQ(only("DELETE", "/api/issues/A%2F1%231").target, "/api/issues/A%2F1%231");
  auto commands = server.requests_to("POST", "/api/commands");
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].target, "/api/commands");
  // Two ids share one POST, and the command text keeps its outer spaces, unlike the type and
  // assignee of a new issue.
  EXPECT_EQ(
      commands[0].body,
      R"({"query":" state Done ","issues":[{"idReadable":"PROJ-1"},{"idReadable":"PROJ-2"}]})");
  // The single-issue form sends the same shape, with a list of one.
  EXPECT_EQ(commands[1].body, R"({"query":"tag x","issues":[{"idReadable":"PROJ-3"}]})");
  EXPECT_EQ(only("POST", "/api/commands/assist").target,
            "/api/commands/assist?fields=commands(description,error,delete),comment");
}

// An empty id list is refused locally, before the command text goes anywhere.
TEST_F(CreateIssueTest, PreviewWithoutIdsSendsNothing) {
  auto error = api_error_of([&] { preview_command(client, {}, "state Done"); });
  EXPECT_EQ(error.message(), "at least one issue id is required");
  EXPECT_TRUE(server.requests().empty());
}

// Scripts a search result and the sprint reads that follow it. Every issue returned needs a sprint
// answer as well.
class SearchTest : public ApiTest {
 protected:
  // Answers with n issues numbered from first: n = 3 and first = 0 give P-0, P-1 and P-2. The
  // entries carry no sprints; those are scripted apart with sprints_for.
  void issues_with_sprints(std::string_view target, std::size_t n, std::size_t first = 0) {
    server.on("GET", std::string(target),
              Answer::json(
                  200, array_of(n, [&](std::size_t i) {
                    return Json{{"idReadable", fmt::format("P-{}", first + i)}, {"summary", "s"}};
                  })));
  }
  // A status other than 200 makes the sprint read of that one issue fail.
  void sprints_for(std::string_view id, std::string answer, unsigned status = 200) {
    server.on("GET", fmt::format("/api/issues/{}/sprints?fields=id,name&$top=100&$skip=0", id),
              Answer::json(status, std::move(answer)));
  }
};

// Optional paging values and the query text they must add.
struct PageCase {
  std::optional<std::uint32_t> top;
  std::optional<std::uint32_t> skip;
  std::string suffix;
};

class SearchPageTest : public SearchTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SearchPageTest, AppendsTopThenSkip) {
  auto target = std::string(k_search) + "project%3A%20PROJ%20%23Unresolved" + GetParam().suffix;
  // With no issues in the answer no sprint reads follow, so the search is the only request to
  // compare.
  issues_with_sprints(target, 0);
  fetch_issues_page(client, "project: PROJ #Unresolved", GetParam().top, GetParam().skip);
  EXPECT_THAT(sent(), ElementsAre("GET " + target));
}

// An absent value adds nothing, but a given zero is still sent: top 5 and skip 0 yield both
// parameters.
INSTANTIATE_TEST_SUITE_P(Table, SearchPageTest,
                         ::testing::Values(PageCase{std::nullopt, std::nullopt, ""},
                                           PageCase{std::nullopt, 20, "&$skip=20"},
                                           PageCase{5, 0, "&$top=5&$skip=0"},
                                           PageCase{7, std::nullopt, "&$top=7"}));

// The refused read belongs to the middle issue, which shows that the loop goes on: P-1 stays in
// the result with no sprints, and P-2 still gets its own.
TEST_F(SearchTest, FailedSprintReadOnlyWarns) {
  issues_with_sprints(std::string(k_search) + "x&$top=3", 3);
  sprints_for("P-0", R"([{"id":"s1","name":"Sprint 1"}])");
  sprints_for("P-1", "denied", 403);
  sprints_for("P-2", R"([{"id":"s2","name":"Sprint 2"}])");
  auto issues = fetch_issues_page(client, "x", 3, std::nullopt);
  ASSERT_EQ(issues.size(), 3u);
  ASSERT_EQ(issues[0].sprints.size(), 1u);
  EXPECT_EQ(issues[0].sprints[0].name, "Sprint 1");
  EXPECT_TRUE(issues[1].sprints.empty());
  ASSERT_EQ(issues[2].sprints.size(), 1u);
  auto warnings = events("could not fetch sprints for issue; continuing");
  ASSERT_EQ(warnings.size(), 1u);
  // The warning must name the issue and the cause, since the caller sees only an empty sprint
  // list.
  EXPECT_THAT(warnings[0].dump(), ::testing::HasSubstr(R"("issue":"P-1")"));
  EXPECT_THAT(warnings[0].dump(), ::testing::HasSubstr("HTTP 403 from"));
}

// A full page does not tell whether more follows. With 100 issues and a page size of 100, the
// search has to ask again at $skip=100 and stops on the empty answer.
TEST_F(SearchTest, AllPagesOfExactlyOnePageSizeReadsAnEmptySecondPage) {
  issues_with_sprints(std::string(k_search) + "q&$top=100&$skip=0", 100);
  issues_with_sprints(std::string(k_search) + "q&$top=100&$skip=100", 0);
  server.on("GET", "/api/issues/P-0/sprints", Answer::json(200, "[]"));
  // Starts at 1 because P-0 is already scripted above, by path alone.
  for (int i = 1; i < 100; ++i) {
    sprints_for(fmt::format("P-{}", i), "[]");
  }
  auto issues = fetch_issues_all(client, "q", 100);
  EXPECT_EQ(issues.size(), 100u);
  EXPECT_EQ(server.requests_to("GET", "/api/issues").size(), 2u);
  auto done = events("issue search complete");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_THAT(done[0].dump(), ::testing::HasSubstr(R"("total":100)"));
  // Both pages are logged, the empty one included.
  EXPECT_EQ(events("fetched issue page").size(), 2u);
}

// Pages of zero entries could never get through the results, so the size is refused before the
// first read.
TEST_F(SearchTest, ZeroPageSizeIsRefused) {
  auto error = api_error_of([&] { fetch_issues_all(client, "q", 0); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_TRUE(server.requests().empty());
}

// Only the first page is scripted: 2 issues are fewer than 100, so no second read may follow.
TEST_F(SearchTest, FetchIssuesPagesBy100) {
  issues_with_sprints(std::string(k_search) + "q&$top=100&$skip=0", 2);
  sprints_for("P-0", "[]");
  sprints_for("P-1", "[]");
  EXPECT_EQ(fetch_issues(client, "q").size(), 2u);
}

// A limit and category filter, with the number of pages that must be read and entries returned.
struct ActivityCase {
  std::size_t limit;
  std::vector<std::string> categories;
  std::size_t pages_read;
  std::size_t returned;
};

class ActivityTest : public ApiTest, public ::testing::WithParamInterface<ActivityCase> {};

TEST_P(ActivityTest, StopsAtLimitOrShortPage) {
  const std::string base =
      "/api/issues/P-1/activities?fields=id,timestamp,author(login,fullName),category(id),"
      "field(name,customField(name)),added(name,id,localizedName,shortName,text),removed(name,id,"
      "localizedName,shortName,text)";
  std::string filter;
  if (!GetParam().categories.empty()) {
    // The categories go into one parameter, joined by an encoded comma, and the parameter is
    // missing altogether when the list is empty.
    filter = "&categories=" + fmt::format("{}", fmt::join(GetParam().categories, "%2C"));
  }
  // Four full pages offer 400 entries, so none of them ends the reading by being short; only the
  // limit can.
  for (int p = 0; p < 4; ++p) {
    server.allow("GET", fmt::format("{}{}&start=5&end=9&$top=100&$skip={}", base, filter, p * 100),
                 Answer::json(200, array_of(100, [&](std::size_t i) {
                                return Json{{"id", fmt::format("a{}", p * 100 + i)}};
                              })));
  }
  auto all = list_issue_activities(client, "P-1", GetParam().categories, 5, 9, GetParam().limit);
  EXPECT_EQ(all.size(), GetParam().returned);
  EXPECT_EQ(server.requests().size(), GetParam().pages_read);
  // Every request has to match a scripted target, which proves the filter, the time range and the
  // paging of each page.
  for (const auto& r : server.requests()) {
    EXPECT_TRUE(r.matched) << r.target;
  }
}

// A limit of 150 needs two pages, and the 200 entries are cut to 150. A limit of 30 still asks for
// a page of 100 and is cut afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityTest,
    ::testing::Values(ActivityCase{150, {}, 2, 150}, ActivityCase{30, {}, 1, 30},
                      ActivityCase{30, {"CommentsCategory", "TagsCategory"}, 1, 30}));

// Scripts the issue and the four secondary reads that make up a dossier.
class InspectTest : public ApiTest {
 protected:
  void script(unsigned work_status) {
    server.on("GET",
              "/api/issues/P-1?fields=idReadable,summary,description,tags(id,name),customFields("
              "name,value(login,fullName,presentation,name,minutes))",
              Answer::json(200, R"({"idReadable":"P-1","summary":"s"})"));
    server.on("GET", "/api/issues/P-1/comments",
              Answer::json(200, R"([{"id":"c1","text":"hello"}])"));
    server.on("GET", "/api/issues/P-1/timeTracking/workItems",
              Answer::json(work_status, work_status == 200 ? "[]" : "denied"));
    server.on("GET", "/api/issues/P-1/sprints", Answer::json(200, R"([{"id":"s","name":"S"}])"));
    // The first link has no direction, the second is inward but lacks the verb for that side, and
    // the third has a number where the direction text belongs.
    server.on("GET", "/api/issues/P-1/links", Answer::json(200, R"([
                {"linkType":{"name":"Depend","sourceToTarget":"depends on","targetToSource":"is required for"},"issues":[]},
                {"direction":"INWARD","linkType":{"name":"Sub","sourceToTarget":"parent for"},"issues":[]},
                {"direction":7,"linkType":{"name":"Bad"}}
              ])"));
  }
};

// Only the issue itself is essential. The refused work items and the malformed link each leave a
// warning, while comments, sprints and the two readable links are kept.
TEST_F(InspectTest, SecondaryFailuresBecomeWarnings) {
  script(403);
  auto dossier = inspect_issue(client, "P-1");
  EXPECT_EQ(dossier.issue.id_readable, "P-1");
  EXPECT_EQ(dossier.comments.size(), 1u);
  EXPECT_TRUE(dossier.work_items.empty());
  EXPECT_EQ(dossier.sprints.size(), 1u);
  // Links without any issues stay in the dossier; only the malformed entry is dropped.
  ASSERT_EQ(dossier.links.size(), 2u);
  EXPECT_EQ(dossier.links[0].direction, "OUTWARD");
  EXPECT_EQ(dossier.links[0].verb, "depends on");
  EXPECT_EQ(dossier.links[1].direction, "INWARD");
  // An inward link takes its verb from targetToSource. That is missing here, and the outward verb
  // is not used in its place.
  EXPECT_EQ(dossier.links[1].verb, std::nullopt);
  ASSERT_EQ(dossier.warnings.size(), 2u);
  // The warning names the section and carries the full error, with its URL and the answer's body.
  EXPECT_EQ(dossier.warnings[0],
            fmt::format("work items: HTTP 403 from {}/api/issues/P-1/timeTracking/workItems?fields="
                        "date,duration(minutes,presentation),author(login,fullName),text&$top=100&"
                        "$skip=0: denied",
                        server.base_url()));
  // The entry number counts from zero: 2 is the third link.
  EXPECT_THAT(dossier.warnings[1], ::testing::StartsWith("links: skipped entry 2: "));
}

// The single request shows that the issue is read first and that its failure stops the other
// reads.
TEST_F(InspectTest, FailedIssueReadFailsEverything) {
  server.on("GET", "/api/issues/P-1", Answer::json(404, "missing"));
  auto error = api_error_of([&] { inspect_issue(client, "P-1"); });
  EXPECT_EQ(error.http_status(), 404);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(InspectTest, CustomFieldsAndTagsOfOneIssue) {
  // Two answers for the same target: the first lacks customFields, which must read as an empty
  // list and not as an error.
  server.on("GET",
            "/api/issues/P-1?fields=customFields(name,value($type,name,presentation,fullName,"
            "login,minutes,text))",
            {Answer::json(200, "{}"),
             Answer::json(200, R"({"customFields":[{"name":"State","value":{"name":"Open"}}]})")});
  EXPECT_TRUE(list_issue_custom_fields(client, "P-1").empty());
  auto fields = list_issue_custom_fields(client, "P-1");
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "State");
  server.on("GET", "/api/issues/P-1/tags?fields=id,name&$top=100&$skip=0",
            Answer::json(200, R"([{"id":"t1","name":"urgent"}])"));
  // at() throws on an empty list, so a missing tag fails the test instead of reading past the end.
  EXPECT_EQ(list_issue_tags(client, "P-1").at(0).name, "urgent");
}

}  // namespace
}  // namespace youtrack_client::api::testing
