/*
 * Tests the storage of OAuth clients, authorization codes, access tokens and refresh tokens
 * against a real migrated SQLite file. The fixture opens a new database for each test and
 * registers one account and one client, because codes and tokens refer to both. The tests then
 * insert rows through the db functions, read or consume them at a fixed time, and compare both the
 * result and the JSON log events captured meanwhile. Two parameterised suites probe the expiry
 * second. A last one runs the operations on a closed pool to check the context that each puts on
 * its error.
 */
#include <gatekit/db/oauth.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/db/accounts.hpp>
#include <gatekit/db/values.hpp>

#include "support.hpp"

namespace db = gatekit::db;
using gatekit_test::LogCapture;
using gatekit_test::TestDb;

namespace {

// Runs f and returns the messages of the exception it throws, the outermost context first and the
// database's own message last. A call that does not throw gives an empty vector, so comparing with
// an expected chain also fails when the error is missing.
std::vector<std::string> chain_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return {};
}

// Passed wherever a function takes the current time, so expiry can be tested to the exact second
// without depending on the clock.
constexpr std::int64_t k_now = 1'700'000'000;

// GoogleTest builds a new fixture object for each test, so no rows carry over between tests and
// the whole-table counts and updates below see only what their own test wrote.
class OAuth : public ::testing::Test {
 protected:
  // The account and the client must exist before any code or token: inserts that name an unknown
  // one are refused by the foreign keys.
  OAuth() {
    account = db::create_account(t.pool, "o@example.com", "phc", false).id;
    db::insert_oauth_client(t.pool, "client", std::nullopt, R"(["http://127.0.0.1/cb"])",
                            std::string("Editor"), std::nullopt);
  }
  // Stores an unused code for the fixture's account and client; a test varies only the hash and
  // the absolute expiry time.
  void add_code(std::string hash, std::int64_t expires_at) {
    db::insert_authorization_code(t.pool, hash, "client", account, "http://127.0.0.1/cb",
                                  std::string("challenge"), std::string("offline_access"),
                                  expires_at);
  }

  // Being a member, the database is already migrated when the constructor body runs.
  TestDb t;
  std::int64_t account = 0;
};

TEST_F(OAuth, ClientComesBackAsRegistered) {
  LogCapture logs("gatekit::db=trace");
  // Taken before the insert, so created_at can be equal or later but not earlier, even if the
  // second changes in between.
  auto before = db::now_unix();
  db::insert_oauth_client(t.pool, "bare", std::nullopt, "[]", std::nullopt, std::nullopt);
  auto bare = db::get_oauth_client(t.pool, "bare");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->client_id, "bare");
  EXPECT_EQ(bare->redirect_uris, "[]");
  // One expectation covers all three optional columns: it fails as soon as one of them comes back
  // with a value.
  EXPECT_FALSE(bare->client_name || bare->client_secret_hash || bare->metadata);
  EXPECT_GE(bare->created_at, before);
  EXPECT_EQ(logs.only("db: registered oauth client")["fields"]["client_id"], "bare");
  auto got = logs.only("db: get oauth client");
  EXPECT_EQ(got["fields"]["found"], true);

  EXPECT_EQ(db::get_oauth_client(t.pool, "client")->client_name, "Editor");
  EXPECT_FALSE(db::get_oauth_client(t.pool, "nobody").has_value());
}

// The fixture has already registered "client", so this second insert breaks the unique constraint
// and must throw instead of replacing the row.
TEST_F(OAuth, ClientIdIsUnique) {
  auto chain = chain_of([&] {
    db::insert_oauth_client(t.pool, "client", std::nullopt, "[]", std::nullopt, std::nullopt);
  });
  EXPECT_EQ(chain, (std::vector<std::string>{"inserting oauth client",
                                             "UNIQUE constraint failed: oauth_clients.client_id"}));
}

