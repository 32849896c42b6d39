/*
 * Checks durations written as days, hours and minutes, where a day is six hours long. The first
 * table feeds whole seconds to the formatter directly, and the second test passes chrono spans of
 * several units, from nanoseconds to hours. Both expect leftover seconds to be dropped and zero
 * parts to be left out, with "0m" when nothing remains.
 */
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <youtrack_client/duration.hpp>

namespace {

using namespace std::chrono_literals;
using youtrack_client::duration::humanize_duration;
using youtrack_client::duration::humanize_seconds;

struct SecondsCase {
  std::int64_t seconds;
  bool has_sub_second;
  std::string expected;
};

class HumanizeSeconds : public testing::TestWithParam<SecondsCase> {};

TEST_P(HumanizeSeconds, CountsSixHourDays) {
  EXPECT_EQ(humanize_seconds(GetParam().seconds, GetParam().has_sub_second), GetParam().expected);
}

// A day is 21'600 seconds, so 28'800 (eight hours) gives 1d 2h. INT64_MAX leaves 12'607 seconds
// after its whole days, which is 3h 30m with 7 seconds dropped. A negative count gives "0m".
INSTANTIATE_TEST_SUITE_P(
    Table, HumanizeSeconds,
    testing::Values(SecondsCase{0, false, "0m"}, SecondsCase{0, true, "0m"},
                    SecondsCase{45, false, "0m"}, SecondsCase{60, false, "1m"},
                    SecondsCase{5'400, false, "1h 30m"}, SecondsCase{7'230, false, "2h"},
                    SecondsCase{21'599, false, "5h 59m"}, SecondsCase{21'600, false, "1d"},
                    SecondsCase{21'660, false, "1d 1m"}, SecondsCase{28'800, false, "1d 2h"},
                    SecondsCase{43'200, false, "2d"}, SecondsCase{46'800, false, "2d 1h"},
                    SecondsCase{INT64_MAX, false, "427007964669202d 3h 30m"},
                    SecondsCase{-60, false, "0m"}));

TEST(HumanizeDuration, TakesAnyIntegralSpan) {
  EXPECT_EQ(humanize_duration(0s), "0m");
  EXPECT_EQ(humanize_duration(500ms), "0m");
  EXPECT_EQ(humanize_duration(90min), "1h 30m");
  EXPECT_EQ(humanize_duration(8h), "1d 2h");
  EXPECT_EQ(humanize_duration(6h), "1d");
  EXPECT_EQ(humanize_duration(2h + 30s), "2h");
  // Six hours plus one nanosecond: the excess must not disturb the result.
  EXPECT_EQ(humanize_duration(std::chrono::nanoseconds(21'600'000'000'001)), "1d");
  // Coarse spans beyond signed 64-bit seconds saturate instead of overflowing.
  EXPECT_EQ(humanize_duration(std::chrono::hours(INT64_MAX)), "427007964669202d 3h 30m");
}

}  // namespace
