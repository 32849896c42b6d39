// The /mcp mount of the web service, in process over a real database file: the transport's
// Host and Origin settings, the bearer check in front of it, sessions bound to the account that
// opened them, and tool calls on the calling account's own stored instance, read afresh at each
// call.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gatekit/web/config.hpp>
#include <tix_test/fake_server.hpp>
#include <tixhub/mcp/protocol.hpp>
#include <tixhub/web/mcp.hpp>
#include <tixhub/web/run_http.hpp>

#include "web_fixture.hpp"

namespace {

namespace http = boost::beast::http;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using tixhub::mcp::Json;
using web_test::WebState;

// Sends JSON-RPC posts through the router built by build_router and follows them through the
// bearer check, the Host and Origin check, the session lookup and the tool call. A test first gets
// a token for an account, then opens a session with initialize, and passes the returned session id
// with later posts. Tool calls end at a fake upstream server that records its requests, so a test
// can see what was sent and with which token. A separate table checks the host and origin lists
// derived from the public URL.
const std::string k_init =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
    R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
// Needs no arguments but does need the upstream, which makes it the smallest call that shows whose
// instance is used.
const std::string k_version_call =
    R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_server_version",)"
    R"("arguments":{}}})";
constexpr std::string_view k_server_config = R"({"version":"2024.3","build":"12345"})";

struct McpOptionsCase {
  std::string public_base_url;
  std::vector<std::string> hosts;
};

class McpOptionsTable : public ::testing::TestWithParam<McpOptionsCase> {};

TEST_P(McpOptionsTable, AdmitLoopbackNamesAndThePublicAuthority) {
  const auto& c = GetParam();
  const gatekit::web::HttpConfig config("127.0.0.1:0", "sqlite::memory:", c.public_base_url,
                                        std::nullopt);
  const auto options = tixhub::web::mcp_options(config);
  EXPECT_THAT(options.allowed_hosts, ElementsAreArray(c.hosts));
  // Compared with the value held by config, not with the case's input, so the origin must have the
  // form that HttpConfig keeps.
  EXPECT_THAT(options.allowed_origins, ElementsAreArray({config.public_base_url}));
}

INSTANTIATE_TEST_SUITE_P(
    PublicBaseUrls, McpOptionsTable,
    ::testing::Values(McpOptionsCase{"https://mcp.example.com",
                                     {"localhost", "127.0.0.1", "::1", "mcp.example.com"}},
                      McpOptionsCase{"https://mcp.example.com:8443/",
                                     {"localhost", "127.0.0.1", "::1", "mcp.example.com:8443"}},
                      McpOptionsCase{"http://127.0.0.1:9000",
                                     {"localhost", "127.0.0.1", "::1", "127.0.0.1:9000"}}));

class McpMount : public ::testing::Test {
 protected:
  McpMount() : app(tixhub::web::build_router(web.state)) {}

  struct Answer {
    unsigned status = 0;
    std::string session;
    std::string body;
    std::string challenge;
    // Meant for JSON-RPC replies; the plain text "Unauthorized" of a 401 does not parse.
    Json json() const { return Json::parse(body); }
  };

  // An empty token, session or origin leaves its header out altogether instead of sending it
  // blank. The default host is a loopback name, so tests that are not about Host pass that check.
  Answer post(const std::string& body, const std::string& token, const std::string& session = {},
              std::string host = "127.0.0.1:8080", std::string origin = {}) {
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Host", std::move(host)},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"}};
    if (!token.empty()) {
      headers.emplace_back("Authorization", "Bearer " + token);
    }
    if (!session.empty()) {
      headers.emplace_back("Mcp-Session-Id", session);
    }
    if (!origin.empty()) {
      headers.emplace_back("Origin", std::move(origin));
    }
    const auto response = web_test::call(
        app, web_test::request_with(http::verb::post, "/mcp", std::move(headers), body));
    // The answer is read from the message body, so a streamed reply would leave nothing useful to
    // compare; this catches it at the source.
    EXPECT_EQ(response.stream, nullptr);
    Answer out;
    out.status = response.message.result_int();
    out.body = response.message.body();
    // A missing header becomes an empty string, which is how open() notices that no session was
    // given.
    out.session = std::string(response.header("Mcp-Session-Id").value_or(""));
    out.challenge = std::string(response.header("WWW-Authenticate").value_or(""));
    return out;
  }

  std::string open(const std::string& token) {
    const Answer answer = post(k_init, token);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(answer.status, 200u) << answer.body;
    EXPECT_FALSE(answer.session.empty());
    return answer.session;
  }

  // web has to come before app, as the constructor builds the router from web.state.
  WebState web;
  gatekit::web::Handler app;
};

TEST_F(McpMount, RequestsWithoutAValidTokenGetTheChallengeBeforeTheTransport) {
  const std::int64_t id = web.account("a@example.com");
  // The session is real and was opened with a valid token, so the refusals below can be due to the
  // token alone.
  const std::string session = open(web.token(id));
  // The empty string sends no Authorization header; the other sends one with a token that was
  // never issued. Both must get the same answer.
  for (const std::string& token : {std::string(), std::string("not-a-token")}) {
    const Answer answer = post(k_version_call, token, session);
    EXPECT_EQ(answer.status, 401u);
    EXPECT_EQ(answer.body, "Unauthorized");
    EXPECT_THAT(answer.challenge,
                HasSubstr("resource_metadata=\"https://mcp.example.com/.well-known/"
                          "oauth-protected-resource\""));
  }
}