TEST_F(OAuth, CodeForAnUnknownAccountOrClientIsRefused) {
  auto unknown_account = chain_of([&] {
    // The fixture created the only account, so its id plus one names no account.
    db::insert_authorization_code(t.pool, "h", "client", account + 1, "u", std::nullopt,
                                  std::nullopt, k_now);
  });
  EXPECT_EQ(unknown_account, (std::vector<std::string>{"inserting authorization code",
                                                       "FOREIGN KEY constraint failed"}));
  auto unknown_client = chain_of([&] {
    db::insert_authorization_code(t.pool, "h", "nobody", account, "u", std::nullopt, std::nullopt,
                                  k_now);
  });
  // Only the outer context is compared here; the full chain was checked for the unknown account
  // above.
  EXPECT_EQ(unknown_client.front(), "inserting authorization code");
  // Neither refused insert may leave a row behind.
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM authorization_codes"), 0);
}

// Reading does not filter on state: the row comes back before and after use, with the used flag
// telling the difference. Consuming reports whether this very call took the code, so of two calls
// the first gives true and the second false.
TEST_F(OAuth, CodeIsReadWhateverItsStateAndConsumedOnce) {
  add_code("live", k_now + 600);
  auto code = db::get_authorization_code(t.pool, "live");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->client_id, "client");
  EXPECT_EQ(code->account_id, account);
  EXPECT_EQ(code->redirect_uri, "http://127.0.0.1/cb");
  EXPECT_EQ(code->code_challenge, "challenge");
  EXPECT_EQ(code->scope, "offline_access");
  EXPECT_EQ(code->expires_at, k_now + 600);
  EXPECT_FALSE(code->used);

  // Started after the insert and the first read, so the capture covers just the consuming calls
  // and the last read.
  LogCapture logs("gatekit::db=info");
  EXPECT_TRUE(db::consume_authorization_code(t.pool, "live", k_now));
  EXPECT_FALSE(db::consume_authorization_code(t.pool, "live", k_now));
  auto events = logs.named("db: consume authorization code");
  // An assertion rather than an expectation, because the next lines index into the vector.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["fields"]["consumed"], true);
  EXPECT_EQ(events[1]["fields"]["consumed"], false);
  EXPECT_TRUE(db::get_authorization_code(t.pool, "live")->used);
}

// One expiry offset and whether a code with that offset can still be consumed.
struct ConsumeCase {
  std::int64_t expires_in;  // relative to now
  bool consumed;
};

// The OAuth fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConsumeAtBoundary : public OAuth, public ::testing::WithParamInterface<ConsumeCase> {};

