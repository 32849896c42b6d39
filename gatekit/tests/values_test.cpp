/*
 * Checks that typed emails are reduced to one stored form, by trimming and lower-casing beyond
 * ASCII, and that the current time comes in whole seconds since the epoch.
 */
#include <gatekit/db/values.hpp>

#include <chrono>

#include <gtest/gtest.h>

namespace db = gatekit::db;

namespace {

struct EmailCase {
  std::string typed;
  std::string stored;
};

class NormalizeEmail : public ::testing::TestWithParam<EmailCase> {};

TEST_P(NormalizeEmail, TrimsUnicodeSpaceAndLowerCases) {
  EXPECT_EQ(db::normalize_email(GetParam().typed), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeEmail,
    ::testing::Values(EmailCase{" Alice@Example.COM\t", "alice@example.com"},
                      EmailCase{"\u00c9MILE@\u00c9COLE.FR", "\u00e9mile@\u00e9cole.fr"},
                      EmailCase{"\u3000\u00a0bob@x.org\u2003\n", "bob@x.org"},
                      EmailCase{"a b@X.org", "a b@x.org"},
                      // Full mapping: one capital may become two characters.
                      EmailCase{"\u0130@x", "i\u0307@x"}, EmailCase{"   ", ""}, EmailCase{"", ""}));

// The value is held between two clock readings, so a second that ticks over during the test does
// no harm.
TEST(NowUnix, IsWholeSecondsOfTheSystemClock) {
  auto before = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  auto now = db::now_unix();
  auto after = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
