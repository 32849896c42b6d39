// The token endpoint: code exchange, refresh rotation and their refusals, through the
// application over a real database file.

#include <gatekit/web/oauth_as/token.hpp>

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/web/auth_mw/require_bearer.hpp>

#include "web_oauth_support.hpp"

namespace db = gatekit::db;
namespace web = gatekit::web;
using gatekit_test::form_text;
using gatekit_test::k_redirect;
using gatekit_test::k_verifier;
using gatekit_test::LogCapture;
using gatekit_test::OAuthFlow;
using web::http::status;

namespace {

// ordered_json writes the keys in the order given, so the text can be compared with a response
// byte for byte.
std::string oauth_error(std::string_view error, std::string_view description) {
  return nlohmann::ordered_json{{"error", error}, {"error_description", description}}.dump();
}

// What the refusals of the token endpoint have in common: status 400, the exact OAuth error and
// no-store. The checks are EXPECTs, so one mismatch does not hide the others.
void expect_refused(const web::Response& response, std::string_view error,
                    std::string_view description) {
  EXPECT_EQ(response.status(), status::bad_request);
  EXPECT_EQ(response.message.body(), oauth_error(error, description));
  EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store");
}

// Follows one grant from the consent form to a guarded handler, checking the answer, the log, the
// stored rows and the use of the token in turn.
TEST_F(OAuthFlow, ACodeAndItsVerifierGiveATokenPairThatOpensTheBearerCheck) {
  LogCapture logs;
  const std::string code = issue_code();
  const auto response = exchange(code);
  ASSERT_EQ(response.status(), status::ok) << response.message.body();
  EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store");
  EXPECT_EQ(response.header("Content-Type").value_or(""), "application/json");
  const auto body = nlohmann::ordered_json::parse(response.message.body());
  const std::string access = body["access_token"];
  const std::string refresh = body["refresh_token"];
  EXPECT_EQ(response.message.body(),
            R"({"access_token":")" + access +
                R"(","token_type":"Bearer","expires_in":3600,"refresh_token":")" + refresh +
                R"(","scope":"offline_access"})");
  // As with client ids, 43 characters is what 32 bytes take in unpadded base64url.
  EXPECT_EQ(access.size(), 43u);
  EXPECT_NE(access, refresh);
  const auto event = logs.only("issued access + refresh token pair");
  EXPECT_EQ(event["fields"]["rotated"], false);
  EXPECT_EQ(event["fields"]["account_id"], account.id);

  // The lookup uses the SHA-256 of the token, since the rows are keyed by the hash and not by the
  // text the client holds.
  const auto row =
      db::get_valid_access_token(t.db.pool, gatekit::crypto::sha256_hex(access), db::now_unix());
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->client_id, "client-1");
  // The request named no scope, so the row stores none; the offline_access in the answer is a
  // default filled in when answering.
  EXPECT_EQ(row->scope, std::nullopt);
  // A null rotated_from marks the start of a chain: this token came from a code and not from an
  // earlier refresh token.
  EXPECT_EQ(t.db.scalar("SELECT count(*) AS v FROM refresh_tokens WHERE rotated_from IS NULL"), 1);

  // Wraps a tiny handler in the bearer check so that it can be tested without the rest of the
  // application. The handler answers with the account id from the Principal that the check leaves
  // in the request's extensions, so a matching body proves both admission and the right account.
  const auto guarded = web::wrap(
      web::sync_handler([](const web::Request& r) {
        return web::text_response(
            status::ok, std::to_string(r.extensions.get<web::auth_mw::Principal>()->account_id));
      }),
      web::auth_mw::require_bearer(t.state));
  EXPECT_EQ(gatekit_test::call(guarded,
                               gatekit_test::request_with(web::http::verb::post, "/mcp",
                                                          {{"Authorization", "Bearer " + access}}))
                .message.body(),
            std::to_string(account.id));
  // A token in the query string is no credential.
  EXPECT_EQ(gatekit_test::call(guarded, gatekit_test::request_with(web::http::verb::post,
                                                                   "/mcp?access_token=" + access))
                .status(),
            status::unauthorized);
}

TEST_F(OAuthFlow, TheCodesScopeIsCarriedIntoTheAnswer) {
  auto pairs = authorize_pairs();
  // The scope is added before decide, so the consent page and the posted form carry the same
  // value.
  pairs.emplace_back("scope", "offline_access mcp");
  const auto granted = decide("granted", pairs);
  const auto code = gatekit_test::location_query(granted.header("Location").value_or(""))["code"];
  const auto body = nlohmann::json::parse(exchange(code).message.body());
  EXPECT_EQ(body["scope"], "offline_access mcp");
  // A refresh never carries it.
  EXPECT_EQ(nlohmann::json::parse(
                refresh(body["refresh_token"].get<std::string>()).message.body())["scope"],
            "offline_access");
}

