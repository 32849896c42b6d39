/*
 * Checks where the stdio MCP command gets its base URL and its token. Each value is settled on its
 * own: the option and then the environment for the URL, the environment for the token, and the
 * stored instance for whatever is still missing. The table cases set up the environment and the
 * store, call resolve_stdio_credentials and compare either both values or the outermost error. A
 * separate test passes a config file directly and shows that it is left alone once both values are
 * known.
 */
#include <tix/commands/mcp/credentials.hpp>

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix::commands::mcp {
namespace {

using tix_cmd_test::chain_of;

// Expected when a value is missing and there is no instance to take it from; the two messages
// below belong to an instance that exists but lacks the value.
constexpr const char* k_no_instance =
    "no instance configured. Run `tix auth login --base-url <url>` to create one.";
constexpr const char* k_no_url =
    "no YouTrack base URL: pass --base-url, set YOUTRACK_BASE_URL, or run `tix auth login`";
constexpr const char* k_no_token = "no YouTrack token: set YOUTRACK_TOKEN, or run `tix auth login`";

// An absent optional and an empty string are different inputs here: `{}` means not given, "" means
// given but empty, and the cases check that both fall through to the next source.
struct CredentialCase {
  const char* name;
  std::optional<std::string> option;     // --base-url
  std::optional<std::string> env_url;    // YOUTRACK_BASE_URL
  std::optional<std::string> env_token;  // YOUTRACK_TOKEN
  std::optional<std::string> instance;   // YAML of the default instance "acme", if any
  std::string want_url;                  // when no error is expected
  std::string want_token;
  std::string want_error;  // outermost message; "" for success
};

// Lets googletest name the case in a failure message instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const CredentialCase& c) {
  return os << c.name;
}

class ResolveStdioCredentials : public tix_cmd_test::StoreTest,
                                public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(ResolveStdioCredentials, PicksEachValueFromTheFirstSourceThatHasIt) {
  const auto& c = GetParam();
  env().set("YOUTRACK_BASE_URL", c.env_url);
  env().set("YOUTRACK_TOKEN", c.env_token);
  // A case without YAML leaves the store with no instance at all, which is what leads to the "no
  // instance configured" error.
  if (c.instance) {
    write_instance("acme", *c.instance, true);
  }
  if (!c.want_error.empty()) {
    // The messages come outermost first. An empty chain means that nothing was thrown, and the
    // assertion below has to stop the test then, since front() needs an element.
    const auto chain = chain_of([&] { resolve_stdio_credentials(c.option, {}, {}); });
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.front(), c.want_error);
    return;
  }
  const auto got = resolve_stdio_credentials(c.option, {}, {});
  EXPECT_EQ(got.base_url, c.want_url);
  EXPECT_EQ(got.token.expose(), c.want_token);
}

// The trailing slash is deliberate: the URL is expected back unchanged, just like the option that
// ends in two slashes.
const std::string k_store = "url: https://store.example.com/\ntoken: store-token\n";

// A stored instance can fill one value while the other comes from elsewhere: with an empty
// YOUTRACK_TOKEN and a URL in the environment, the result is the environment's URL with
// "store-token". The byte \xff can't occur in valid UTF-8, so that variable is passed over and the
// store's URL is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveStdioCredentials,
    ::testing::Values(
        CredentialCase{"env_only_no_store",
                       {},
                       "https://env.example.com",
                       "env-token",
                       {},
                       "https://env.example.com",
                       "env-token",
                       ""},
        CredentialCase{"option_beats_env", "https://opt.example.com//", "https://env.example.com",
                       "env-token", k_store, "https://opt.example.com//", "env-token", ""},
        CredentialCase{"empty_option_counts_as_absent",
                       "",
                       "https://env.example.com",
                       "env-token",
                       {},
                       "https://env.example.com",
                       "env-token",
                       ""},
        CredentialCase{"empty_option_falls_back_to_store",
                       "",
                       {},
                       "env-token",
                       k_store,
                       "https://store.example.com/",
                       "env-token",
                       ""},
        CredentialCase{"empty_env_token_uses_store",
                       {},
                       "https://env.example.com",
                       "",
                       k_store,
                       "https://env.example.com",
                       "store-token",
                       ""},
        CredentialCase{"empty_env_token_without_store_fails",
                       {},
                       "https://env.example.com",
                       "",
                       {},
                       "",
                       "",
                       k_no_instance},
        CredentialCase{"token_only_takes_store_url",
                       {},
                       {},
                       "env-token",
                       k_store,
                       "https://store.example.com/",
                       "env-token",
                       ""},
        CredentialCase{
            "token_only_store_without_url", {}, {}, "env-token", "token: t\n", "", "", k_no_url},
        CredentialCase{"store_without_token",
                       "https://opt.example.com",
                       {},
                       {},
                       "url: https://store.example.com\n",
                       "",
                       "",
                       k_no_token},
        CredentialCase{"invalid_utf8_env_counts_as_unset",
                       {},
                       "https://\xff.example.com",
                       "env-token",
                       k_store,
                       "https://store.example.com/",
                       "env-token",
                       ""},
        CredentialCase{"nothing_anywhere", {}, {}, {}, {}, "", "", k_no_instance}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts with only the token known, so the file has to supply the URL, and then sets the URL as
// well, which removes the need for the file.
TEST_F(ResolveStdioCredentials, ExplicitConfigFileMattersOnlyWhenAValueIsMissing) {
  const auto file = root() / "single.yml";
  write_file(file, "url: https://file.example.com\ntoken: file-token\n");
  env().set("YOUTRACK_TOKEN", std::string("env-token"));

  const auto from_file = resolve_stdio_credentials({}, file, {});
  // The file holds a token too, but the one from the environment still wins.
  EXPECT_EQ(from_file.base_url, "https://file.example.com");
  EXPECT_EQ(from_file.token.expose(), "env-token");

  env().set("YOUTRACK_BASE_URL", std::string("https://env.example.com"));
  const auto missing = root() / "absent.yml";  // never read: both values are already known
  // Neither the absent path nor the name "nobody" may cause an error here, as nothing is looked up
  // in the store.
  const auto from_env = resolve_stdio_credentials({}, missing, std::string("nobody"));
  EXPECT_EQ(from_env.base_url, "https://env.example.com");
}

}  // namespace
}  // namespace tix::commands::mcp
