// The bearer check in front of the MCP endpoint, over a real database file.

#include <gatekit/web/auth_mw/require_bearer.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>

#include "web_support.hpp"

namespace db = gatekit::db;
namespace web = gatekit::web;
namespace auth_mw = gatekit::web::auth_mw;
using gatekit_test::call;
using gatekit_test::LogCapture;
using gatekit_test::request_with;

namespace {

// The whole header value, compared as one text: the two raw literals join into it, so the order of
// the parameters and the comma and space between them are part of what the tests hold fixed.
constexpr std::string_view k_challenge =
    R"(Bearer resource_metadata="https://mcp.example.com/.well-known/oauth-protected-resource", )"
    R"(scope="offline_access", error="invalid_token")";

// Each test gets a fresh fixture with its own account and client. A test mints a token, sends a
// request through the guarded handler, and then reads the response and what the handler left in
// the fixture.
class BearerCheck : public ::testing::Test {
 public:
  BearerCheck() {
    // The password hash is never checked here, so its text does not matter. The account and the
    // client are created first because each minted token names both.
    account = db::create_account(t.db.pool, "a@example.com", "phc", false).id;
    db::insert_oauth_client(t.db.pool, "client-1", std::nullopt, R"(["http://localhost/cb"])",
                            std::nullopt, std::nullopt);
  }

  // A token stored in its hashed form, expiring `expires_in` seconds from now.
  std::string mint(std::int64_t expires_in = 3600, std::optional<std::string> scope = {}) {
    // The caller gets the raw token while the insert gets only its SHA-256 in hex, so a request
    // succeeds only if the check hashes the presented token the same way.
    std::string token = gatekit::crypto::generate_token();
    // The expiry is absolute: mint(-1) stores a second that has already passed, mint(0) the
    // current one.
    db::insert_access_token(t.db.pool, gatekit::crypto::sha256_hex(token), "client-1", account,
                            scope, db::now_unix() + expires_in);
    return token;
  }

  // The layer around a handler that answers 200 with what it saw of the Principal.
  web::Handler guarded() {
    // The lambda captures the fixture by pointer, so the handler must not outlive it; send()
    // builds and uses one within a single test.
    return web::wrap(web::sync_handler([this](const web::Request& request) {
                       // Copied out because the pointer leads into the request, which is gone once
                       // the call ends. No Principal gives nothing, the same value as when the
                       // handler never ran, so refusal tests check the response as well.
                       seen = request.extensions.get<auth_mw::Principal>() != nullptr
                                  ? std::optional(*request.extensions.get<auth_mw::Principal>())
                                  : std::nullopt;
                       seen_authorization =
                           std::string(request.header("Authorization").value_or(""));
                       return web::text_response(web::http::status::ok, "inner");
                     }),
                     auth_mw::require_bearer(t.state));
  }

  // Wraps a new handler for each request; what carries over between two sends in one test is the
  // database and the recorded fields.
  web::Response send(std::vector<std::pair<std::string, std::string>> headers) {
    return call(guarded(), request_with(web::http::verb::post, "/mcp", std::move(headers)));
  }