TEST_F(McpMount, HostAndOriginAreCheckedBehindTheBearerCheck) {
  const std::string token = web.token(web.account("a@example.com"));
  struct Case {
    std::string host;
    std::string origin;
    unsigned status;
  };
  // The token is valid in each case, so a 403 comes from Host or Origin. Loopback hosts match with
  // any of the ports tried, and [::1] matches ::1. Host names compare without regard to case, and
  // port 443 on https equals no port. The last case fails on its scheme alone: http is not the
  // https origin.
  const std::vector<Case> cases = {
      {"[::1]:8080", "", 200},
      {"localhost:1234", "", 200},
      {"mcp.example.com", "https://mcp.example.com", 200},
      {"MCP.example.com", "https://mcp.example.com:443", 200},
      {"evil.example.net", "", 403},
      {"127.0.0.1:8080", "https://evil.example.net", 403},
      {"127.0.0.1:8080", "http://mcp.example.com", 403},
  };
  for (const auto& c : cases) {
    const Answer answer = post(k_init, token, "", c.host, c.origin);
    EXPECT_EQ(answer.status, c.status) << c.host << " " << c.origin << ": " << answer.body;
  }
}

TEST_F(McpMount, ASessionAnswersOnlyTheAccountThatOpenedIt) {
  const std::int64_t a = web.account("a@example.com");
  const std::int64_t b = web.account("b@example.com");
  const std::string token_a = web.token(a);
  const std::string session = open(token_a);
  const std::string ping = R"({"jsonrpc":"2.0","id":3,"method":"ping"})";

  // The other account asks first, so the 200 that follows also shows that its refused request did
  // not close the session.
  const Answer other = post(ping, web.token(b), session);
  EXPECT_EQ(other.status, 404u) << other.body;
  // A second token of the same account is the same caller.
  const Answer same = post(ping, web.token(a), session);
  EXPECT_EQ(same.status, 200u) << same.body;
  EXPECT_EQ(same.json()["result"], Json::object());
}

TEST_F(McpMount, EachCallUsesTheAccountsInstanceAsStoredAtThatMoment) {
  tix_test::FakeServer youtrack;
  youtrack.on("GET", "/api/config", tix_test::Answer::json(200, std::string(k_server_config)));
  const std::int64_t id = web.account("a@example.com");
  const std::string session = open(web.token(id));

  const Answer before = post(k_version_call, web.token(id), session);
  // A JSON-RPC error travels in the body of a normal 200 reply; -32600 is the code for an invalid
  // request.
  ASSERT_EQ(before.status, 200u) << before.body;
  EXPECT_EQ(before.json()["error"]["code"], -32600);
  EXPECT_EQ(before.json()["error"]["message"],
            "This account has no YouTrack instance yet, so there is nothing to call. Add one "
            "(base URL + permanent token) at https://mcp.example.com/instance, then try again.");

  // Stored while the session is already open, and the next call uses that same session, so nothing
  // about the instance may be fixed at initialize.
  web.store_instance(id, youtrack.base_url(), "perm:account-a");
  const Answer after = post(k_version_call, web.token(id), session);
  ASSERT_EQ(after.status, 200u) << after.body;
  EXPECT_EQ(after.json()["result"]["isError"], false) << after.body;
  const auto sent = youtrack.requests_to("GET", "/api/config");
  // Exactly one request: the refused call before the row existed sent nothing upstream. Its
  // Authorization header holds the stored token, not the bearer token the caller used for /mcp.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer perm:account-a");

  tixhub::db::delete_youtrack_instance(web.pool(), id);
  const Answer removed = post(k_version_call, web.token(id), session);
  EXPECT_EQ(removed.json()["error"]["code"], -32600) << removed.body;
}

TEST_F(McpMount, AttachmentsFromServerPathsAreRefused) {
  tix_test::FakeServer youtrack;
  const std::int64_t id = web.account("a@example.com");
  // An instance is stored first so that the refusal cannot be the one for a missing instance.
  web.store_instance(id, youtrack.base_url(), "perm:account-a");
  const std::string session = open(web.token(id));
  const Answer answer = post(
      R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"add_issue_attachment",)"
      R"("arguments":{"issue_id":"DEMO-1","file_path":"/etc/passwd"}}})",
      web.token(id), session);
  ASSERT_EQ(answer.status, 200u) << answer.body;
  // -32602 is the JSON-RPC code for invalid parameters. The empty request list below shows that
  // the argument was refused before anything went upstream.
  EXPECT_EQ(answer.json()["error"]["code"], -32602) << answer.body;
  EXPECT_THAT(answer.json()["error"]["message"].get<std::string>(),
              HasSubstr("file_path is not accepted over HTTP"));
  EXPECT_TRUE(youtrack.requests().empty());
}

}  // namespace
