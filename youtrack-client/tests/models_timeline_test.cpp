// The timeline's records and the issue dossier.

#include <gtest/gtest.h>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/dossier.hpp>
#include <youtrack_client/models/timeline.hpp>

#include "json_cases.hpp"

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;
using tix_json_test::Case;

class RawTimelineIssueRecords : public ::testing::TestWithParam<Case> {};
TEST_P(RawTimelineIssueRecords, Read) {
  tix_json_test::check_case<models::RawTimelineIssue>(GetParam());
}

// This record is stricter than the issue record, which reads a null summary as "": here the null
// is refused at column 34. `idReadable` is the one required field, so an empty array fails, while
// absent lists are written as [].
INSTANTIATE_TEST_SUITE_P(
    Models, RawTimelineIssueRecords,
    ::testing::Values(
        Case{"OnlyId", R"({"idReadable":"P-1"})",
             R"({"idReadable":"P-1","summary":"","customFields":[],"links":[]})"},
        Case{"NullSummary", R"({"idReadable":"P-1","summary":null})",
             "error: invalid type: null, expected a string at line 1 column 34"},
        Case{"PositionalEmpty", "[]",
             "error: invalid length 0, expected struct RawTimelineIssue with 4 elements at line 1 "
             "column 2"}),
    tix_json_test::case_name);

TEST(TimelineConfig, Defaults) {
  const models::TimelineConfig config;
  EXPECT_EQ(config.start_date_field, "Start date");
  EXPECT_EQ(config.estimation_field, "Estimation");
  EXPECT_EQ(config.due_date_field, "Due date");
  EXPECT_EQ(config.assignee_field, "Assignee");
  EXPECT_EQ(config.dependency_link, "depends on");
  EXPECT_EQ(config.aggregation_link, "parent for");
  // The default day is 480 minutes, which is 8 hours, not a calendar day of 1440.
  EXPECT_EQ(config.minutes_per_day, 480);
}

// Optional fields disappear while unset, but the two lists stay and are written as []. A consumer
// can rely on the lists being there, but has to test for the other keys.
TEST(TimelineEntry, LeavesOutWhatIsNone) {
  models::TimelineEntry entry;
  entry.id = "P-1";
  entry.summary = "S";
  EXPECT_EQ(json::to_pretty(entry),
            "{\n  \"id\": \"P-1\",\n  \"summary\": \"S\",\n  \"dependencies\": [],\n"
            "  \"children\": []\n}");
  entry.start_date = "2024-01-02";
  // A negative estimate is written unchanged; the writer neither clamps nor drops it.
  entry.estimation_minutes = -30;
  entry.end_date = "2024-01-03";
  // False is a set value here and must be written. A writer that skipped false values would make
  // it look the same as unset, which leaves the key out.
  entry.end_date_stored = false;
  entry.assignee = "Ann";
  entry.dependencies = {"P-2"};
  entry.parent = "P-0";
  entry.children = {"P-3"};
  EXPECT_EQ(json::to_value(entry).dump(),
            R"({"id":"P-1","summary":"S","start_date":"2024-01-02","estimation_minutes":-30,)"
            R"("end_date":"2024-01-03","end_date_stored":false,"assignee":"Ann",)"
            R"("dependencies":["P-2"],"parent":"P-0","children":["P-3"]})");
}

TEST(Timeline, EmptyHasAnEmptyEntryList) {
  EXPECT_EQ(json::to_pretty(models::Timeline{}), "{\n  \"entries\": []\n}");
}

// The dossier's own lists are written even when empty, while the nested issue still leaves out its
// unset `sprints` and `tags`. The `sprints` key seen here therefore belongs to the dossier, not to
// the issue.
TEST(IssueInspect, WritesAllSixKeysInOrder) {
  models::IssueInspect dossier;
  dossier.issue.id_readable = "P-1";
  EXPECT_EQ(json::to_value(dossier).dump(),
            R"({"issue":{"idReadable":"P-1","summary":"","description":"","customFields":[]},)"
            R"("comments":[],"workItems":[],"sprints":[],"links":[],"warnings":[]})");
  dossier.warnings.push_back("comments: HTTP 500 from x: boom");
  // The braces follow the member order of the comment: id, created, updated, text, author. The two
  // unset times come out as null.
  dossier.comments.push_back(models::IssueComment{"c", std::nullopt, std::nullopt, "t", {}});
  // The value is a snapshot, so it has to be taken after the warning and the comment are added;
  // later changes to the dossier would not show in it.
  const auto value = json::to_value(dossier);
  EXPECT_EQ(
      value["comments"][0].dump(),
      R"({"id":"c","created":null,"updated":null,"text":"t","author":{"login":"","fullName":""}})");
  EXPECT_EQ(value["warnings"].dump(), R"(["comments: HTTP 500 from x: boom"])");
  EXPECT_EQ(json::to_pretty(dossier), value.dump(2));
}

}  // namespace
