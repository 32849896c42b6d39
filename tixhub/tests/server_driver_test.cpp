// The call driver through a whole MCP session: argument reading, the dry-run rule per tool
// kind, error codes, and the log events of each outcome.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tixhub/server/server.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>
#include "server_fixture.hpp"

namespace driver_test {

// A read tool's arguments also hold dry_run, so that the driver can see a true value and refuse
// it, and so that body can report what reached it.
struct ReadArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  // Becomes the args field of the started event, for example issue_id=A-1.
  std::string log_summary() const {
    return tixhub::tools::util::Summary().add("issue_id", issue_id).finish();
  }
};

struct WriteArgs {
  std::string issue_id;
  std::optional<std::string> text;
  std::optional<bool> dry_run;

  // Gives only the presence of the text, never its content: "secret words" turns into
  // has_text=true. The same summary appears in the log and in the dry-run answer.
  std::string log_summary() const {
    return tixhub::tools::util::Summary()
        .add("issue_id", issue_id)
        .flag("has_text", text.has_value())
        .finish();
  }
};

}  // namespace driver_test

// The namespace is closed before this point because a specialization has to be declared in a scope
// that encloses its template. A Required field that is absent gives the missing field error; an
// Optional one that is absent stays empty. Both descriptions must come before k_rows, which uses
// these argument types.
template <>
struct youtrack_client::json::Describe<driver_test::ReadArgs> {
  using T = driver_test::ReadArgs;
  static constexpr std::string_view name = "ReadArgs";
  static constexpr auto fields = std::make_tuple(field("issue_id", &T::issue_id, Read::Required),
                                                 field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<driver_test::WriteArgs> {
  using T = driver_test::WriteArgs;
  static constexpr std::string_view name = "WriteArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required), field("text", &T::text, Read::Optional),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

namespace driver_test {
namespace {

using server_test::Exchange;
using server_test::Json;
using server_test::LogCapture;
using ::testing::ElementsAreArray;
using tixhub::server::ClientSource;
using tixhub::server::TixhubServer;
using tixhub::server::ToolContext;
using tixhub::server::ToolTable;
using tixhub::server::Transport;

// Counts entries into body across all tools. It outlives a single test, so each test that reads it
// needs a reset first: the DriverTest constructor does that, and DriverWithoutClientTest does it
// by hand.
std::atomic<int> g_body_runs = 0;
// The transport seen by the latest call of body; a test has to read it before making its next
// call.
std::atomic<Transport> g_body_transport = Transport::Stdio;

// Fails on request: the issue id names the failure.
template <typename Args>
std::string body(const ToolContext& context, Args args) {
  // Counted before the failures below, so a call whose body throws still counts as one run.
  ++g_body_runs;
  g_body_transport = context.transport;
  // The three failures cover the driver's error mapping. The RpcError must reach the caller with
  // its own code, -32602, while the ApiError and the ClientError must both become -32603 with
  // their message as text.
  if (args.issue_id == "fail-params") {
    throw tixhub::mcp::RpcError(-32602, "issue id is bad");
  }
  if (args.issue_id == "fail-api") {
    throw youtrack_client::api::ApiError::board_not_found("Team");
  }
  if (args.issue_id == "fail-http") {
    throw youtrack_client::client::ClientError::status_error(404, "http://yt/api/x", "nope");
  }
  Json out = Json::object();
  out["id"] = args.issue_id;
  // Keeps the three states apart as null, false and true, so the expected text shows exactly what
  // the driver handed over.
  out["dry_run"] = args.dry_run ? Json(*args.dry_run) : Json(nullptr);
  return tixhub::tools::util::json(out);
}

// One row for each tool kind, all with the same body, so differences between the answers come from
// the kind. On dry_run true, read_only refuses, mutation answers with a preview without running
// the body, and previewable_mutation runs the body and leaves the preview to it.
const std::vector<tixhub::server::ToolEntry> k_rows = {
    tixhub::server::read_only<ReadArgs, &body<ReadArgs>>("read_tool", "Reads."),
    tixhub::server::mutation<WriteArgs, &body<WriteArgs>>("write_tool", "Writes."),
    tixhub::server::previewable_mutation<WriteArgs, &body<WriteArgs>>("preview_tool",
                                                                      "Previews itself."),
};

// Built at the first call and kept until the program ends, so every server in these tests works on
// the same table and none outlives it.
const ToolTable& table() {
  static const ToolTable t(k_rows);
  return t;
}

class DriverTest : public ::testing::Test {
 public:
  // Public and static because DriverSourceTest, which does not use this fixture, calls it too. The
  // body never touches the client, so nothing has to listen on the address.
  static std::unique_ptr<const ClientSource> single_source() {
    return std::make_unique<const ClientSource::Single>(
        std::make_shared<const youtrack_client::client::Client>("http://127.0.0.1:9", "secret"));
  }

 protected:
  // Googletest builds a new fixture for each test, so the count starts at zero every time. Members
  // are initialised in the order of their declaration: the log capture exists before the server,
  // and the server before the exchange that refers to it.
  DriverTest() : server(single_source(), table()) { g_body_runs = 0; }

  LogCapture log;
  TixhubServer server;
  Exchange exchange{server};
};

constexpr const char* k_started = "tool call started";
constexpr const char* k_succeeded = "tool call succeeded";
constexpr const char* k_failed = "tool call failed";
constexpr const char* k_resolved = "resolved single stdio client";

// A case with text expects a success, and its code and message are unused fillers. A case without
// text expects a JSON-RPC error with that code and message. The events are the complete log of the
// call, in order.
struct CallCase {
  std::string name;
  std::string tool;
  std::string arguments;
  bool body_runs;
  std::optional<std::string> text;  // the result's one text item, or
  int code = 0;                     // the JSON-RPC error
  std::string message;
  std::vector<std::string> events;
};

class DriverCallTest : public DriverTest, public ::testing::WithParamInterface<CallCase> {};

// Sends one call through the session and compares the run count, the answer and the log, so a tool
// that answers correctly but runs or logs wrongly still fails.
TEST_P(DriverCallTest, AnswersAndLogsPerKindAndOutcome) {
  const CallCase& c = GetParam();
  const Json answer = exchange.call(c.tool, c.arguments);

  EXPECT_EQ(g_body_runs.load(), c.body_runs ? 1 : 0);
  if (c.text) {
    // The whole result is compared, so a second content item or an additional key fails the case
    // as well.
    Json expected = Json::parse(R"({"content":[{"type":"text","text":""}],"isError":false})");
    expected["content"][0]["text"] = *c.text;
    EXPECT_EQ(answer["result"], expected);
    EXPECT_FALSE(answer.contains("error"));
  } else {
    // Built as a complete object, so an error that carries more than code and message does not
    // match.
    Json expected = Json::object();
    expected["code"] = c.code;
    expected["message"] = c.message;
    EXPECT_EQ(answer["error"], expected);
  }
  // Requires exactly these events in this order; a surplus event fails the case too.
  EXPECT_THAT(log.messages(), ElementsAreArray(c.events));
}

const std::string k_read_only_refusal =
    "`read_tool` is a read-only tool and never writes to YouTrack, so `dry_run` does not apply "
    "to it; call it without `dry_run` to get the same result. Pass `dry_run: true` to a mutating "
    "tool (e.g. `apply_command`, `update_issue`, `delete_issue`) to preview a write.";

// For the read-only tool, false and null count as no dry run, and only true is refused, with the
// client already resolved and no started event. A preview by the driver logs its own event in
// place of started and succeeded. The previewable tool logs like a normal run, because to the
// driver it is one.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverCallTest,
    ::testing::Values(
        CallCase{"ReadOnlyRuns",
                 "read_tool",
                 R"({"issue_id":"A-1"})",
                 true,
                 "{\n  \"id\": \"A-1\",\n  \"dry_run\": null\n}",
                 0,
                 "",
                 {k_resolved, k_started, k_succeeded}},
        CallCase{"ReadOnlyDryRunFalseRuns",
                 "read_tool",
                 R"({"issue_id":"A-1","dry_run":false})",
                 true,
                 "{\n  \"id\": \"A-1\",\n  \"dry_run\": false\n}",
                 0,
                 "",
                 {k_resolved, k_started, k_succeeded}},
        CallCase{"ReadOnlyDryRunNullRuns",
                 "read_tool",
                 R"({"issue_id":"A-1","dry_run":null})",
                 true,
                 "{\n  \"id\": \"A-1\",\n  \"dry_run\": null\n}",
                 0,
                 "",
                 {k_resolved, k_started, k_succeeded}},
        CallCase{"ReadOnlyDryRunRefused",
                 "read_tool",
                 R"({"issue_id":"A-1","dry_run":true})",
                 false,
                 std::nullopt,
                 -32602,
                 k_read_only_refusal,
                 {k_resolved, "dry-run rejected on a read-only tool"}},
        CallCase{"MutationDryRunEnvelope",
                 "write_tool",
                 R"({"issue_id":"A-1","text":"secret words","dry_run":true})",
                 false,
                 "{\n  \"dry_run\": true,\n  \"applied\": false,\n  \"tool\": \"write_tool\",\n"
                 "  \"args\": \"issue_id=A-1 has_text=true\"\n}",
                 0,
                 "",
                 {k_resolved, "tool call previewed (dry run)"}},
        CallCase{"MutationRuns",
                 "write_tool",
                 R"({"issue_id":"A-1"})",
                 true,
                 "{\n  \"id\": \"A-1\",\n  \"dry_run\": null\n}",
                 0,
                 "",
                 {k_resolved, k_started, k_succeeded}},
        CallCase{"PreviewableHandsDryRunToBody",
                 "preview_tool",
                 R"({"issue_id":"A-1","dry_run":true})",
                 true,
                 "{\n  \"id\": \"A-1\",\n  \"dry_run\": true\n}",
                 0,
                 "",
                 {k_resolved, k_started, k_succeeded}},
        CallCase{"BodyParamsErrorUnchanged",
                 "read_tool",
                 R"({"issue_id":"fail-params"})",
                 true,
                 std::nullopt,
                 -32602,
                 "issue id is bad",
                 {k_resolved, k_started, k_failed}},
        CallCase{"ApiErrorIsInternal",
                 "write_tool",
                 R"({"issue_id":"fail-api"})",
                 true,
                 std::nullopt,
                 -32603,
                 "board 'Team' not found",
                 {k_resolved, k_started, k_failed}},
        CallCase{"ClientErrorIsInternal",
                 "read_tool",
                 R"({"issue_id":"fail-http"})",
                 true,
                 std::nullopt,
                 -32603,
                 "HTTP 404 from http://yt/api/x: nope",
                 {k_resolved, k_started, k_failed}}),
    [](const auto& info) { return info.param.name; });

struct BadArgumentsCase {
  std::string name;
  std::string tool;
  std::string arguments;
  std::string text;
};

class DriverBadArgumentsTest : public DriverTest,
                               public ::testing::WithParamInterface<BadArgumentsCase> {};

// Unreadable arguments give a normal result with isError true, not a JSON-RPC error. The empty log
// shows that they are read before the client is resolved, since a resolved client would have left
// an event.
TEST_P(DriverBadArgumentsTest, AnswerIsAnErrorResultAndNothingRuns) {
  const BadArgumentsCase& c = GetParam();
  const Json answer = exchange.call(c.tool, c.arguments);

  Json expected = Json::parse(R"({"content":[{"type":"text","text":""}],"isError":true})");
  expected["content"][0]["text"] = c.text;
  EXPECT_EQ(answer["result"], expected);
  EXPECT_EQ(g_body_runs.load(), 0);
  EXPECT_THAT(log.messages(), ::testing::IsEmpty());
}

// Two cases hold the same wrong values in opposite order: with issue_id first the message names 5,
// with text first it names 7. The first bad value in the request is reported, whatever the order
// of the described fields. A key spelled issueId is not taken for issue_id, so the required field
// counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverBadArgumentsTest,
    ::testing::Values(
        BadArgumentsCase{"MissingRequired", "read_tool", "{}",
                         "failed to deserialize parameters: missing field `issue_id`"},
        BadArgumentsCase{"KeysMatchExactly", "read_tool", R"({"issueId":"A-1"})",
                         "failed to deserialize parameters: missing field `issue_id`"},
        BadArgumentsCase{"IntegerForText", "write_tool", R"({"issue_id":5,"text":7})",
                         "failed to deserialize parameters: invalid type: integer `5`, expected "
                         "a string"},
        BadArgumentsCase{"FirstOffenderInRequestOrder", "write_tool", R"({"text":7,"issue_id":5})",
                         "failed to deserialize parameters: invalid type: integer `7`, expected "
                         "a string"},
        BadArgumentsCase{"NullForRequiredText", "read_tool", R"({"issue_id":null})",
                         "failed to deserialize parameters: invalid type: null, expected a string"},
        BadArgumentsCase{"StringForDryRun", "write_tool", R"({"issue_id":"A","dry_run":"true"})",
                         "failed to deserialize parameters: invalid type: string \"true\", "
                         "expected a boolean"}),
    [](const auto& info) { return info.param.name; });

// issue_id occurs twice, as A-1 and then B-2, and the body must get B-2. The unknown key between
// them holds nested values, which must be skipped whole without disturbing the keys after it.
TEST_F(DriverTest, UnknownKeysAreIgnoredAndDuplicateKeysKeepTheLastValue) {
  const Json answer =
      exchange.call("read_tool", R"({"issue_id":"A-1","extra":[1,{"x":null}],"issue_id":"B-2"})");
  EXPECT_EQ(answer["result"]["content"][0]["text"],
            "{\n  \"id\": \"B-2\",\n  \"dry_run\": null\n}");
}

// The name must match in full: a different case, a trailing blank, a mere prefix and the empty
// name all miss. The arguments are valid, so the error can only come from the name.
TEST_F(DriverTest, NamesOutsideTheTableAreNotFound) {
  for (const std::string name : {"Read_tool", "read_tool ", "read", ""}) {
    const Json answer = exchange.call(name, R"({"issue_id":"A-1"})");
    EXPECT_EQ(answer["error"], Json::parse(R"({"code":-32602,"message":"tool not found"})"))
        << name;
  }
  EXPECT_EQ(g_body_runs.load(), 0);
}

// The first call succeeds and the second fails inside the body, so one log holds both outcomes.
// The arguments are expected on the started event and not on the succeeded one.
TEST_F(DriverTest, OutcomeEventsCarryElapsedMillisecondsAndTheErrorText) {
  exchange.call("read_tool", R"({"issue_id":"A-1"})");
  exchange.call("read_tool", R"({"issue_id":"fail-api"})");

  const Json started = log.event(k_started);
  EXPECT_EQ(started["level"], "INFO");
  // Both calls log a started event; the value expected here belongs to the first of them.
  EXPECT_EQ(started["fields"]["args"], "issue_id=A-1");
  const Json succeeded = log.event(k_succeeded);
  EXPECT_TRUE(succeeded["fields"]["elapsed_ms"].is_number_unsigned());
  EXPECT_FALSE(succeeded["fields"].contains("args"));
  const Json failed = log.event(k_failed);
  EXPECT_EQ(failed["level"], "WARN");
  EXPECT_TRUE(failed["fields"]["elapsed_ms"].is_number_unsigned());
  EXPECT_EQ(failed["fields"]["error"], "board 'Team' not found");
}

// Uses its own capture in text format, because the span with its tool name and user is checked as
// the prefix of each line. The debug level applies to the server's events.
TEST(DriverSpanTest, EveryEventOfACallLiesInsideTheToolSpanWithItsUser) {
  LogCapture text_log("tixhub::server=debug", common::log::Format::Text);
  TixhubServer server(
      std::make_unique<const ClientSource::Single>(
          std::make_shared<const youtrack_client::client::Client>("http://127.0.0.1:9", "secret")),
      table());
  Exchange exchange(server);
  exchange.call("write_tool", R"({"issue_id":"A-1","text":"hello","dry_run":true})");

  const auto lines = text_log.lines();
  // An assertion that ends the test, since the lines are indexed right after it.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr(
                            " tool{name=write_tool user=single}: resolved single stdio client\n"));
  EXPECT_THAT(lines[1], ::testing::HasSubstr(" tool{name=write_tool user=single}: tool call "
                                             "previewed (dry run) args=issue_id=A-1 "
                                             "has_text=true\n"));
  // The comment text was part of the arguments, so this checks that the log shows no more than
  // has_text.
  for (const auto& line : lines) {
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("hello")));
  }
}

