/*
 * Tests how issues become timeline entries and how a whole timeline is read. The first half feeds
 * hand-built issues to timeline_entry_from_issue and checks dates, links and assignee without a
 * server. The second half runs build_timeline, which takes ids from the caller or from a query,
 * reads each issue on its own and converts it. Dates arrive as milliseconds since the epoch and
 * leave as UTC calendar days.
 */
#include <youtrack_client/api/timeline.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <youtrack_client/json/read.hpp>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::int64_t k_mar4 = 1709510400000;          // 2024-03-04T00:00Z
constexpr std::int64_t k_mar10 = 1710028800000;         // 2024-03-10T00:00Z
// The last day with a four-digit year, used to push a computed end just past the limit.
constexpr std::int64_t k_dec31_9999 = 253402214400000;  // 9999-12-31T00:00Z

// Goes through JSON text so that the issue is built by the same parsing code as a server answer,
// including its handling of odd field values.
models::RawTimelineIssue raw(Json fields, Json links = Json::array()) {
  Json issue{{"idReadable", "P-1"}, {"summary", "s"}, {"customFields", fields}, {"links", links}};
  return json::from_text<models::RawTimelineIssue>(issue.dump());
}

Json field(std::string name, Json value) {
  return Json{{"name", name}, {"value", value}};
}

struct EndCase {
  std::string name;
  Json fields;
  std::int64_t minutes_per_day;
  std::optional<std::string> start;
  std::optional<std::string> end;
  // True when the end comes from the due date, false when it is computed from the estimation, and
  // nullopt when there is no end at all.
  std::optional<bool> stored;
};

class TimelineEndTest : public ::testing::TestWithParam<EndCase> {};

// The start date is checked in every case as well, because a missing or unusable end must not take
// a valid start with it.
TEST_P(TimelineEndTest, DueDateElseEstimatedFromStart) {
  models::TimelineConfig config;
  config.minutes_per_day = GetParam().minutes_per_day;
  auto entry = timeline_entry_from_issue(raw(GetParam().fields), config);
  EXPECT_EQ(entry.start_date, GetParam().start);
  EXPECT_EQ(entry.end_date, GetParam().end);
  EXPECT_EQ(entry.end_date_stored, GetParam().stored);
}