// One row of the refusal table: the form to post and the OAuth error it must give.
struct TokenRefusal {
  std::string name;
  std::vector<std::pair<std::string, std::string>> form;  // "{code}" stands for a live code
  std::string error;
  std::string description;
};

class TokenRefusals : public OAuthFlow, public ::testing::WithParamInterface<TokenRefusal> {};

// Each row starts with a live code, even where the form does not use it, so the last line can show
// that the refused request did not spend it.
TEST_P(TokenRefusals, AnswerTheOAuthErrorAndLeaveTheCodeUsable) {
  const std::string code = issue_code();
  auto form = GetParam().form;
  for (auto& [name, value] : form) {
    // The table is set up before a code exists, so the placeholder is exchanged for the real one
    // here.
    if (value == "{code}") {
      value = code;
    }
  }
  // Opened after the code was issued, so that it records just the refused request and the lookup
  // by message finds a single event.
  LogCapture logs;
  expect_refused(post_form("/token", form_text(form)), GetParam().error, GetParam().description);
  EXPECT_EQ(logs.only("oauth error response")["fields"]["error"], GetParam().error);
  EXPECT_EQ(t.db.scalar("SELECT count(*) AS v FROM access_tokens"), 0);
  // The code is claimed after the client, redirect and verifier checks have passed. If it were
  // claimed first, one mistaken request would cost the client its grant.
  EXPECT_EQ(exchange(code).status(), status::ok);
}

using Form = std::vector<std::pair<std::string, std::string>>;
// A form that would succeed once its placeholder is filled in. The rows derived from it change a
// single field, so the expected error can be traced to that field.
const Form k_exchange = {{"grant_type", "authorization_code"},
                         {"code", "{code}"},
                         {"client_id", "client-1"},
                         {"code_verifier", std::string(k_verifier)},
                         {"redirect_uri", std::string(k_redirect)}};

// Works on its own copy, so k_exchange stays as it is. A value overwrites the first field of that
// name, nullopt removes it, and a name not found leaves the form unchanged.
Form replaced(Form form, std::string_view name, std::optional<std::string> value) {
  for (auto it = form.begin(); it != form.end(); ++it) {
    if (it->first == name) {
      if (value) {
        it->second = *value;
      } else {
        // erase invalidates the iterator, so the loop must end here; the break below does that
        // before it is advanced.
        form.erase(it);
      }
      break;
    }
  }
  return form;
}

// The grant type is matched with its case, so Refresh_Token is unknown. An empty client_id counts
// as present and is refused by the comparison with the code's client, not by the check for missing
// fields. The challenge fails as its own verifier because the service hashes what it receives
// before comparing. A single added slash is enough to make the redirect differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenRefusals,
    ::testing::Values(
        TokenRefusal{"no_grant_type", replaced(k_exchange, "grant_type", std::nullopt),
                     "invalid_request", "missing grant_type"},
        TokenRefusal{"grant_type_case", replaced(k_exchange, "grant_type", "Refresh_Token"),
                     "unsupported_grant_type", "unsupported grant_type: Refresh_Token"},
        TokenRefusal{"password_grant", replaced(k_exchange, "grant_type", "password"),
                     "unsupported_grant_type", "unsupported grant_type: password"},
        TokenRefusal{"no_verifier", replaced(k_exchange, "code_verifier", std::nullopt),
                     "invalid_request",
                     "code, client_id, code_verifier, and redirect_uri are required"},
        TokenRefusal{"no_redirect", replaced(k_exchange, "redirect_uri", std::nullopt),
                     "invalid_request",
                     "code, client_id, code_verifier, and redirect_uri are required"},
        TokenRefusal{"unknown_code", replaced(k_exchange, "code", "nope"), "invalid_grant",
                     "authorization code not found"},
        TokenRefusal{"empty_client", replaced(k_exchange, "client_id", ""), "invalid_grant",
                     "authorization code was issued to a different client"},
        TokenRefusal{"redirect_trailing_slash",
                     replaced(k_exchange, "redirect_uri", std::string(k_redirect) + "/"),
                     "invalid_grant", "redirect_uri does not match the authorization request"},
        TokenRefusal{"wrong_verifier",
                     replaced(k_exchange, "code_verifier", "x" + std::string(k_verifier)),
                     "invalid_grant", "PKCE verification failed"},
        TokenRefusal{"challenge_as_verifier",
                     replaced(k_exchange, "code_verifier", gatekit_test::challenge_of(k_verifier)),
                     "invalid_grant", "PKCE verification failed"},
        TokenRefusal{"refresh_missing_client",
                     {{"grant_type", "refresh_token"}, {"refresh_token", "r"}},
                     "invalid_request",
                     "refresh_token and client_id are required"},
        TokenRefusal{"refresh_unknown",
                     {{"grant_type", "refresh_token"}, {"refresh_token", "r"}, {"client_id", "c"}},
                     "invalid_grant",
                     "refresh token is invalid, expired, or revoked"}),
    [](const auto& info) { return info.param.name; });

