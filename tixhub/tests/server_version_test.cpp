// get_server_version end to end in-process: the real tool table against the fake YouTrack.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix_test/fake_server.hpp>
#include <tixhub/config/config.hpp>
#include <tixhub/server/server.hpp>
#include "server_fixture.hpp"

namespace {

using server_test::Exchange;
using server_test::Json;
using tix_test::Answer;
using tix_test::FakeServer;

// Runs get_server_version through an in-process server that talks to a fake YouTrack, and checks
// both ends: the answer the caller gets and the request YouTrack receives. A test that expects a
// request scripts the fake's answer before making the call. The cases cover fields left out of the
// answer, an HTTP error, a body of the wrong type and a refused dry run.
constexpr const char* k_path = "/api/config?fields=version,build";

class ServerVersionToolTest : public ::testing::Test {
 protected:
  // Declared before the server, because members are built in this order and the server's
  // configuration takes its base URL from the fake.
  FakeServer youtrack;
  // The base URL is given with a trailing slash, yet the tests expect a single slash in the
  // request target and in the error URLs, so the slash must be dropped when base and path are
  // joined.
  tixhub::server::TixhubServer server{
      tixhub::config::Config(youtrack.base_url() + "/", common::SecretString("tok"))};
  Exchange exchange{server};
};

struct AnswerCase {
  std::string name;
  std::string body;
  std::string text;
};

class ServerVersionAnswerTest : public ServerVersionToolTest,
                                public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ServerVersionAnswerTest, ReportsVersionAndBuildOnly) {
  youtrack.on("GET", k_path, Answer::json(200, GetParam().body));
  const Json answer = exchange.call("get_server_version", "{}");
  Json expected = Json::parse(R"({"content":[{"type":"text","text":""}],"isError":false})");
  // Set after parsing, so the line breaks and quotes of the pretty-printed text need no second
  // layer of escaping inside the raw JSON.
  expected["content"][0]["text"] = GetParam().text;
  EXPECT_EQ(answer["result"], expected);

  const auto requests = youtrack.requests();
  // Stops the test on a wrong count, since the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, k_path);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
}

INSTANTIATE_TEST_SUITE_P(
    Server, ServerVersionAnswerTest,
    ::testing::Values(
        AnswerCase{"Both", R"({"version":"2026.1","build":"2026.1.100","$type":"AppConfig"})",
                   "{\n  \"version\": \"2026.1\",\n  \"build\": \"2026.1.100\"\n}"},
        AnswerCase{"NoBuild", R"({"version":"2025.3"})",
                   "{\n  \"version\": \"2025.3\",\n  \"build\": null\n}"},
        AnswerCase{"Neither", R"({})", "{\n  \"version\": null,\n  \"build\": null\n}"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ServerVersionToolTest, HttpErrorIsInternalWithTheClientText) {
  youtrack.on("GET", k_path, Answer::text(404, "no such thing"));
  // Neither `dry_run` set to false nor an unknown key stops the call: it still reaches YouTrack
  // and fails there with the 404.
  const Json answer = exchange.call("get_server_version", R"({"dry_run":false,"other":1})");
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_EQ(answer["error"]["message"],
            "HTTP 404 from " + youtrack.base_url() + k_path + ": no such thing");
  EXPECT_FALSE(answer["error"].contains("data"));
}

TEST_F(ServerVersionToolTest, UndecodableAnswerIsADecodeError) {
  youtrack.on("GET", k_path, Answer::json(200, R"({"version":7})"));
  const Json answer = exchange.call("get_server_version", "{}");
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_THAT(answer["error"]["message"].get<std::string>(),
              ::testing::StartsWith("decode response from " + youtrack.base_url() + k_path +
                                    ": invalid type: integer `7`, expected a string"));
}

TEST_F(ServerVersionToolTest, DryRunIsRefusedBeforeYouTrackIsAsked) {
  const Json answer = exchange.call("get_server_version", R"({"dry_run":true})");
  EXPECT_EQ(answer["error"]["code"], -32602);
  EXPECT_THAT(answer["error"]["message"].get<std::string>(),
              ::testing::StartsWith("`get_server_version` is a read-only tool"));
  EXPECT_TRUE(youtrack.requests().empty());
}

}  // namespace