// A source shaped like the web service's: calls over HTTP, a client per call for an account,
// and a resolution that can fail.
class AccountSource final : public ClientSource {
 public:
  explicit AccountSource(bool has_instance) : m_has_instance(has_instance) {}

  Transport transport() const override { return Transport::Http; }
  std::shared_ptr<const youtrack_client::client::Client> resolve(
      const tixhub::mcp::CallContext& /*context*/, const common::log::Span& span) const override {
    // Recorded before the instance check. When the call goes on, the number appears in the span as
    // user=42, where the single source shows user=single.
    span.record("user", std::int64_t{42});
    if (!m_has_instance) {
      // Thrown as an RpcError so that the code -32600 and the message reach the caller unchanged.
      throw tixhub::mcp::RpcError(-32600, "This account has no YouTrack instance yet");
    }
    return std::make_shared<const youtrack_client::client::Client>("http://127.0.0.1:9", "t");
  }

 private:
  bool m_has_instance;
};

// Needs no expected answer, as all cases must end in the same error.
struct SourceCase {
  std::string name;
  std::string tool;
  std::string arguments;
};

class DriverWithoutClientTest : public ::testing::TestWithParam<SourceCase> {};

// Resolution comes before the dry-run rule: whatever the kind, no client means -32600 and
// nothing else happens.
TEST_P(DriverWithoutClientTest, ResolutionFailureEndsTheCallFirst) {
  // This class does not derive from DriverTest, so the shared count is reset here; otherwise runs
  // from earlier tests would be counted.
  g_body_runs = 0;
  LogCapture text_log("tixhub::server=debug", common::log::Format::Text);
  TixhubServer server(std::make_unique<const AccountSource>(false), table());
  Exchange exchange(server);
  const Json answer = exchange.call(GetParam().tool, GetParam().arguments);

  EXPECT_EQ(answer["error"],
            Json::parse(R"({"code":-32600,)"
                        R"("message":"This account has no YouTrack instance yet"})"));
  EXPECT_EQ(g_body_runs.load(), 0);
  // Not even a debug event may appear: the call ends before the driver logs a start, a preview or
  // a refusal.
  EXPECT_THAT(text_log.lines(), ::testing::IsEmpty());
}