  gatekit_test::TestState t;
  std::int64_t account = 0;
  std::optional<auth_mw::Principal> seen;
  std::string seen_authorization;
};

// One expectation for each refusal, used both for responses of the layer and for unauthorized()
// called directly. The reason for a refusal must not show in the response. A missing header reads
// as empty text and so fails the comparison instead of throwing.
void expect_challenge(const web::Response& response) {
  EXPECT_EQ(response.status(), web::http::status::unauthorized);
  EXPECT_EQ(response.header("WWW-Authenticate").value_or(""), k_challenge);
  EXPECT_EQ(response.header("Content-Type").value_or(""), "text/plain; charset=utf-8");
  EXPECT_EQ(response.message.body(), "Unauthorized");
}

TEST_F(BearerCheck, AdmitsALiveTokenWithItsPrincipalAndLeavesTheRequestAlone) {
  const std::string token = mint(3600, "offline_access");
  const auto response = send({{"Authorization", "Bearer " + token}});
  EXPECT_EQ(response.status(), web::http::status::ok);
  EXPECT_EQ(response.message.body(), "inner");
  ASSERT_TRUE(seen.has_value());
  // Compares account, client and scope together; they must match what mint stored with the token,
  // as the request itself carries nothing but the token.
  EXPECT_EQ(*seen, (auth_mw::Principal{account, "client-1", "offline_access"}));
  // The layer must hand the header on unchanged, scheme included.
  EXPECT_EQ(seen_authorization, "Bearer " + token);
}

// A token minted without a scope must reach the handler as an absent scope, not as empty text.
TEST_F(BearerCheck, ScopeIsAbsentWhenTheRowHasNone) {
  const auto response = send({{"Authorization", "Bearer " + mint()}});
  EXPECT_EQ(response.status(), web::http::status::ok);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->scope, std::nullopt);
}

// One case for the header parser alone, which needs neither a database nor the layer.
struct Extraction {
  std::string name;
  std::vector<std::string> authorization;  // header values, in order
  std::optional<std::string> token;        // what bearer_token reads
};

class BearerTokens : public ::testing::TestWithParam<Extraction> {};

TEST_P(BearerTokens, ReadsOnlyTheFirstHeaderInTheTwoAcceptedSpellings) {
  web::RequestMessage headers;
  for (const auto& value : GetParam().authorization) {
    // insert adds another field of the same name, where set would replace the earlier one and
    // leave the two-header cases with a single value.
    headers.insert(web::http::field::authorization, value);
  }
  EXPECT_EQ(auth_mw::bearer_token(headers), GetParam().token);
}

// The scheme must be "Bearer" or "bearer" followed by a space; a tab does not count. Blanks around
// the rest are dropped: "Bearer  \tabc \t " gives "abc", and "Bearer    " leaves nothing, so no
// token. In first_of_two the Basic header decides, though a good bearer value follows. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BearerTokens,
    ::testing::Values(Extraction{"none", {}, std::nullopt},
                      Extraction{"capital", {"Bearer abc"}, "abc"},
                      Extraction{"small", {"bearer abc"}, "abc"},
                      Extraction{"all_capitals", {"BEARER abc"}, std::nullopt},
                      Extraction{"mixed_case", {"BeArEr abc"}, std::nullopt},
                      Extraction{"tab_for_space", {"Bearer\tabc"}, std::nullopt},
                      Extraction{"basic", {"Basic dXNlcjpwYXNz"}, std::nullopt},
                      Extraction{"only_spaces", {"Bearer    "}, std::nullopt},
                      Extraction{"scheme_alone", {"Bearer"}, std::nullopt},
                      Extraction{"padded", {"Bearer  \tabc \t "}, "abc"},
                      Extraction{"high_byte", {"Bearer ab\xc3\xa9"}, std::nullopt},
                      Extraction{"first_of_two", {"Basic x", "Bearer abc"}, std::nullopt},
                      Extraction{"second_ignored", {"Bearer abc", "Bearer other"}, "abc"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BearerCheck, WithoutAUsableTokenAnswersTheChallengeAndReadsNoDatabase) {
  // Created before the requests so that it captures the events they log.
  LogCapture logs;
  for (const auto& headers : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {}, {{"Authorization", "Basic dXNlcjpwYXNz"}}, {{"Authorization", "Bearer   "}}}) {
    const auto response = send(headers);
    expect_challenge(response);
  }
  EXPECT_FALSE(seen.has_value());
  const auto refusals = logs.named("rejecting unauthenticated /mcp request");
  // Three requests, one refusal event each.
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(refusals[0]["fields"]["error"], "missing or malformed bearer token");
  // The absence of the lookup's own event is the evidence that the refusal came before the
  // database.
  EXPECT_TRUE(logs.named("db: validate access token").empty());
}

