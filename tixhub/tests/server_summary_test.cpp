// The summary builder, result rendering and the dry-run envelope text.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <tixhub/error/error.hpp>
#include <tixhub/tools/server.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/api/core.hpp>

namespace {

using tixhub::mcp::Json;
using tixhub::tools::util::Summary;

// Fixes the exact text that the tool helpers produce, comparing whole strings so that a change in
// spacing, key order or escaping fails a test. The table-driven part pairs a function that builds
// a summary with its expected text, and one parameterized test runs each pair. The other tests
// call the envelope, JSON, error and log helpers directly and share no state, so their order does
// not matter.
struct SummaryCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // gtest accepts there, with no spaces or dashes.
  std::string name;
  // A plain function pointer, so the table's lambdas cannot capture; the summary is built when the
  // test body runs.
  std::string (*build)();
  std::string expected;
};

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, JoinsItemsAsWritten) {
  EXPECT_EQ(GetParam().build(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Util, SummaryTest,
    ::testing::Values(
        SummaryCase{"Empty", [] { return Summary().finish(); }, ""},
        SummaryCase{"ValuesUnquoted",
                    [] {
                      return Summary()
                          .add("issue_id", "PROJ-1")
                          .add("command", "State Fixed = now")
                          .finish();
                    },
                    "issue_id=PROJ-1 command=State Fixed = now"},
        SummaryCase{"AbsentOptionalsLeaveNoItem",
                    [] {
                      // An empty optional drops the key, the value and the separating space: only
                      // top holds a value here.
                      return Summary()
                          .opt("query", std::optional<std::string>())
                          .opt("top", std::optional<std::uint32_t>(10))
                          .opt("skip", std::optional<std::uint32_t>())
                          .finish();
                    },
                    "top=10"},
        SummaryCase{"EmptyGivenTextKeepsItsKey",
                    [] { return Summary().opt("query", std::optional<std::string>("")).finish(); },
                    "query="},
        SummaryCase{"FlagsAndOptionalBooleans",
                    [] {
                      // flag writes its item even for false, and opt goes by presence rather than
                      // value, so 0 is written while the empty sprints is dropped.
                      return Summary()
                          .add("minutes", std::uint32_t{30})
                          .flag("has_text", false)
                          .opt("create", std::optional<bool>(true))
                          .opt("sprints", std::optional<bool>())
                          .opt("issue_ids", std::optional<std::size_t>(0))
                          .finish();
                    },
                    "minutes=30 has_text=false create=true issue_ids=0"},
        SummaryCase{"LineBreaksStay", [] { return Summary().add("query", "a\nb").finish(); },
                    "query=a\nb"}),
    [](const auto& info) { return info.param.name; });

// With nullopt the preview key is left out altogether, not written as null.
TEST(EnvelopeTest, DeleteIssueDryRunIsSixLines) {
  EXPECT_EQ(
      tixhub::tools::util::dry_run_envelope_text("delete_issue", "issue_id=PROJ-123", std::nullopt),
      "{\n"
      "  \"dry_run\": true,\n"
      "  \"applied\": false,\n"
      "  \"tool\": \"delete_issue\",\n"
      "  \"args\": \"issue_id=PROJ-123\"\n"
      "}");
}

TEST(EnvelopeTest, PreviewComesLastAndEmptyArgsStayAString) {
  const Json preview = Json::parse(R"({"endpoint":"/api/commands/assist","commands":[]})");
  EXPECT_EQ(tixhub::tools::util::dry_run_envelope_text("apply_command", "", preview),
            "{\n"
            "  \"dry_run\": true,\n"
            "  \"applied\": false,\n"
            "  \"tool\": \"apply_command\",\n"
            "  \"args\": \"\",\n"
            "  \"preview\": {\n"
            "    \"endpoint\": \"/api/commands/assist\",\n"
            "    \"commands\": []\n"
            "  }\n"
            "}");
}

// The keys z, a, m are out of alphabetical order, so a renderer that sorted them would fail.
// Non-ASCII text and the forward slash pass through unescaped, and empty containers stay on one
// line.
TEST(RenderTest, EscapesControlCharactersOnlyAndKeepsInsertionOrder) {
  Json value = Json::object();
  value["z"] = "line\nbreak\ttab \"q\" \\ /slash \x01 Привет 🎉";
  value["a"] = Json::array();
  value["m"] = Json::object();
  EXPECT_EQ(tixhub::tools::util::json(value),
            "{\n"
            "  \"z\": \"line\\nbreak\\ttab \\\"q\\\" \\\\ /slash \\u0001 Привет 🎉\",\n"
            "  \"a\": [],\n"
            "  \"m\": {}\n"
            "}");
  EXPECT_EQ(tixhub::tools::util::json(Json::array()), "[]");
}

TEST(InternalErrorTest, MessageIsTheDisplayTextAlone) {
  const auto mapped =
      tixhub::error::internal_error(youtrack_client::api::ApiError::sprint_not_found("S1", "Team"));
  // The JSON-RPC code for an internal error.
  EXPECT_EQ(mapped.code(), -32603);
  EXPECT_EQ(mapped.message(), "sprint 'S1' not found on board 'Team'");
  EXPECT_EQ(mapped.data(), std::nullopt);
  EXPECT_EQ(tixhub::error::internal_error(std::runtime_error("disk full")).message(), "disk full");
}

TEST(LogArgsTest, FieldlessRecordsSummariseToNothing) {
  tixhub::tools::server::ServerVersionArgs args;
  // Setting dry_run must add no item to the summary.
  args.dry_run = true;
  EXPECT_EQ(tixhub::tools::util::log_summary(args), "");
}

}  // namespace
