/*
 * Checks that get_server_config turns one GET of the version and build fields into a ServerConfig,
 * and that a refused request surfaces as a client error carrying the server's text.
 */
#include <youtrack_client/api/server.hpp>

#include <optional>
#include <string>

#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* k_path = "/api/config?fields=version,build";

struct ConfigCase {
  std::string name;
  std::string body;
  models::ServerConfig expected;
};

class ServerConfigTest : public ApiTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ServerConfigTest, OneReadOfVersionAndBuild) {
  // The route is registered by path alone, so the requested fields are pinned by the log check
  // below and not by the route match.
  server.on("GET", "/api/config", Answer::json(200, GetParam().body));
  EXPECT_EQ(get_server_config(client), GetParam().expected);
  EXPECT_THAT(sent(), ElementsAre(std::string("GET ") + k_path));
}

// A null build and an absent one both become nullopt, and the extra $type member in the first body
// does not disturb the result.
INSTANTIATE_TEST_SUITE_P(
    Server, ServerConfigTest,
    ::testing::Values(
        ConfigCase{"Both",
                   R"({"version":"2026.1","build":"2026.1.7","$type":"AppConfig"})",
                   {"2026.1", "2026.1.7"}},
        ConfigCase{"NullBuild", R"({"version":"2025.3","build":null})", {"2025.3", std::nullopt}},
        ConfigCase{"Neither", "{}", {std::nullopt, std::nullopt}}),
    [](const auto& info) { return info.param.name; });

using ServerConfigErrorTest = ApiTest;

TEST_F(ServerConfigErrorTest, KeepsTheClientText) {
  server.on("GET", "/api/config", Answer::text(403, "no access"));
  const auto error = api_error_of([&] { get_server_config(client); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_EQ(error.message(), "HTTP 403 from " + server.base_url() + k_path + ": no access");
}

}  // namespace
}  // namespace youtrack_client::api::testing