TEST_F(OAuthFlow, TheFormReaderRefusesOtherContentAndRepeatedKeys) {
  // Sent without post_form, which would add the form content type and hide the case.
  const auto json = gatekit_test::call(
      app, gatekit_test::request_with(web::http::verb::post, "/token",
                                      {{"Content-Type", "application/json"}}, "{}"));
  EXPECT_EQ(json.status(), status::unsupported_media_type);
  EXPECT_EQ(json.header("Cache-Control").value_or(""), "no-store");
  // The body is written out by hand with the key twice. Even two equal values are refused, so the
  // handler does not have to choose between them.
  const auto twice = post_form("/token", "grant_type=refresh_token&grant_type=refresh_token");
  EXPECT_EQ(twice.status(), status::unprocessable_entity);
  EXPECT_EQ(twice.message.body(), "Failed to deserialize form body: duplicate field `grant_type`");
}

// A code presented twice may have been copied, so the second use is refused and the tokens given
// for the first use end with it.
TEST_F(OAuthFlow, ASecondRedemptionFailsAndRevokesTheTokensOfTheFirst) {
  const std::string code = issue_code();
  const auto first = nlohmann::json::parse(exchange(code).message.body());
  LogCapture logs;
  expect_refused(exchange(code), "invalid_grant", "authorization code is expired or already used");
  EXPECT_FALSE(access_token_valid(first["access_token"].get<std::string>()));
  expect_refused(refresh(first["refresh_token"].get<std::string>()), "invalid_grant",
                 "refresh token is invalid, expired, or revoked");
  // Two tokens are counted: the access token and the refresh token from the first exchange.
  EXPECT_EQ(
      logs.only("authorization code presented again; revoked the tokens of its grant")["fields"]
                                                                                      ["revoked"],
      2);
}

TEST_F(OAuthFlow, ACodeLivesUntilItsExpirySecondInclusive) {
  const std::string at_expiry = issue_code();
  // Set one second ahead, so the exchange still succeeds if the clock ticks over once between the
  // update and the request.
  t.db.exec("UPDATE authorization_codes SET expires_at = " + std::to_string(db::now_unix() + 1));
  EXPECT_EQ(exchange(at_expiry).status(), status::ok);
  const std::string expired = issue_code();
  // The first code is already redeemed; the condition keeps its row as it is and expires just the
  // new one.
  t.db.exec("UPDATE authorization_codes SET expires_at = " + std::to_string(db::now_unix() - 1) +
            " WHERE used = 0");
  LogCapture logs;
  expect_refused(exchange(expired), "invalid_grant",
                 "authorization code is expired or already used");
  // An expired code gets the same error text as a reused one, but it was not redeemed before, so
  // there is no grant to revoke and this event must not appear.
  EXPECT_TRUE(
      logs.named("authorization code presented again; revoked the tokens of its grant").empty());
}

