/*
 * Checks which sprint of a list counts as the current one, and the number reading that this choice
 * leans on. The rules apply in order: a flagged sprint, then one whose dates enclose the given
 * time, then the one with the highest number at the end of its name. Later finish and list
 * position settle ties. The choice is returned as a pointer into the caller's list, null for an
 * empty list.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <youtrack_client/sprint_resolution.hpp>

namespace {

using youtrack_client::models::Sprint;
using youtrack_client::sprint_resolution::determine_current_sprint;
using youtrack_client::sprint_resolution::determine_current_sprint_now;
using youtrack_client::sprint_resolution::trailing_number;

struct NumberCase {
  std::string name;
  std::int64_t expected;
};

class TrailingNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(TrailingNumber, ReadsFinalDigits) {
  EXPECT_EQ(trailing_number(GetParam().name), GetParam().expected);
}

// The result is -1 when the name does not end in an ASCII digit or the number does not fit, which
// keeps it apart from a real 0. Leading zeros do not count toward the limit, so the long run of
// zeros ending in 1 still gives 1.
INSTANTIATE_TEST_SUITE_P(Table, TrailingNumber,
                         testing::Values(NumberCase{"", -1}, NumberCase{"Sprint", -1},
                                         NumberCase{"Sprint 10", 10}, NumberCase{"S-007", 7},
                                         NumberCase{"12", 12}, NumberCase{"v2 beta", -1},
                                         NumberCase{"Sprint 10 ", -1}, NumberCase{"x0", 0},
                                         // the largest signed 64-bit value fits; one more does not
                                         NumberCase{"S9223372036854775807", INT64_MAX},
                                         NumberCase{"S9223372036854775808", -1},
                                         NumberCase{"S12345678901234567890", -1},
                                         NumberCase{"S00000000000000000000000000001", 1},
                                         // a full-width digit is not an ASCII digit
                                         NumberCase{"S1\xEF\xBC\x91", -1}));

// The defaults give an unflagged sprint without dates, so a row spells out just what its rule
// needs. Dates share the unit of the time passed to the choice.
Sprint sprint(std::string id, std::string name, bool current = false,
              std::optional<std::int64_t> start = std::nullopt,
              std::optional<std::int64_t> finish = std::nullopt) {
  Sprint s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.is_current = current;
  s.start = start;
  s.finish = finish;
  return s;
}

struct ChoiceCase {
  std::string label;
  std::vector<Sprint> sprints;
  std::int64_t now;
  // Empty means that no sprint may be chosen.
  std::optional<std::string> expected_id;
};

class DetermineCurrentSprint : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DetermineCurrentSprint, ChoosesByRule) {
  const auto& c = GetParam();
  // The pointer is valid as long as the row's own vector, which is why the row is bound by
  // reference and the list is not a temporary.
  const Sprint* chosen = determine_current_sprint(c.sprints, c.now);
  if (!c.expected_id) {
    EXPECT_EQ(chosen, nullptr);
    return;
  }
  // Stops the test here on null, since the next line reads through the pointer.
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->id, *c.expected_id);
  // The result points into the given list.
  EXPECT_GE(chosen, c.sprints.data());
  EXPECT_LT(chosen, c.sprints.data() + c.sprints.size());
}

// In most date rows "a" is S9 and "b" is S1, so "b" can win only by running, and "a" wins once "b"
// is not running. With now at 100, a start of 100 or a finish of 100 still counts, while a finish
// of 99 does not. A start of zero is treated like an absent one. By number, Sprint 10 beats Sprint
// 9 although its text sorts lower. An unnumbered sprint ranks as -1, so Backlog loses to Sprint 1
// despite its finish date, and twenty digits lose to S0.
INSTANTIATE_TEST_SUITE_P(
    Table, DetermineCurrentSprint,
    testing::Values(
        ChoiceCase{"empty", {}, 100, std::nullopt},
        ChoiceCase{"flagged",
                   {sprint("a", "S1"), sprint("b", "S2", true), sprint("c", "S3", true)},
                   100,
                   "b"},
        ChoiceCase{"flagged_beats_running",
                   {sprint("a", "S1", false, 10, 200), sprint("b", "S0", true)},
                   100,
                   "b"},
        ChoiceCase{"running_first_in_list",
                   {sprint("a", "S9"), sprint("b", "S1", false, 10, 200),
                    sprint("c", "S2", false, 50, 150)},
                   100,
                   "b"},
        ChoiceCase{"running_ends_inclusive",
                   {sprint("a", "S9"), sprint("b", "S1", false, 100, 200)},
                   100,
                   "b"},
        ChoiceCase{"running_finish_inclusive",
                   {sprint("a", "S9"), sprint("b", "S1", false, 10, 100)},
                   100,
                   "b"},
        ChoiceCase{"after_finish_not_running",
                   {sprint("a", "S9"), sprint("b", "S1", false, 10, 99)},
                   100,
                   "a"},
        ChoiceCase{"zero_start_never_running",
                   {sprint("a", "S9"), sprint("b", "S1", false, 0, 200)},
                   100,
                   "a"},
        ChoiceCase{"absent_start_never_running",
                   {sprint("a", "S9"), sprint("b", "S1", false, std::nullopt, 200)},
                   100,
                   "a"},
        ChoiceCase{"numeric_not_text_order",
                   {sprint("a", "Sprint 9"), sprint("b", "Sprint 10")},
                   100,
                   "b"},
        ChoiceCase{"unnumbered_last",
                   {sprint("a", "Backlog", false, std::nullopt, 900), sprint("b", "Sprint 1")},
                   1000,
                   "b"},
        ChoiceCase{"same_number_finish_wins",
                   {sprint("a", "Sprint 3"), sprint("b", "Sprint 3", false, std::nullopt, 50)},
                   100,
                   "b"},
        ChoiceCase{"same_number_later_finish_wins",
                   {sprint("a", "Sprint 3", false, std::nullopt, 50),
                    sprint("b", "Sprint 3", false, std::nullopt, 60)},
                   100,
                   "b"},
        ChoiceCase{"full_tie_keeps_list_order",
                   {sprint("a", "Sprint 3"), sprint("b", "Sprint 3")},
                   100,
                   "a"},
        ChoiceCase{"twenty_digits_count_as_none",
                   {sprint("a", "S12345678901234567890"), sprint("b", "S0")},
                   100,
                   "b"},
        ChoiceCase{"all_unnumbered_no_finish", {sprint("a", "X"), sprint("b", "Y")}, 100, "a"}),
    [](const auto& info) { return info.param.label; });

TEST(DetermineCurrentSprintNow, UsesTheClock) {
  // Running from 1 ms after the epoch to the year 9999: the clock's now lies inside.
  const std::vector<Sprint> sprints{sprint("a", "S9"),
                                    sprint("b", "S1", false, 1, 253'402'300'799'999)};
  // "S9" would win by number, so getting "b" shows that the clock's time was compared with the
  // dates.
  const Sprint* chosen = determine_current_sprint_now(sprints);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->id, "b");
  EXPECT_EQ(determine_current_sprint_now({}), nullptr);
}

}  // namespace