// A code is still good in the second in which it expires. With offset 0 it expires at 1700000000,
// equal to now, and is consumed; with offset -1 it expires at 1699999999 and is refused.
TEST_P(ConsumeAtBoundary, ExpiryIncludesTheCurrentSecond) {
  add_code("c", k_now + GetParam().expires_in);
  EXPECT_EQ(db::consume_authorization_code(t.pool, "c", k_now), GetParam().consumed);
  // A refused attempt must also leave the code unmarked, so the stored flag has to match the
  // returned answer.
  EXPECT_EQ(db::get_authorization_code(t.pool, "c")->used, GetParam().consumed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsumeAtBoundary,
                         ::testing::Values(ConsumeCase{1, true}, ConsumeCase{0, true},
                                           ConsumeCase{-1, false}));

// The expiry offset in seconds from k_now, whether the token is revoked first, and whether the
// lookup should then return it.
struct ValidityCase {
  std::int64_t expires_in;
  bool revoked;
  bool valid;
};

// Shared by the access token and refresh token tests, so both kinds are held to the same table of
// cases.
class TokenValidity : public OAuth, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(TokenValidity, AccessToken) {
  db::insert_access_token(t.pool, "at", "client", account, std::string("offline_access"),
                          k_now + GetParam().expires_in);
  if (GetParam().revoked) {
    // The statement has no WHERE clause; the token inserted above is the only row in this test's
    // table.
    t.exec("UPDATE access_tokens SET revoked = 1");
  }
  // The capture begins after the set-up, and the lookup must log its verdict exactly once, for
  // valid and invalid tokens alike.
  LogCapture logs("gatekit::db=debug");
  auto token = db::get_valid_access_token(t.pool, "at", k_now);
  EXPECT_EQ(token.has_value(), GetParam().valid);
  EXPECT_EQ(logs.only("db: validate access token")["fields"]["valid"], GetParam().valid);
  // The cases that expect no token have no fields to compare.
  if (token) {
    EXPECT_EQ(token->client_id, "client");
    EXPECT_EQ(token->account_id, account);
    EXPECT_EQ(token->scope, "offline_access");
    EXPECT_EQ(token->expires_at, k_now + GetParam().expires_in);
    EXPECT_FALSE(token->revoked);
  }
}

TEST_P(TokenValidity, RefreshToken) {
  db::insert_refresh_token(t.pool, "rt", "client", account, k_now + GetParam().expires_in,
                           std::nullopt);
  if (GetParam().revoked) {
    // Here the revocation goes through the db function, so this test also covers that revoking
    // takes effect on the lookup.
    db::revoke_refresh_token(t.pool, "rt");
  }
  LogCapture logs("gatekit::db=debug");
  EXPECT_EQ(db::get_valid_refresh_token(t.pool, "rt", k_now).has_value(), GetParam().valid);
  EXPECT_EQ(logs.only("db: validate refresh token")["fields"]["valid"], GetParam().valid);
}

// The expiry second itself still counts as valid and the second after it does not. The last case
// has an hour left but is revoked, so revocation alone is enough to refuse a token.
INSTANTIATE_TEST_SUITE_P(Cases, TokenValidity,
                         ::testing::Values(ValidityCase{3600, false, true},
                                           ValidityCase{0, false, true},
                                           ValidityCase{-1, false, false},
                                           ValidityCase{3600, true, false}));

// An unknown hash is an ordinary answer, an empty optional or false, and not an exception.
TEST_F(OAuth, UnknownTokensAreNotValid) {
  EXPECT_FALSE(db::get_valid_access_token(t.pool, "nope", k_now).has_value());
  EXPECT_FALSE(db::get_valid_refresh_token(t.pool, "nope", k_now).has_value());
  EXPECT_FALSE(db::get_authorization_code(t.pool, "nope").has_value());
  EXPECT_FALSE(db::consume_authorization_code(t.pool, "nope", k_now));
}

// A refresh token records the hash of the one it replaced. Revoking the old token does not touch
// its successor: "first" stops being valid while "second" still is and names "first" as its
// origin.
TEST_F(OAuth, RotationChainsAndRevokesTheOldToken) {
  db::insert_refresh_token(t.pool, "first", "client", account, k_now + 100, std::nullopt);
  db::insert_refresh_token(t.pool, "second", "client", account, k_now + 100, std::string("first"));
  LogCapture logs("gatekit::db=info");
  db::revoke_refresh_token(t.pool, "first");
  // Revoking again, or revoking a hash that was never stored, neither throws nor goes unlogged:
  // the three calls give three events.
  db::revoke_refresh_token(t.pool, "first");
  db::revoke_refresh_token(t.pool, "unknown");
  EXPECT_EQ(logs.named("db: revoked refresh token").size(), 3u);
  EXPECT_FALSE(db::get_valid_refresh_token(t.pool, "first", k_now).has_value());
  auto second = db::get_valid_refresh_token(t.pool, "second", k_now);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->rotated_from, "first");
  // The revoked token stays in the table with its flag set; it is not deleted.
  EXPECT_EQ(t.scalar("SELECT revoked AS v FROM refresh_tokens WHERE token_hash = 'first'"), 1);
}

// Deleting the client row must remove the codes, access tokens and refresh tokens that refer to
// it, without separate statements for them.
TEST_F(OAuth, DeletingAClientTakesItsCodesAndTokens) {
  db::insert_oauth_client(t.pool, "other", std::nullopt, "[]", std::nullopt, std::nullopt);
  add_code("mine", k_now);
  db::insert_access_token(t.pool, "at", "client", account, std::nullopt, k_now);
  db::insert_refresh_token(t.pool, "rt", "client", account, k_now, std::nullopt);
  // Belongs to the same account but to another client. It is the one access token left at the end,
  // which shows that the removal follows the client and not the account.
  db::insert_access_token(t.pool, "other-at", "other", account, std::nullopt, k_now);
  t.exec("DELETE FROM oauth_clients WHERE client_id = 'client'");
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM authorization_codes"), 0);
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM refresh_tokens"), 0);
  EXPECT_EQ(t.scalar("SELECT count(*) AS v FROM access_tokens"), 1);
}