// Holds a function, not a token, because the parameters exist before the fixture does and each
// token must be made against that test's own database.
struct Invalid {
  std::string name;
  std::function<std::string(BearerCheck&)> token;
};

// Adds the parameter through WithParamInterface, since BearerCheck already derives from Test and
// TestWithParam would bring in a second Test base.
class InvalidTokens : public BearerCheck, public ::testing::WithParamInterface<Invalid> {};

TEST_P(InvalidTokens, AllGetTheSameChallenge) {
  LogCapture logs;
  const std::string token = GetParam().token(*this);
  const auto response = send({{"Authorization", "Bearer " + token}});
  expect_challenge(response);
  EXPECT_FALSE(seen.has_value());
  // The log entry, too, is the same for each of these cases, but differs from the one for a
  // missing or malformed token.
  EXPECT_EQ(logs.only("rejecting unauthenticated /mcp request")["fields"]["error"],
            "the access token is invalid, expired, or revoked");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidTokens,
    ::testing::Values(Invalid{"random",
                              [](BearerCheck&) { return gatekit::crypto::generate_token(); }},
                      Invalid{"expired_a_second_ago", [](BearerCheck& c) { return c.mint(-1); }},
                      Invalid{"revoked",
                              [](BearerCheck& c) {
                                const std::string token = c.mint();
                                // Must follow mint, as the update touches only rows that already
                                // exist. It needs no WHERE because this test has minted just one
                                // token.
                                c.t.db.exec("UPDATE access_tokens SET revoked = 1");
                                return token;
                              }},
                      Invalid{"refresh_token",
                              [](BearerCheck& c) {
                                // Client, account and expiry would all pass; the token is refused
                                // only because it was stored as a refresh token.
                                const std::string token = gatekit::crypto::generate_token();
                                db::insert_refresh_token(
                                    c.t.db.pool, gatekit::crypto::sha256_hex(token), "client-1",
                                    c.account, db::now_unix() + 3600, std::nullopt);
                                return token;
                              }}),
    [](const auto& info) { return info.param.name; });

TEST_F(BearerCheck, ATokenIsValidThroughItsExpirySecond) {
  // Expiring this very second, or in the next (the clock may tick between mint and check).
  const auto response = send({{"Authorization", "Bearer " + mint(0)}});
  EXPECT_EQ(response.status(), web::http::status::ok);
}

TEST_F(BearerCheck, AFailedLookupIs500WithoutBodyOrChallenge) {
  LogCapture logs;
  const std::string token = mint();
  // Dropped after minting, which still needs the table; the lookup then fails in the database
  // instead of finding no row.
  t.db.exec("DROP TABLE access_tokens");
  const auto response = send({{"Authorization", "Bearer " + token}});
  EXPECT_EQ(response.status(), web::http::status::internal_server_error);
  EXPECT_EQ(response.message.body(), "");
  // A challenge would tell the client that its token is bad, which a failed lookup cannot know.
  EXPECT_FALSE(response.header("WWW-Authenticate").has_value());
  const auto event = logs.only("access-token lookup failed");
  EXPECT_EQ(event["level"], "ERROR");
  // Only the start is compared, since the rest comes from the underlying failure.
  EXPECT_THAT(event["fields"]["error"].get<std::string>(),
              ::testing::StartsWith("fetching valid access token"));
}

// No trailing slash and three of them must both give exactly k_challenge. The reason "why" must
// not appear, as the expected body is fixed.
TEST(Challenge, NamesTheMetadataWithOneSlashWhateverTheBaseUrlEndsIn) {
  for (const std::string base : {"https://mcp.example.com", "https://mcp.example.com///"}) {
    const web::HttpConfig config("127.0.0.1:0", "sqlite::memory:", base, std::nullopt);
    expect_challenge(auth_mw::unauthorized(config, "why"));
  }
}

}  // namespace
