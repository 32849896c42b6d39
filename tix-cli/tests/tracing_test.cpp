// The log filter and output format chosen at start-up.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tix/tracing.hpp>

namespace {

using common::log::Format;
using common::log::Level;

// The variables that fake_getenv can see. The map is shared by the tests here, so each test body
// replaces it as a whole before calling tracing_settings, and nothing carries over from the
// previous row.
std::map<std::string, std::string>& env() {
  static std::map<std::string, std::string> e;
  return e;
}
// Stands in for getenv: a missing name gives null, while a name set to an empty string gives a
// pointer to an empty string. The rows depend on that difference. The pointer leads into the map
// and is good only until env() is assigned again.
const char* fake_getenv(const char* name) {
  auto it = env().find(name);
  return it == env().end() ? nullptr : it->second.c_str();
}

// One question to the filter: does a message with this target and level get through?
struct Probe {
  std::string target;
  Level level;
  bool enabled;
};

// One start-up situation, with `verbose` as the number of v flags, and the probes that pin down
// the resulting filter.
struct FilterCase {
  std::string name;
  std::map<std::string, std::string> env;
  std::uint8_t verbose;
  bool is_mcp;
  std::vector<Probe> probes;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

// Builds the settings once per row and asks about each probe. A mismatch doesn't stop the loop, so
// the message has to name the target and level.
TEST_P(FilterTest, Enables) {
  env() = GetParam().env;
  const auto settings = tix::tracing_settings(GetParam().verbose, GetParam().is_mcp, fake_getenv);
  for (const auto& p : GetParam().probes) {
    EXPECT_EQ(settings.filter.enabled(p.target, p.level), p.enabled)
        << p.target << " at " << common::log::level_name(p.level);
  }
}

// With three v flags, tix, tixhub and http reach Trace while youtrack_client stays below Warn. In
// the same row tixline is off at Info although tix is on, so targets match by whole path segment
// and not by text prefix. A TIX_LOG that parses replaces the defaults instead of adding to them:
// `youtrack_client=debug` turns tix off even at Error. An unknown level or a stray byte FF brings
// back the v rule.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(
        FilterCase{"no_v_warns_for_own_targets",
                   {},
                   0,
                   false,
                   {{"tix", Level::Warn, true},
                    {"tix::commands", Level::Info, false},
                    {"tixhub::server", Level::Warn, true},
                    {"http", Level::Warn, true},
                    {"youtrack_client", Level::Warn, false},
                    {"youtrack_client", Level::Error, true}}},
        FilterCase{"vvv_traces_own_targets_only",
                   {},
                   3,
                   false,
                   {{"tix::cli", Level::Trace, true},
                    {"tixhub", Level::Trace, true},
                    {"http", Level::Trace, true},
                    {"youtrack_client::client", Level::Warn, false},
                    {"gatekit", Level::Error, true},
                    {"tixline", Level::Info, false}}},
        FilterCase{"one_v_is_info",
                   {},
                   1,
                   false,
                   {{"tix", Level::Info, true}, {"tix", Level::Debug, false}}},
        FilterCase{"two_v_is_debug",
                   {},
                   2,
                   false,
                   {{"tixhub", Level::Debug, true}, {"tixhub", Level::Trace, false}}},
        FilterCase{"mcp_defaults",
                   {},
                   0,
                   true,
                   {{"tix", Level::Info, false},
                    {"tix", Level::Warn, true},
                    {"tixhub", Level::Info, true},
                    {"http", Level::Info, true},
                    {"tixhub", Level::Debug, false}}},
        FilterCase{"mcp_with_v_uses_the_v_rule",
                   {},
                   1,
                   true,
                   {{"tix", Level::Info, true}, {"tixhub", Level::Info, true}}},
        FilterCase{"empty_variable_silences_everything",
                   {{"TIX_LOG", ""}},
                   3,
                   false,
                   {{"tix", Level::Error, false}, {"youtrack_client", Level::Error, false}}},
        FilterCase{"variable_wins_over_v",
                   {{"TIX_LOG", "youtrack_client=debug"}},
                   0,
                   false,
                   {{"youtrack_client::api", Level::Debug, true}, {"tix", Level::Error, false}}},
        FilterCase{"unparsable_variable_falls_back_to_v",
                   {{"TIX_LOG", "tix=loud"}},
                   1,
                   false,
                   {{"tix", Level::Info, true}, {"youtrack_client", Level::Warn, false}}},
        FilterCase{"non_utf8_variable_falls_back_to_v",
                   {{"TIX_LOG", "tix=\xff"}},
                   0,
                   false,
                   {{"tix", Level::Warn, true}}}),
    [](const auto& info) { return info.param.name; });

struct FormatCase {
  std::string name;
  std::map<std::string, std::string> env;
  Format format;
  bool color;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

// Verbosity and the MCP flag stay fixed, so only the environment decides the outcome.
TEST_P(FormatTest, Chooses) {
  env() = GetParam().env;
  const auto settings = tix::tracing_settings(0, false, fake_getenv);
  EXPECT_EQ(settings.format, GetParam().format);
  EXPECT_EQ(settings.color, GetParam().color);
}

// LOG_FORMAT is compared with case, so `JSON` still means text. Json output comes without colour,
// and NO_COLOR counts only when its value is not empty.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        FormatCase{"text_in_colour", {}, Format::Text, true},
        FormatCase{"json_lowercase", {{"LOG_FORMAT", "json"}}, Format::Json, false},
        FormatCase{"json_uppercase_is_text", {{"LOG_FORMAT", "JSON"}}, Format::Text, true},
        FormatCase{"no_color", {{"NO_COLOR", "1"}}, Format::Text, false},
        FormatCase{"empty_no_color_keeps_colour", {{"NO_COLOR", ""}}, Format::Text, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