TEST_F(OAuthFlow, ARefreshRotatesThePairAndTheOldAccessTokenKeepsWorking) {
  LogCapture logs;
  const auto first = tokens();
  const auto response = refresh(first["refresh_token"].get<std::string>());
  ASSERT_EQ(response.status(), status::ok) << response.message.body();
  EXPECT_EQ(response.header("Cache-Control").value_or(""), "no-store");
  const auto second = nlohmann::json::parse(response.message.body());
  EXPECT_EQ(second["scope"], "offline_access");
  EXPECT_EQ(second["expires_in"], 3600);
  EXPECT_NE(second["refresh_token"], first["refresh_token"]);
  // Rotation replaces the refresh token alone. The earlier access token remains valid, so requests
  // already under way with it are not cut off.
  EXPECT_TRUE(access_token_valid(first["access_token"].get<std::string>()));
  EXPECT_TRUE(access_token_valid(second["access_token"].get<std::string>()));
  // The successor's row stores the hash of the token it replaced, and this link is what lets a
  // later replay find the chain.
  EXPECT_EQ(
      t.db.scalar("SELECT count(*) AS v FROM refresh_tokens WHERE rotated_from = '" +
                  gatekit::crypto::sha256_hex(first["refresh_token"].get<std::string>()) + "'"),
      1);
  // The capture covers tokens() and the refresh, so there are two such events; the last one
  // belongs to the refresh.
  EXPECT_EQ(logs.named("issued access + refresh token pair").back()["fields"]["rotated"], true);
  // The successor rotates in turn.
  EXPECT_EQ(refresh(second["refresh_token"].get<std::string>()).status(), status::ok);
}

// Builds the chain first, second, third and then presents first again, which by then has been
// replaced.
TEST_F(OAuthFlow, ReplayingARotatedRefreshTokenRevokesItsSuccessors) {
  const auto first = tokens();
  const auto second =
      nlohmann::json::parse(refresh(first["refresh_token"].get<std::string>()).message.body());
  const auto third =
      nlohmann::json::parse(refresh(second["refresh_token"].get<std::string>()).message.body());
  // Another grant of the same client stays untouched.
  const auto other = tokens();
  LogCapture logs;
  expect_refused(refresh(first["refresh_token"].get<std::string>()), "invalid_grant",
                 "refresh token is invalid, expired, or revoked");
  // The count is 1 and not 2: second was already revoked when it was exchanged for third, so third
  // is the one successor still live.
  EXPECT_EQ(
      logs.only(
          "rotated refresh token presented again; revoked its successors")["fields"]["revoked"],
      1);
  // third was obtained properly and not used before, yet it is refused, which shows that the
  // revocation follows the chain past its direct successor.
  expect_refused(refresh(third["refresh_token"].get<std::string>()), "invalid_grant",
                 "refresh token is invalid, expired, or revoked");
  // The other grant began with its own code, so its refresh token is not a descendant of first.
  EXPECT_EQ(refresh(other["refresh_token"].get<std::string>()).status(), status::ok);
}

// The client is compared before the token is claimed, so a request under the wrong client id does
// not use it up.
TEST_F(OAuthFlow, ARefreshOfAnotherClientIsRefusedAndTheTokenStaysUsable) {
  const auto first = tokens();
  expect_refused(refresh(first["refresh_token"].get<std::string>(), "client-2"), "invalid_grant",
                 "refresh token was issued to a different client");
  EXPECT_EQ(refresh(first["refresh_token"].get<std::string>()).status(), status::ok);
}

TEST_F(OAuthFlow, OfConcurrentRefreshesOfOneTokenOnlyOneSucceeds) {
  const std::string token = tokens()["refresh_token"];
  std::vector<std::future<web::Response>> runs;
  for (int i = 0; i < 8; ++i) {
    // launch::async puts each request on its own thread; the default policy could defer them and
    // run them one after another. Capturing by reference works because token and the fixture
    // outlive the futures, which are waited for below.
    runs.push_back(std::async(std::launch::async, [&] { return refresh(token); }));
  }
  int succeeded = 0;
  for (auto& run : runs) {
    const auto response = run.get();
    if (response.status() == status::ok) {
      ++succeeded;
    } else {
      // The losers find the token already rotated and get the same answer as for an unknown one.
      EXPECT_EQ(response.message.body(),
                oauth_error("invalid_grant", "refresh token is invalid, expired, or revoked"));
    }
  }
  EXPECT_EQ(succeeded, 1);
}

