// Validation of the standard-I/O configuration.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tixhub/config/config.hpp>

namespace {

using tixhub::config::Config;

class ConfigAcceptsTest : public ::testing::TestWithParam<std::string> {};

// The URL must come back character for character: trailing slashes stay, and an upper-case scheme
// is accepted without being lowered.
TEST_P(ConfigAcceptsTest, KeepsTheUrlAsWritten) {
  const Config config(GetParam(), common::SecretString("any token"));
  EXPECT_EQ(config.base_url(), GetParam());
  EXPECT_EQ(config.token().expose(), "any token");
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigAcceptsTest,
                         ::testing::Values("https://yt.example.com", "http://127.0.0.1:8080/",
                                           "HTTPS://YT.Example.com/youtrack//"));

// has_cause tells the two kinds of refusal apart: text that does not parse as a URL carries one
// underlying cause, while a parsed URL with the wrong scheme carries none.
struct RejectCase {
  std::string url;
  std::string message;
  bool has_cause;
};

class ConfigRejectsTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ConfigRejectsTest, FailsWithTheUrlInTheMessage) {
  // The error is caught by hand because its message and its causes are both compared. FAIL covers
  // the case where the constructor throws nothing.
  try {
    Config config(GetParam().url, common::SecretString("t"));
    FAIL() << "accepted " << GetParam().url;
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), GetParam().message);
    EXPECT_EQ(e.causes().size(), GetParam().has_cause ? 1u : 0u);
  }
}

// A host without a scheme counts as an invalid URL, not as a wrong scheme. For the empty URL the
// message simply ends after the colon and space.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigRejectsTest,
    ::testing::Values(
        RejectCase{"not a url", "YouTrack base URL is not a valid URL: not a url", true},
        RejectCase{"", "YouTrack base URL is not a valid URL: ", true},
        RejectCase{"yt.example.com", "YouTrack base URL is not a valid URL: yt.example.com", true},
        RejectCase{"ftp://yt.example.com",
                   "YouTrack base URL must use http or https, not `ftp`: ftp://yt.example.com",
                   false},
        RejectCase{"file:///etc/passwd",
                   "YouTrack base URL must use http or https, not `file`: file:///etc/passwd",
                   false}));

}  // namespace