// With a client these calls would end in four different ways: a normal run, a refusal with -32602,
// a preview by the driver and a run of the body with dry_run true. Here each must give -32600,
// which shows that the tool kind is not considered until a client is there.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverWithoutClientTest,
    ::testing::Values(
        SourceCase{"ReadOnly", "read_tool", R"({"issue_id":"A-1"})"},
        SourceCase{"ReadOnlyDryRun", "read_tool", R"({"issue_id":"A-1","dry_run":true})"},
        SourceCase{"MutationDryRun", "write_tool", R"({"issue_id":"A-1","dry_run":true})"},
        SourceCase{"Previewable", "preview_tool", R"({"issue_id":"A-1","dry_run":true})"}),
    [](const auto& info) { return info.param.name; });

// The HTTP server has to go first. g_body_transport starts as Stdio, so the Stdio check at the end
// proves something only after the first call has set the value to Http.
TEST(DriverSourceTest, BodiesSeeTheTransportOfTheirSource) {
  LogCapture text_log("tixhub::server=info", common::log::Format::Text);
  TixhubServer http(std::make_unique<const AccountSource>(true), table());
  Exchange over_http(http);
  EXPECT_EQ(over_http.call("read_tool", R"({"issue_id":"A-1"})")["result"]["isError"], false);
  EXPECT_EQ(g_body_transport.load(), Transport::Http);
  // Ends the test if nothing was logged, because the next line reads the first entry.
  ASSERT_FALSE(text_log.lines().empty());
  EXPECT_THAT(text_log.lines()[0], ::testing::HasSubstr(" tool{name=read_tool user=42}: "));

  // The second server runs while the first still exists, and both use the same table, so the
  // transport must come from each server's own source and not from the tools.
  TixhubServer stdio(DriverTest::single_source(), table());
  Exchange over_stdio(stdio);
  EXPECT_EQ(over_stdio.call("read_tool", R"({"issue_id":"A-1"})")["result"]["isError"], false);
  EXPECT_EQ(g_body_transport.load(), Transport::Stdio);
}

}  // namespace
}  // namespace driver_test
