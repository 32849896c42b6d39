// The web service's configuration from options and environment.

#include <tixhub/config/http.hpp>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tix_test/env.hpp>

namespace {

using tixhub::config::HttpOverrides;

// Checks how the web service's settings are resolved from command options, environment variables
// and defaults, in that order of precedence. Each case pairs a set of overrides and an environment
// with either the expected settings or the expected error. The parameterized test applies the
// environment first, loads the configuration, and then compares whichever outcome it got with the
// one the case names. The helper that builds environments starts from all four variables unset, so
// values from the developer's shell do not leak into a case.
struct Expected {
  std::string bind_addr;
  std::string database_url;
  std::string public_base_url;
  std::optional<std::string> admin_email;
};

struct ConfigCase {
  std::string name;
  HttpOverrides overrides;
  tix_test::Env env;
  std::optional<Expected> config;  // nothing: refused
  std::string error;               // when refused
  // Number of underlying causes the error must carry: 0 when the URL counts as missing, 1 when a
  // given URL fails to parse.
  std::size_t causes = 0;
};

const tix_test::Env k_clean = {{"TIXHUB_BIND_ADDR", std::nullopt},
                               {"TIXHUB_PUBLIC_BASE_URL", std::nullopt},
                               {"TIXHUB_DATABASE_URL", std::nullopt},
                               {"TIXHUB_ADMIN_EMAIL", std::nullopt}};

// Lays the case's variables over k_clean by key, so a variable named in `extra` replaces its unset
// entry and the others stay unset.
tix_test::Env with(tix_test::Env extra) {
  tix_test::Env env = k_clean;
  for (auto& [k, v] : extra) {
    env[k] = v;
  }
  return env;
}

class LoadHttpConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(LoadHttpConfig, TakesOptionThenVariableThenDefault) {
  const auto& c = GetParam();
  tix_test::EnvGuard guard;
  // Must come before the load, which reads the environment.
  guard.set(c.env);
  try {
    const auto config = tixhub::config::load_http_config(c.overrides);
    // Reached only when loading did not throw. If the case expected a refusal, this stops the test
    // before the empty optional is dereferenced below.
    ASSERT_TRUE(c.config.has_value()) << "accepted";
    EXPECT_EQ(config.bind_addr, c.config->bind_addr);
    EXPECT_EQ(config.database_url, c.config->database_url);
    EXPECT_EQ(config.public_base_url, c.config->public_base_url);
    EXPECT_EQ(config.admin_email, c.config->admin_email);
  } catch (const common::Error& e) {
    EXPECT_FALSE(c.config.has_value()) << e.message();
    EXPECT_EQ(e.message(), c.error);
    EXPECT_EQ(e.causes().size(), c.causes);
  }
}

// Shared by two cases: a variable that is not set, and one whose bytes are not valid UTF-8, which
// is treated as if it were missing.
const std::string k_required =
    "public base URL is required (pass --public-base-url or set TIXHUB_PUBLIC_BASE_URL)";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadHttpConfig,
    ::testing::Values(
        ConfigCase{"Defaults",
                   {},
                   with({{"TIXHUB_PUBLIC_BASE_URL", "https://mcp.example.com/"}}),
                   Expected{"0.0.0.0:8080", "sqlite://tixhub.db", "https://mcp.example.com",
                            std::nullopt}},
        ConfigCase{
            "OptionsOverVariables",
            {"127.0.0.1:9", "http://localhost:9//", "sqlite:///srv/x.db"},
            with({{"TIXHUB_BIND_ADDR", "[::]:1"},
                  {"TIXHUB_PUBLIC_BASE_URL", "https://other.example.com"},
                  {"TIXHUB_DATABASE_URL", "sqlite://y.db"}}),
            Expected{"127.0.0.1:9", "sqlite:///srv/x.db", "http://localhost:9", std::nullopt}},
        ConfigCase{"VariablesOverDefaults",
                   {},
                   with({{"TIXHUB_BIND_ADDR", "[::]:1"},
                         {"TIXHUB_PUBLIC_BASE_URL", "https://h/prefix"},
                         {"TIXHUB_DATABASE_URL", "sqlite://y.db"},
                         {"TIXHUB_ADMIN_EMAIL", "  Admin@Example.COM\t"}}),
                   Expected{"[::]:1", "sqlite://y.db", "https://h/prefix", "admin@example.com"}},
        ConfigCase{"BlankAdminEmailIsNone",
                   {"x", "https://h", "d"},
                   with({{"TIXHUB_ADMIN_EMAIL", " \t "}}),
                   Expected{"x", "d", "https://h", std::nullopt}},
        ConfigCase{"NoPublicBaseUrl", {"x", std::nullopt, "d"}, k_clean, std::nullopt, k_required},
        ConfigCase{"PublicBaseUrlNotUtf8",
                   {},
                   with({{"TIXHUB_PUBLIC_BASE_URL", "https://h\xff"}}),
                   std::nullopt,
                   k_required},
        ConfigCase{"EmptyPublicBaseUrlIsGivenButInvalid",
                   {},
                   with({{"TIXHUB_PUBLIC_BASE_URL", ""}}),
                   std::nullopt,
                   "public base URL is not a valid URL: ",
                   1},
        ConfigCase{"RelativePublicBaseUrl",
                   {std::nullopt, "mcp.example.com", std::nullopt},
                   k_clean,
                   std::nullopt,
                   "public base URL is not a valid URL: mcp.example.com",
                   1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
