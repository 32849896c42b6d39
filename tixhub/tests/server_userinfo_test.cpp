// A base URL with a password in it reaches YouTrack as given, and no MCP error text or log
// line shows the password.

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
using server_test::LogCapture;
using tix_test::Answer;
using tix_test::FakeServer;

constexpr const char* k_path = "/api/config?fields=version,build";

std::string with_password(const std::string& base) {
  std::string url = base;
  url.insert(url.find("://") + 3, "alice:s3cret@");
  return url;
}

TEST(ServerUserinfo, ErrorTextsAndLogsHideThePassword) {
  FakeServer youtrack;
  LogCapture log;
  tixhub::server::TixhubServer server{
      tixhub::config::Config(with_password(youtrack.base_url()), common::SecretString("tok"))};
  Exchange exchange{server};
  youtrack.on("GET", k_path, Answer::text(404, "no such thing"));

  const Json answer = exchange.call("get_server_version", "{}");
  const std::string shown = "http://***@127.0.0.1:" + std::to_string(youtrack.port());
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_EQ(answer["error"]["message"], "HTTP 404 from " + shown + k_path + ": no such thing");
  EXPECT_EQ(log.event("tool call failed")["fields"]["error"],
            "HTTP 404 from " + shown + k_path + ": no such thing");
  for (const auto& line : log.lines()) {
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("s3cret")));
  }
  EXPECT_EQ(youtrack.requests().at(0).header("Authorization"), "Bearer tok");
}

TEST(ServerUserinfo, RefusedBaseUrlHidesThePassword) {
  try {
    tixhub::config::Config("ftp://alice:s3cret@host/", common::SecretString("tok"));
    FAIL() << "an ftp base URL was accepted";
  } catch (const common::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "YouTrack base URL must use http or https, not `ftp`: ftp://***@host/");
  }
}

}  // namespace
