// The small text rules of the shell's commands: token masking, base-URL normalisation, the
// server summary and the user line.

#include <tix/commands/auth.hpp>
#include <tix/commands/config.hpp>
#include <tix/commands/server.hpp>
#include <tix/commands/user.hpp>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace tix::commands {
namespace {

struct TextCase {
  const char* name;
  std::string input;
  std::string want;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) {
  return os << c.name;
}

class MaskToken : public ::testing::TestWithParam<TextCase> {};

TEST_P(MaskToken, HidesShortTokensWhollyAndLongOnesInTheMiddle) {
  EXPECT_EQ(config::mask_token(GetParam().input), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskToken,
    ::testing::Values(TextCase{"empty", "", ""}, TextCase{"one", "a", "********"},
                      TextCase{"eight", "12345678", "********"},
                      TextCase{"nine", "123456789", "1234...6789"},
                      TextCase{"eight_multibyte", "ääääääää", "********"},
                      TextCase{"cut_by_characters", "€uro-token-ß€", "€uro...n-ß€"},
                      TextCase{"four_byte_chars", "😀😁😂😃x😄😅😆😇", "😀😁😂😃...😄😅😆😇"}),
    [](const auto& info) { return std::string(info.param.name); });

class NormalizeBaseUrl : public ::testing::TestWithParam<TextCase> {};

TEST_P(NormalizeBaseUrl, TrimsSpaceAndEveryTrailingSlash) {
  EXPECT_EQ(auth::login::normalize_base_url(GetParam().input), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeBaseUrl,
    ::testing::Values(
        TextCase{"plain", "https://a.example.com", "https://a.example.com"},
        TextCase{"spaces_and_slashes", " \t https://a.example.com/// \n", "https://a.example.com"},
        TextCase{"unicode_space", "\u00a0https://a.example.com/\u2003", "https://a.example.com"},
        TextCase{"api_path_kept", "https://A.example.com/api/", "https://A.example.com/api"},
        TextCase{"no_scheme_added", "a.example.com/", "a.example.com"},
        TextCase{"only_slashes", "///", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
  const char* name;
  youtrack_client::models::ServerConfig info;
  std::string url;
  std::string want;
};

std::ostream& operator<<(std::ostream& os, const SummaryCase& c) {
  return os << c.name;
}

class SummaryLine : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryLine, NamesVersionBuildAndUrl) {
  EXPECT_EQ(server::summary_line(GetParam().info, GetParam().url), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryLine,
    ::testing::Values(SummaryCase{"all",
                                  {"2024.3", "77"},
                                  "https://y.example.com",
                                  "YouTrack 2024.3 (build 77) at https://y.example.com"},
                      SummaryCase{"empty_build", {"2024.3", ""}, "u", "YouTrack 2024.3 at u"},
                      SummaryCase{"nothing", {std::nullopt, std::nullopt}, "", "YouTrack unknown"},
                      SummaryCase{"empty_version_kept", {"", "1"}, "", "YouTrack  (build 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserLine, ShowsTheFullNameOnlyWhenThereIsOne) {
  std::ostringstream out;
  user::print_user_line({"1", "jdoe", "Jane Doe", "", false}, out);
  user::print_user_line({"2", "solo", "", "", false}, out);
  EXPECT_EQ(out.str(), "jdoe (Jane Doe)\nsolo\n");
  EXPECT_EQ(auth::display_name("solo", ""), "solo");
}

}  // namespace
}  // namespace tix::commands
