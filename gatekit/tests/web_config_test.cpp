/*
 * Checks how settings given as text are normalised or refused: the public base URL, the addresses
 * built from it, its host and port, and the two 32-byte keys. Most checks are tables of an input
 * with its expected outcome, run by one shared test body. An absent value has two meanings here:
 * for an authority it means that the URL yields none, for a key that it was accepted. The
 * functions are called directly, with no database or request, so the cases do not depend on each
 * other.
 */
#include <gatekit/web/config.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/web/session.hpp>

namespace web = gatekit::web;

namespace {

TEST(HttpConfig, DropsEveryTrailingSlashOfThePublicBaseUrlAndKeepsTheRest) {
  // The spaces around the bind address are deliberate: only the slashes at the end of the base URL
  // are trimmed, and the other values stay as given.
  const web::HttpConfig config(" 0.0.0.0:1 ", "sqlite://x.db", "https://mcp.example.com/base//",
                               std::string("a@b.c"));
  EXPECT_EQ(config.bind_addr, " 0.0.0.0:1 ");
  EXPECT_EQ(config.database_url, "sqlite://x.db");
  EXPECT_EQ(config.public_base_url, "https://mcp.example.com/base");
  EXPECT_EQ(config.admin_email, "a@b.c");
}

struct PublicUrlCase {
  std::string base;
  std::string path;
  std::string url;
};

class PublicUrl : public ::testing::TestWithParam<PublicUrlCase> {};

TEST_P(PublicUrl, JoinsWithExactlyOneSlash) {
  const web::HttpConfig config("b", "d", GetParam().base, std::nullopt);
  EXPECT_EQ(config.public_url(GetParam().path), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Cases, PublicUrl,
                         ::testing::Values(PublicUrlCase{"https://mcp.example.com", "/token",
                                                         "https://mcp.example.com/token"},
                                           PublicUrlCase{"https://mcp.example.com/", "token",
                                                         "https://mcp.example.com/token"},
                                           PublicUrlCase{"https://h/prefix/", "//instance",
                                                         "https://h/prefix/instance"},
                                           PublicUrlCase{"https://h", "", "https://h/"}));

struct AuthorityCase {
  std::string base;
  std::optional<std::string> authority;
};

class PublicAuthority : public ::testing::TestWithParam<AuthorityCase> {};

TEST_P(PublicAuthority, IsTheHostAndAnyPortThatIsNotTheDefault) {
  EXPECT_EQ(web::public_authority(GetParam().base), GetParam().authority);
}

// A port is left out only when it is the default of its own scheme, 443 for https and 80 for http,
// so 8443 stays. The host comes back in lower case and an IPv6 address keeps its brackets. A URL
// without a host, a text without a scheme and a port above 65535 give nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublicAuthority,
    ::testing::Values(AuthorityCase{"https://mcp.example.com", "mcp.example.com"},
                      AuthorityCase{"https://mcp.example.com:443/base", "mcp.example.com"},
                      AuthorityCase{"http://localhost:8080", "localhost:8080"},
                      AuthorityCase{"http://localhost:80", "localhost"},
                      AuthorityCase{"https://MCP.Example.com:8443", "mcp.example.com:8443"},
                      AuthorityCase{"http://[::1]:9000/", "[::1]:9000"},
                      AuthorityCase{"mailto:someone@example.com", std::nullopt},
                      AuthorityCase{"file:///tmp/x", std::nullopt},
                      AuthorityCase{"mcp.example.com", std::nullopt},
                      AuthorityCase{"https://h:99999", std::nullopt}));

// The chain lists the error messages from the outermost to its cause, so both the wording and the
// nesting are checked.
struct KeyCase {
  std::string name;
  std::string text;
  std::optional<std::vector<std::string>> chain;  // nothing: accepted
};

// 32 bytes, 1 to 32.
constexpr std::string_view k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// Builds the same cases for either key: bad base64 is reported under the variable's name, a wrong
// length under the key's description. 32 bytes encode to 44 characters, the last being "=", so
// cutting at 43 removes just the padding. Empty text is valid base64 and fails only on its length.
std::vector<KeyCase> key_cases(std::string_view variable, std::string_view what) {
  const std::string prefix(what);
  const std::string base64 = std::string(variable) + " is not valid base64";
  return {
      {"Padded", std::string(k_key), std::nullopt},
      {"SurroundedBySpaceAndNewline", "  " + std::string(k_key) + "\n", std::nullopt},
      {"Unpadded", std::string(k_key.substr(0, 43)),
       std::vector<std::string>{base64, "invalid length 43: padding is required"}},
      {"UrlAlphabet", "-_" + std::string(k_key.substr(2)),
       std::vector<std::string>{base64, "invalid character at offset 0"}},
      {"SixteenBytes", "AAECAwQFBgcICQoLDA0ODw==",
       std::vector<std::string>{prefix + " must decode to 32 bytes, got 16"}},
      {"Empty", "", std::vector<std::string>{prefix + " must decode to 32 bytes, got 0"}},
  };
}

// Returns nothing when f completes, which is how the table marks an accepted key.
std::optional<std::vector<std::string>> chain_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return std::nullopt;
}

TEST(KeyDecoding, MasterAndSessionKeysFollowOneRuleWithTheirOwnMessages) {
  for (const auto& c : key_cases("GATEKIT_MASTER_KEY", "master key")) {
    SCOPED_TRACE(c.name);
    // The expectations inside the lambda run only if decoding succeeds; for a refused key the
    // exception skips them and the chain alone is compared.
    EXPECT_EQ(chain_of([&] {
                const auto key = gatekit::crypto::decode_master_key(c.text);
                EXPECT_EQ(key.size(), 32u);
                // The first and last byte of k_key, showing that the content and its order
                // survive, not just the length.
                EXPECT_EQ(key.data()[0], 1);
                EXPECT_EQ(key.data()[31], 32);
              }),
              c.chain);
  }
  for (const auto& c : key_cases("GATEKIT_SESSION_KEY", "session key")) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chain_of([&] {
                const auto key = web::session::decode_session_key(c.text);
                EXPECT_EQ(key.size(), 32u);
              }),
              c.chain);
  }
}

}  // namespace