// Each stored value here ends in "-hash", so one substring search over an event's fields finds a
// leak of any of them. The trace filter lets events of all levels into the check.
TEST_F(OAuth, EventsNeverCarryAHash) {
  LogCapture logs("gatekit::db=trace");
  add_code("code-hash", k_now);
  db::get_authorization_code(t.pool, "code-hash");
  db::consume_authorization_code(t.pool, "code-hash", k_now);
  db::insert_access_token(t.pool, "at-hash", "client", account, std::nullopt, k_now);
  db::get_valid_access_token(t.pool, "at-hash", k_now);
  // The origin of the rotation is a hash too, so it must stay out of the event as well.
  db::insert_refresh_token(t.pool, "rt-hash", "client", account, k_now, std::string("code-hash"));
  db::get_valid_refresh_token(t.pool, "rt-hash", k_now);
  db::revoke_refresh_token(t.pool, "rt-hash");
  auto events = logs.events();
  // One event for each of the eight calls above. Without this count the loop would also pass if
  // nothing had been logged.
  EXPECT_EQ(events.size(), 8u);
  for (const auto& e : events) {
    EXPECT_EQ(e["fields"].dump().find("-hash"), std::string::npos) << e.dump();
  }
  auto issued = logs.only("db: issued authorization code");
  EXPECT_EQ(issued["level"], "INFO");
  EXPECT_EQ(issued["fields"]["client_id"], "client");
  EXPECT_EQ(issued["fields"]["account_id"], account);
  EXPECT_EQ(logs.only("db: issued access token")["fields"]["account_id"], account);
  EXPECT_EQ(logs.only("db: issued refresh token")["fields"]["client_id"], "client");
  EXPECT_EQ(logs.only("db: get authorization code")["level"], "DEBUG");
}

// An operation and the context message that must head its error chain.
struct ContextCase {
  std::string context;
  std::function<void(const db::Pool&)> op;
};

// Does not use the OAuth fixture, since the operations fail before they need an account or a
// client.
class OAuthContexts : public ::testing::TestWithParam<ContextCase> {};

TEST_P(OAuthContexts, NameTheOperation) {
  // A closed pool makes each operation fail while getting a connection, before its SQL runs, so
  // the arguments in the cases need not name existing rows. The chain must be exactly two long:
  // the operation's context, then the pool's message.
  TestDb closed;
  closed.pool.close();
  EXPECT_EQ(chain_of([&] { GetParam().op(closed.pool); }),
            (std::vector<std::string>{GetParam().context, "the database pool is closed"}));
}

// One case per OAuth storage function used in these tests. A new one belongs here too, so that its
// context is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, OAuthContexts,
    ::testing::Values(
        ContextCase{"inserting oauth client",
                    [](const db::Pool& p) {
                      db::insert_oauth_client(p, "c", std::nullopt, "[]", std::nullopt,
                                              std::nullopt);
                    }},
        ContextCase{"fetching oauth client",
                    [](const db::Pool& p) { db::get_oauth_client(p, "c"); }},
        ContextCase{"inserting authorization code",
                    [](const db::Pool& p) {
                      db::insert_authorization_code(p, "h", "c", 1, "u", std::nullopt, std::nullopt,
                                                    1);
                    }},
        ContextCase{"fetching authorization code",
                    [](const db::Pool& p) { db::get_authorization_code(p, "h"); }},
        ContextCase{"consuming authorization code",
                    [](const db::Pool& p) { db::consume_authorization_code(p, "h", 1); }},
        ContextCase{
            "inserting access token",
            [](const db::Pool& p) { db::insert_access_token(p, "h", "c", 1, std::nullopt, 1); }},
        ContextCase{"fetching valid access token",
                    [](const db::Pool& p) { db::get_valid_access_token(p, "h", 1); }},
        ContextCase{
            "inserting refresh token",
            [](const db::Pool& p) { db::insert_refresh_token(p, "h", "c", 1, 1, std::nullopt); }},
        ContextCase{"fetching valid refresh token",
                    [](const db::Pool& p) { db::get_valid_refresh_token(p, "h", 1); }},
        ContextCase{"revoking refresh token",
                    [](const db::Pool& p) { db::revoke_refresh_token(p, "h"); }}));

}  // namespace