// Tests the claim at the database level, without the endpoint. The hashes are short plain strings
// because these functions store and compare them as given.
TEST(RotateRefreshToken, ClaimsTheTokenOnceAndWritesNothingForTheLoser) {
  gatekit_test::TestDb t;
  const auto account = db::create_account(t.pool, "r@example.com", "phc", false).id;
  db::insert_oauth_client(t.pool, "c", std::nullopt, "[]", std::nullopt, std::nullopt);
  const auto now = db::now_unix();
  db::insert_refresh_token(t.pool, "old", "c", account, now + 10, std::nullopt);
  const db::NewTokenPair first{"a1", "r1", "c", account, std::nullopt, now + 5, now + 9};
  const db::NewTokenPair second{"a2", "r2", "c", account, std::nullopt, now + 5, now + 9};
  // A copy of second with another client id, which does not match the client of "old".
  db::NewTokenPair other_client = second;
  other_client.client_id = "d";
  // The refusal for the wrong client leaves "old" unclaimed, as the success on the next line
  // shows.
  EXPECT_FALSE(db::rotate_refresh_token(t.pool, "old", now, other_client));
  EXPECT_TRUE(db::rotate_refresh_token(t.pool, "old", now, first));
  EXPECT_FALSE(db::rotate_refresh_token(t.pool, "old", now, second));
  // After three attempts there is one new access token and one successor, both from the successful
  // call. The claim and the inserts stand or fall together.
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM access_tokens"), 1);
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM refresh_tokens WHERE rotated_from = 'old'"), 1);
  EXPECT_EQ(t.scalar("SELECT revoked AS v FROM refresh_tokens WHERE token_hash = 'old'"), 1);
  // An expired token is not claimed.
  db::insert_refresh_token(t.pool, "stale", "c", account, now - 1, std::nullopt);
  // The time is an argument, so a token that expired one second before now can be tested without
  // waiting.
  EXPECT_FALSE(db::rotate_refresh_token(t.pool, "stale", now, second));
  // r1 is the one live descendant of "old". The second call finds it already revoked and returns
  // 0, so the count covers newly revoked tokens and repeating the call does no harm.
  EXPECT_EQ(db::revoke_refresh_token_descendants(t.pool, "old"), 1);
  EXPECT_EQ(db::revoke_refresh_token_descendants(t.pool, "old"), 0);
}

// The ways an account can lose its access, each mapped to one database call in the test below.
enum class Ending { Ban, ForcedSignOut, Disabled, Deleted };

struct AccountCase {
  std::string name;
  Ending ending;
  std::string code_description;  // what exchanging an earlier code answers
};

class EndedAccounts : public OAuthFlow, public ::testing::WithParamInterface<AccountCase> {};

// Holds a token pair and an unused code from before the ending, then checks that the code, the
// refresh token and the access token have each stopped working.
TEST_P(EndedAccounts, LoseTheirCodesTokensAndGrants) {
  const auto live = tokens();
  const std::string code = issue_code();
  // There is no default branch, so a compiler that checks enum switches can warn when a new Ending
  // is not handled.
  switch (GetParam().ending) {
    case Ending::Ban:
      db::ban_account_and_revoke_tokens(t.db.pool, account.id);
      break;
    case Ending::ForcedSignOut:
      db::force_logout_account(t.db.pool, account.id);
      break;
    case Ending::Disabled:
      db::set_account_status(t.db.pool, account.id, "disabled");
      break;
    case Ending::Deleted:
      db::delete_account(t.db.pool, account.id);
      break;
  }
  // Disabling leaves the unused code in the table, and the exchange is refused because of the
  // account's status. After the other endings no unused code remains.
  if (GetParam().ending != Ending::Disabled) {
    EXPECT_EQ(t.db.scalar("SELECT count(*) AS v FROM authorization_codes WHERE used = 0"), 0);
  }
  expect_refused(exchange(code), "invalid_grant", GetParam().code_description);
  expect_refused(refresh(live["refresh_token"].get<std::string>()), "invalid_grant",
                 "refresh token is invalid, expired, or revoked");
  EXPECT_FALSE(access_token_valid(live["access_token"].get<std::string>()));
}

// The descriptions differ because the code is gone after a ban, a forced sign-out or a deletion,
// while a disabled account's code is still found and refused at a later check.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndedAccounts,
    ::testing::Values(AccountCase{"ban", Ending::Ban, "authorization code not found"},
                      AccountCase{"forced_sign_out", Ending::ForcedSignOut,
                                  "authorization code not found"},
                      AccountCase{"disabled", Ending::Disabled, "the account is not active"},
                      AccountCase{"deleted", Ending::Deleted, "authorization code not found"}),
    [](const auto& info) { return info.param.name; });

TEST_F(OAuthFlow, AForcedSignOutLeavesTheAccountFreeToAuthorizeAgain) {
  db::force_logout_account(t.db.pool, account.id);
  // cookie() seals the session epoch of this member, and the copy made in the constructor predates
  // the sign-out. Without the reload the browser would present a session from before it. The row
  // still exists, so the optional holds a value.
  account = *db::get_account_by_id(t.db.pool, account.id);
  EXPECT_EQ(exchange(issue_code()).status(), status::ok);
}

}  // namespace
