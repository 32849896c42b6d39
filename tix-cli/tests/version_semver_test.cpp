/*
 * Fixes the version rules the updater relies on: strict parsing with an exact round trip to text,
 * a total order that includes build metadata, and the choice of the highest published version of
 * one package. The later tests build on the earlier ones, since parse_published_version removes a
 * "v" before parsing and max_published_version ranks what could be parsed.
 */
#include <tix/commands/version/registry.hpp>
#include <tix/commands/version/semver.hpp>

#include <gtest/gtest.h>

namespace tix::commands::version {
namespace {

struct ParseCase {
  const char* text;
  bool valid;
  // Left empty in rejected rows, where it is not read.
  const char* written;  // to_string() of the parsed version
};

class SemVerParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SemVerParse, ParsesStrictly) {
  const auto& c = GetParam();
  auto v = SemVer::parse(c.text);
  // This has to be an ASSERT: were a valid text rejected, going on would dereference an empty
  // optional.
  ASSERT_EQ(v.has_value(), c.valid) << c.text;
  if (c.valid) {
    EXPECT_EQ(v->to_string(), c.written);
  }
}

// 18446744073709551615 is 2^64 - 1 and parses, while one more is rejected rather than wrapped.
// Leading zeros are refused in the core numbers and in numeric pre-release parts, yet "0042" in
// build metadata is kept with its zeros.
INSTANTIATE_TEST_SUITE_P(
    Texts, SemVerParse,
    ::testing::Values(ParseCase{"0.13.0", true, "0.13.0"},
                      ParseCase{"1.3.0-rc.1", true, "1.3.0-rc.1"},
                      ParseCase{"1.3.0-rc.1+build.7", true, "1.3.0-rc.1+build.7"},
                      ParseCase{"1.3.0+20260810.0042", true, "1.3.0+20260810.0042"},
                      ParseCase{"18446744073709551615.0.0", true, "18446744073709551615.0.0"},
                      ParseCase{"1.2", false, ""}, ParseCase{"1.2.3.4", false, ""},
                      ParseCase{"v1.2.3", false, ""}, ParseCase{"01.2.3", false, ""},
                      ParseCase{"1.2.3-01", false, ""}, ParseCase{"1.2.3-", false, ""},
                      ParseCase{"1.2.3-a..b", false, ""}, ParseCase{"1.2.3+", false, ""},
                      ParseCase{"1.2.3-a_b", false, ""}, ParseCase{" 1.2.3", false, ""},
                      ParseCase{"18446744073709551616.0.0", false, ""}, ParseCase{"", false, ""}));

// Each row: lower < higher.
struct OrderCase {
  const char* lower;
  const char* higher;
};

class SemVerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemVerOrder, RanksByPrecedence) {
  auto a = SemVer::parse(GetParam().lower);
  auto b = SemVer::parse(GetParam().higher);
  ASSERT_TRUE(a && b);
  // Checking both directions and inequality catches comparison operators that disagree with each
  // other.
  EXPECT_LT(*a, *b);
  EXPECT_GT(*b, *a);
  EXPECT_NE(*a, *b);
}

// Numeric parts compare as numbers, so beta.2 is below beta.11. Numbers rank below words, and a
// longer pre-release ranks above its own prefix. Unlike SemVer precedence, build metadata counts
// here: none is below some, 9 is below 10, and "1" is below "01", which has the same value but
// more digits.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SemVerOrder,
    ::testing::Values(OrderCase{"0.13.0", "0.14.0"}, OrderCase{"0.9.0", "0.10.0"},
                      OrderCase{"1.9.9", "2.0.0"}, OrderCase{"1.2.3", "1.2.10"},
                      OrderCase{"1.3.0-rc.1", "1.3.0"}, OrderCase{"1.3.0-alpha", "1.3.0-alpha.1"},
                      OrderCase{"1.3.0-alpha.1", "1.3.0-alpha.beta"},
                      OrderCase{"1.3.0-alpha.beta", "1.3.0-beta"},
                      OrderCase{"1.3.0-beta.2", "1.3.0-beta.11"},
                      OrderCase{"1.3.0-beta.11", "1.3.0-rc.1"},
                      OrderCase{"1.3.0-rc.1", "1.3.1-alpha"}, OrderCase{"1.3.0", "1.3.0+1"},
                      OrderCase{"1.3.0+1", "1.3.0+2"}, OrderCase{"1.3.0+9", "1.3.0+10"},
                      OrderCase{"1.3.0+1", "1.3.0+01"}, OrderCase{"1.3.0+1", "1.3.0+a"}));

// The parameterized suite registers as Pairs/SemVerOrder, so this plain test can share the name
// without a clash of fixture classes.
TEST(SemVerOrder, EqualVersionsCompareEqual) {
  EXPECT_EQ(*SemVer::parse("1.3.0-rc.1+b"), *SemVer::parse("1.3.0-rc.1+b"));
}

struct PublishedCase {
  const char* text;
  const char* expected;  // nullptr: none
};

class PublishedVersion : public ::testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedVersion, DropsOneLeadingV) {
  auto v = parse_published_version(GetParam().text);
  if (GetParam().expected == nullptr) {
    EXPECT_FALSE(v.has_value()) << GetParam().text;
  } else {
    ASSERT_TRUE(v.has_value()) << GetParam().text;
    EXPECT_EQ(v->to_string(), GetParam().expected);
  }
}

// Just one lowercase "v" is removed. "vv1.2.3" therefore leaves "v1.2.3", which the strict parser
// rejects.
INSTANTIATE_TEST_SUITE_P(
    Texts, PublishedVersion,
    ::testing::Values(PublishedCase{"v1.2.3", "1.2.3"}, PublishedCase{"1.2.3", "1.2.3"},
                      PublishedCase{"v1.3.0-rc.1", "1.3.0-rc.1"}, PublishedCase{"vv1.2.3", nullptr},
                      PublishedCase{"V1.2.3", nullptr}, PublishedCase{"v1.2", nullptr},
                      PublishedCase{"latest", nullptr}));

TEST(MaxPublishedVersion, PicksHighestOfThePackageOnly) {
  // "other" 9.0.0 and "Tixline" 5.0.0 would win if names were ignored or compared without case.
  // "v1.3" and "latest" do not parse and are skipped, and the pre-release 1.3.0-rc.1 is a full
  // candidate that beats 1.2.10.
  std::vector<PackageEntry> entries = {
      {"tixline", "v1.2.0"}, {"other", "v9.0.0"},   {"tixline", "1.3.0-rc.1"}, {"tixline", "v1.3"},
      {"tixline", "latest"}, {"Tixline", "v5.0.0"}, {"tixline", "v1.2.10"},
  };
  auto best = max_published_version(entries, "tixline");
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->to_string(), "1.3.0-rc.1");

  // The final 1.3.0 outranks its own release candidate although it comes last in the list.
  entries.push_back({"tixline", "v1.3.0"});
  EXPECT_EQ(max_published_version(entries, "tixline")->to_string(), "1.3.0");
}

TEST(MaxPublishedVersion, NoneWithoutAReadableVersionOfThePackage) {
  // A readable version of another package and an unreadable one of this package must not add up to
  // a result.
  std::vector<PackageEntry> entries = {{"other", "v1.0.0"}, {"tixline", "latest"}};
  EXPECT_FALSE(max_published_version(entries, "tixline").has_value());
  EXPECT_FALSE(max_published_version({}, "tixline").has_value());
}

}  // namespace
}  // namespace tix::commands::version
