/*
 * Checks the pure rules behind the issue listing, with no server involved: reading the number out
 * of an issue id, ordering issues by group, and flattening an issue into one output row. The first
 * two are table-driven. For ordering, ids are turned into issues whose summary records the
 * starting position, and the sorted result is turned back into strings, so a broken tie order
 * shows up as plainly as a wrong key.
 */
#include <tix/commands/list.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tix::commands::list {
namespace {

using ::testing::ElementsAreArray;
namespace models = youtrack_client::models;

struct NumberCase {
  const char* id;
  std::uint64_t number;
};

class IssueNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IssueNumber, ReadsTheTextAfterTheLastDash) {
  EXPECT_EQ(issue_number(GetParam().id), GetParam().number) << GetParam().id;
}

// Zero stands for anything that is not a whole number: no dash, nothing after it, or trailing
// letters. One leading plus is accepted. The largest 64-bit value is kept, and one more gives 0
// instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Cases, IssueNumber,
                         ::testing::Values(NumberCase{"PROJ-10", 10}, NumberCase{"A-B-7", 7},
                                           NumberCase{"X-+5", 5}, NumberCase{"X-", 0},
                                           NumberCase{"X-+", 0}, NumberCase{"NODASH", 0},
                                           NumberCase{"X-12a", 0}, NumberCase{"X--3", 3},
                                           NumberCase{"X-18446744073709551615", UINT64_MAX},
                                           NumberCase{"X-18446744073709551616", 0}));

// The size before each push is the position, so the third id gets the summary s2.
std::vector<models::Issue> issues_of(const std::vector<std::string>& ids) {
  std::vector<models::Issue> out;
  for (const auto& id : ids) {
    models::Issue issue;
    issue.id_readable = id;
    issue.summary = "s" + std::to_string(out.size());
    out.push_back(issue);
  }
  return out;
}

std::vector<std::string> ids_of(const std::vector<models::Issue>& issues) {
  std::vector<std::string> out;
  for (const auto& issue : issues) {
    out.push_back(issue.id_readable + "/" + issue.summary);
  }
  return out;
}

struct GroupCase {
  const char* name;
  std::vector<std::string> server_order;
  ListGroupBy group_by;
  std::vector<std::string> want;  // id/summary, the summary telling the server position
};

std::ostream& operator<<(std::ostream& os, const GroupCase& c) {
  return os << c.name;
}

class ApplyGrouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ApplyGrouping, OrdersByProjectThenNumberStably) {
  auto issues = issues_of(GetParam().server_order);
  apply_grouping(issues, GetParam().group_by);
  EXPECT_THAT(ids_of(issues), ElementsAreArray(GetParam().want));
}

// ABC-2 must come before ABC-10, which comparing text would reverse. P-x, P-0 and P-y all count as
// number 0, so they keep their starting order s0, s1, s3.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyGrouping,
                         ::testing::Values(GroupCase{"prefix_keys_and_numeric_order",
                                                     {"ABC-10", "ABCD-1", "ABC-2", "AB-3"},
                                                     ListGroupBy::Project,
                                                     {"AB-3/s3", "ABC-2/s2", "ABC-10/s0",
                                                      "ABCD-1/s1"}},
                                           GroupCase{"equal_keys_keep_server_order",
                                                     {"P-x", "P-0", "NODASH", "P-y"},
                                                     ListGroupBy::Project,
                                                     {"NODASH/s2", "P-x/s0", "P-0/s1", "P-y/s3"}},
                                           GroupCase{"none_keeps_server_order",
                                                     {"B-2", "A-1", "B-1"},
                                                     ListGroupBy::None,
                                                     {"B-2/s0", "A-1/s1", "B-1/s2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Priority stays in front of State but carries the later value, High. Fields with an empty name or
// named sprints or customFields are dropped, so the row's own sprints list is not overwritten.
TEST(ListRow, RepeatedFieldNameKeepsItsFirstPlaceWithTheLaterValue) {
  models::Issue issue;
  issue.id_readable = "X-1";
  issue.summary = "real";
  issue.custom_fields = {{"Priority", "Low"}, {"", "skipped"},      {"sprints", "skipped"},
                         {"State", "Open"},   {"Priority", "High"}, {"customFields", "skipped"}};
  const auto row = list_row(issue, false);
  EXPECT_EQ(
      output::compact_json(row),
      R"({"idReadable":"X-1","summary":"real","Priority":"High","State":"Open","sprints":[]})");
}

}  // namespace
}  // namespace tix::commands::list
