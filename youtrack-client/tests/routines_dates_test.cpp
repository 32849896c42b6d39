/*
 * Table tests for turning epoch milliseconds into UTC text and back. Each table row becomes one
 * test run, which hands its input to a converter and compares the result with the row's expected
 * value. The two formatters differ at their lower limits: one gives a placeholder for zero and
 * below, the other accepts negative times and returns an empty optional outside its range. The
 * parser is strict, and its refusals are checked through the message of the error it throws.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <youtrack_client/output.hpp>

namespace {

using youtrack_client::output::format_millis;
using youtrack_client::output::format_ymd_utc;
using youtrack_client::output::parse_ymd_to_ms_utc;

constexpr std::int64_t k_day = 86'400'000;
// 10000-01-01T00:00:00Z and -9999-01-01T00:00:00Z in milliseconds.
constexpr std::int64_t k_year_10000 = 253'402'300'800'000;
constexpr std::int64_t k_year_minus_9999 = -377'705'116'800'000;

struct MillisCase {
  std::int64_t millis;
  std::string expected;
};

class FormatMillis : public testing::TestWithParam<MillisCase> {};

TEST_P(FormatMillis, FormatsUtcMinutes) {
  EXPECT_EQ(format_millis(GetParam().millis), GetParam().expected);
}

// Zero and negative counts give the placeholder, so 1 is the smallest count shown as a date.
// Seconds are cut, not rounded: 59'999 stays at 00:00 and 60'000 moves to 00:01.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatMillis,
    testing::Values(MillisCase{0, "unknown-date"}, MillisCase{-1, "unknown-date"},
                    MillisCase{INT64_MIN, "unknown-date"}, MillisCase{1, "1970-01-01 00:00"},
                    MillisCase{59'999, "1970-01-01 00:00"}, MillisCase{60'000, "1970-01-01 00:01"},
                    // 2024-02-29 23:59:59.999 and the next millisecond
                    MillisCase{1'709'251'199'999, "2024-02-29 23:59"},
                    MillisCase{1'709'251'200'000, "2024-03-01 00:00"},
                    MillisCase{951'782'400'000, "2000-02-29 00:00"},
                    MillisCase{k_year_10000 - 1, "9999-12-31 23:59"},
                    MillisCase{k_year_10000, "unknown-date"},
                    MillisCase{INT64_MAX, "unknown-date"}));

struct YmdCase {
  std::int64_t millis;
  // Empty means that the formatter must return no text at all, as opposed to an empty string.
  std::optional<std::string> expected;
};

class FormatYmd : public testing::TestWithParam<YmdCase> {};

TEST_P(FormatYmd, FormatsUtcDay) {
  EXPECT_EQ(format_ymd_utc(GetParam().millis), GetParam().expected);
}

// Days are floored, not truncated toward zero. For -1, truncating division by k_day would give day
// 0, 1970-01-01, while the expected day is 1969-12-31. The range includes k_year_minus_9999 and
// excludes k_year_10000.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatYmd,
    testing::Values(YmdCase{0, "1970-01-01"}, YmdCase{-1, "1969-12-31"},
                    YmdCase{-k_day, "1969-12-31"}, YmdCase{-k_day - 1, "1969-12-30"},
                    YmdCase{k_day - 1, "1970-01-01"}, YmdCase{1'709'164'800'000, "2024-02-29"},
                    YmdCase{-2'203'977'600'000, "1900-02-28"},
                    YmdCase{k_year_10000 - 1, "9999-12-31"}, YmdCase{k_year_10000, std::nullopt},
                    YmdCase{k_year_minus_9999, "-9999-01-01"},
                    YmdCase{k_year_minus_9999 - 1, std::nullopt}, YmdCase{INT64_MIN, std::nullopt},
                    YmdCase{INT64_MAX, std::nullopt}));

struct ParseCase {
  std::string text;
  std::int64_t expected;
};

class ParseYmd : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseYmd, GivesMidnightUtc) {
  EXPECT_EQ(parse_ymd_to_ms_utc(GetParam().text), GetParam().expected);
}

// The result is the start of the day, so 9999-12-31 gives k_year_10000 minus a whole day, not
// minus one millisecond.
INSTANTIATE_TEST_SUITE_P(Table, ParseYmd,
                         testing::Values(ParseCase{"1970-01-01", 0},
                                         ParseCase{"1969-12-31", -k_day},
                                         ParseCase{"2024-02-29", 1'709'164'800'000},
                                         ParseCase{"2000-02-29", 951'782'400'000},
                                         ParseCase{"9999-12-31", k_year_10000 - k_day},
                                         ParseCase{"0000-01-01", -62'167'219'200'000}));

class ParseYmdRefusal : public testing::TestWithParam<std::string> {};

TEST_P(ParseYmdRefusal, NamesTheInput) {
  const std::string& text = GetParam();
  try {
    parse_ymd_to_ms_utc(text);
    // Reached when the parser throws nothing; without it an accepted bad date would pass silently.
    FAIL() << "accepted " << text;
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "expected YYYY-MM-DD, got `" + text + "`");
    EXPECT_TRUE(e.causes().empty());
  }
}

// The rows cover impossible days, missing zero padding, surrounding text, and signs that keep the
// length at ten characters. The last literal is split because a hex escape takes in as many hex
// digits as follow, so "024" would otherwise join \x92.
INSTANTIATE_TEST_SUITE_P(Table, ParseYmdRefusal,
                         testing::Values("2025-02-29", "2023-02-29", "1900-02-29", "2024-13-01",
                                         "2024-00-10", "2024-04-31", "2024-01-00", "2024-1-01",
                                         "2024-2-5", "2024-01-1", "24-01-01", "2024-01-01 ",
                                         " 2024-01-01", "2024-01-01T10:00", "2024-01-01 10:00",
                                         "2024/01/01", "+202-01-01", "-999-01-01", "2024-0a-01", "",
                                         "\xEF\xBC\x92"
                                         "024-01-01"));

}  // namespace
