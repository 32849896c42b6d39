/*
 * Checks how client_for turns a Config into a client: a missing url, a missing token or both give
 * one and the same message, while a complete config yields a client that sends the token as a
 * Bearer header to the configured url, where a fake server records it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <tix/commands/context.hpp>
#include <tix_test/fake_server.hpp>

#include "cmd_support.hpp"

namespace tix::commands {
namespace {

using ::testing::ElementsAre;
using tix_cmd_test::chain_of;
using youtrack_config::Config;

struct MissingCase {
  std::string name;
  std::string url;
  std::string token;
};

class ClientNeedsBoth : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ClientNeedsBoth, UrlAndToken) {
  Config config;
  config.url = GetParam().url;
  config.token.assign(GetParam().token);
  // ElementsAre with a single entry also demands that the error has no further cause below it.
  EXPECT_THAT(chain_of([&] { client_for(config); }),
              ElementsAre("url and token must be set; run 'tix auth login --base-url <url>'"));
}

INSTANTIATE_TEST_SUITE_P(Settings, ClientNeedsBoth,
                         ::testing::Values(MissingCase{"EmptyToken", "https://x.example", ""},
                                           MissingCase{"EmptyUrl", "", "perm:abc"},
                                           MissingCase{"Neither", "", ""}),
                         [](const auto& info) { return info.param.name; });

TEST(ConfigClient, SendsTheStoredTokenToTheStoredUrl) {
  tix_test::FakeServer server;
  server.on("GET", "/api/users/me", tix_test::Answer::json(200, R"({"login":"me"})"));
  Config config;
  // The added slash must be gone again in the client's base_url.
  config.url = server.base_url() + "/";
  config.token.assign("perm:abc");

  const auto client = client_for(config);
  EXPECT_EQ(client.base_url(), server.base_url());
  client.get_json<nlohmann::ordered_json>("/api/users/me");
  const auto requests = server.requests_to("GET", "/api/users/me");
  // ASSERT, because the next line reads the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer perm:abc");
}

}  // namespace
}  // namespace tix::commands