// The computed end is the start plus the estimation in whole days, rounded up: 960 minutes at 480
// a day is 2 days, so 4 March gives 6 March, and 961 minutes gives 7 March. Zero minutes per day
// counts as one, which avoids a division by zero and turns 90 minutes into 90 days, ending on 2
// June. A zero estimation gives no end. Values that would overflow or pass year 9999 drop the end
// and keep the start. Only the first field of a given name counts, even when its value is
// unusable.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineEndTest,
    ::testing::Values(
        EndCase{"TwoFullDays",
                Json::array({field("Start date", k_mar4), field("Estimation", {{"minutes", 960}})}),
                480, "2024-03-04", "2024-03-06", false},
        EndCase{"RoundsUp",
                Json::array({field("Start date", k_mar4), field("Estimation", {{"minutes", 961}})}),
                480, "2024-03-04", "2024-03-07", false},
        EndCase{"DueDateWins",
                Json::array({field("Start date", k_mar4), field("Estimation", {{"minutes", 961}}),
                             field("Due date", k_mar10)}),
                480, "2024-03-04", "2024-03-10", true},
        EndCase{"ZeroPerDayCountsAsOne",
                Json::array({field("Start date", k_mar4), field("Estimation", {{"minutes", 90}})}),
                0, "2024-03-04", "2024-06-02", false},
        EndCase{"ZeroEstimation",
                Json::array({field("Start date", k_mar4), field("Estimation", {{"minutes", 0}})}),
                480, "2024-03-04", std::nullopt, std::nullopt},
        EndCase{"NoStart", Json::array({field("Estimation", {{"minutes", 60}})}), 480, std::nullopt,
                std::nullopt, std::nullopt},
        EndCase{"ObjectWithValueMember",
                Json::array({field("Start date", {{"value", k_mar4}}), field("Due date", "2024")}),
                480, "2024-03-04", std::nullopt, std::nullopt},
        EndCase{"FirstFieldOfNameOnly",
                Json::array({field("Start date", "text"), field("Start date", k_mar4)}), 480,
                std::nullopt, std::nullopt, std::nullopt},
        EndCase{"HugeEstimationGivesNoEnd",
                Json::array({field("Start date", k_mar4),
                             field("Estimation", {{"minutes", INT64_MAX}})}),
                1, "2024-03-04", std::nullopt, std::nullopt},
        EndCase{"DueDateAfterYear9999GivesNoEnd",
                Json::array({field("Start date", k_mar4), field("Due date", INT64_MAX)}), 480,
                "2024-03-04", std::nullopt, std::nullopt},
        EndCase{"ComputedEndAfterYear9999GivesNoEnd",
                Json::array({field("Start date", k_dec31_9999),
                             field("Estimation", {{"minutes", 481}})}),
                480, "9999-12-31", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Builds one link group: forward is the wording seen from the source issue and backward the one
// seen from the target, while direction says which side this issue is on. An empty ids list gives
// a group without issues.
Json link(std::string direction, std::string forward, std::string backward,
          std::vector<std::string> ids) {
  Json issues = Json::array();
  for (auto& id : ids) {
    issues.push_back({{"idReadable", id}});
  }
  return Json{
      {"direction", direction},
      {"linkType", {{"name", "T"}, {"sourceToTarget", forward}, {"targetToSource", backward}}},
      {"issues", issues}};
}

// Wording alone does not decide the role, since the same link type appears with both directions.
// OUTWARD "depends on" makes P-2 and P-3 dependencies, while INWARD P-4 is ignored. OUTWARD
// "parent for" gives the child P-5 and INWARD gives the parent. The inward group without issues is
// passed over, so P-6 becomes the parent and the later P-7 does not replace it. The configured
// "Depends On" matches in spite of its capitals.
TEST(TimelineLinksTest, DependenciesChildrenAndParent) {
  models::TimelineConfig config;
  config.dependency_link = "Depends On";
  auto entry = timeline_entry_from_issue(
      raw(Json::array({field(
              "Assignee",
              Json::array({{{"fullName", "Ann"}}, {{"fullName", ""}}, {{"fullName", "Bob"}}}))}),
          Json::array({link("OUTWARD", "depends on", "is required for", {"P-2", "P-3"}),
                       link("INWARD", "depends on", "is required for", {"P-4"}),
                       link("OUTWARD", "parent for", "subtask of", {"P-5"}),
                       link("INWARD", "parent for", "subtask of", {}),
                       link("INWARD", "parent for", "subtask of", {"P-6"}),
                       link("INWARD", "Parent For", "subtask of", {"P-7"})})),
      config);
  EXPECT_THAT(entry.dependencies, ElementsAre("P-2", "P-3"));
  EXPECT_THAT(entry.children, ElementsAre("P-5"));
  EXPECT_EQ(entry.parent, "P-6");
  // Several assignees are joined with a comma, and the empty full name leaves no gap between them.
  EXPECT_EQ(entry.assignee, "Ann, Bob");
  EXPECT_EQ(entry.id, "P-1");
  EXPECT_EQ(entry.summary, "s");
}

using TimelineTest = ApiTest;

// Spelled out in full so that dropping a field the conversion reads from the request breaks the
// log check.
constexpr std::string_view k_projection =
    "?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name,minutes)),"
    "links(direction,linkType(name,sourceToTarget,targetToSource),issues(idReadable))";

// Ids are neither sorted nor merged: P-2 is given twice, so it is read twice and yields two
// entries.
TEST_F(TimelineTest, IdsInCallerOrderOneReadEach) {
  server.on("GET", "/api/issues/P-2", Answer::json(200, R"({"idReadable":"P-2"})"));
  server.on("GET", "/api/issues/P-1", Answer::json(200, R"({"idReadable":"P-1"})"));
  auto timeline = build_timeline(client, TimelineSelector::from_ids({"P-2", "P-1", "P-2"}), {});
  ASSERT_EQ(timeline.entries.size(), 3u);
  EXPECT_EQ(timeline.entries[0].id, "P-2");
  EXPECT_EQ(timeline.entries[1].id, "P-1");
  EXPECT_THAT(sent(), ElementsAre("GET /api/issues/P-2" + std::string(k_projection),
                                  "GET /api/issues/P-1" + std::string(k_projection),
                                  "GET /api/issues/P-2" + std::string(k_projection)));
}

// The query is first turned into ids by a paged listing, then each issue is read. P-9 is listed
// but answers 404, and that error ends the whole build; the caller does not get a timeline holding
// P-1 alone.
TEST_F(TimelineTest, QueryIsResolvedAndMissingIssueFailsAll) {
  server.on("GET", "/api/issues?fields=idReadable&query=project%3A%20P&$top=100&$skip=0",
            Answer::json(200, R"([{"idReadable":"P-1"},{"idReadable":"P-9"}])"));
  server.on("GET", "/api/issues/P-1", Answer::json(200, R"({"idReadable":"P-1"})"));
  server.on("GET", "/api/issues/P-9", Answer::json(404, "no such issue"));
  auto error =
      api_error_of([&] { build_timeline(client, TimelineSelector::from_query("project: P"), {}); });
  EXPECT_EQ(error.http_status(), 404);
}

}  // namespace
}  // namespace youtrack_client::api::testing
