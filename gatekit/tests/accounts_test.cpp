/*
 * Tests the account, token, second-factor, recovery-code and settings operations of the database
 * layer against a real database. Most tests call an operation and then check its effect through a
 * second operation or plain SQL, so that a wrong return value and a wrong row both show up.
 * LogCapture checks the log events, and chain_of() checks the messages of a failure from the
 * outermost context to the database's own text. Two parameterised suites near the end run many
 * operations through one failure check and one event check.
 */
#include <gatekit/db/accounts.hpp>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/db/values.hpp>

#include "support.hpp"

namespace db = gatekit::db;
using gatekit_test::LogCapture;
using gatekit_test::TestDb;

namespace {

// Returns the messages of the exception that f throws, outermost first. If f doesn't throw, the
// result is empty, so a test that expects a chain fails instead of passing unnoticed.
std::vector<std::string> chain_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::error_chain(e);
  }
  return {};
}

// gtest builds a new fixture for each test, so the row counts below start from this setup alone.
// The constructor adds the one OAuth client that the token helpers name in their rows; its id in
// the SQL and m_client have to agree.
class Accounts : public ::testing::Test {
 protected:
  Accounts() : m_client("client-1") {
    db_.exec(
        "INSERT INTO oauth_clients (client_id, redirect_uris, created_at) "
        "VALUES ('client-1', '[]', 0)");
  }

  // Emails are unique, so a test that needs a second account must pass an address of its own. The
  // account is not an admin, and the password text is never checked against a password here.
  std::int64_t make_account(std::string_view email = "a@example.com") {
    return db::create_account(db_.pool, email, "$argon2id$stand-in", false).id;
  }
  // The expiry lies an hour ahead, so revoked alone decides whether the token counts as live: 0
  // for live, 1 for already revoked.
  void add_access_token(std::string hash, std::int64_t account, int revoked) {
    db_.pool.acquire()->execute(
        "INSERT INTO access_tokens (token_hash, client_id, account_id, expires_at, revoked) "
        "VALUES (?, ?, ?, ?, ?)",
        hash, m_client, account, db::now_unix() + 3600, revoked);
  }
  void add_refresh_token(std::string hash, std::int64_t account, int revoked) {
    db_.pool.acquire()->execute(
        "INSERT INTO refresh_tokens (token_hash, client_id, account_id, expires_at, revoked) "
        "VALUES (?, ?, ?, ?, ?)",
        hash, m_client, account, db::now_unix() + 3600, revoked);
  }
  // The argument is pasted behind FROM and may bring its own filter: passing access_tokens WHERE
  // revoked = 0 counts the live access tokens.
  std::int64_t count(const std::string& table_and_filter) {
    return db_.scalar("SELECT count(*) AS v FROM " + table_and_filter);
  }

  TestDb db_;
  std::string m_client;
};

// The address has outer spaces, a trailing tab and a capital A with umlaut, so lowercasing only
// ASCII letters would fail the test. Capture is at trace level because the lookup event checked at
// the end is a DEBUG one; create_account is the only call made, so the lookup is part of creating.
TEST_F(Accounts, CreateStoresTheNormalisedEmailAndTheDefaults) {
  LogCapture logs("gatekit::db=trace");
  auto before = db::now_unix();
  db::Account a = db::create_account(db_.pool, "  \u00c4rger.Alice@Example.COM\t", "phc", true);
  EXPECT_EQ(a.email, "\u00e4rger.alice@example.com");
  EXPECT_EQ(a.password_hash, "phc");
  EXPECT_EQ(a.status, "active");
  EXPECT_TRUE(a.is_active());
  EXPECT_TRUE(a.is_admin);
  // Each optional converts to whether it holds a value, so this fails if any one of the three is
  // set.
  EXPECT_FALSE(a.totp_secret_enc || a.totp_enrolled_at || a.totp_last_step);
  EXPECT_EQ(a.session_epoch, 0);
  // Bracketing the time between two clock readings avoids both a fixed clock and a failure when
  // the second changes during the test.
  EXPECT_GE(a.created_at, before);
  EXPECT_LE(a.created_at, db::now_unix());

  auto created = logs.only("db: created account");
  EXPECT_EQ(created["level"], "INFO");
  EXPECT_EQ(created["fields"]["email"], "\u00e4rger.alice@example.com");
  EXPECT_EQ(created["fields"]["is_admin"], true);
  EXPECT_EQ(logs.only("db: get account by email")["level"], "DEBUG");
}

// The account is stored from a mixed-case address, so both the stored and the typed form have to
// be normalised for these lookups to match.
TEST_F(Accounts, LookupByEmailIgnoresCaseAndSurroundingSpace) {
  auto id = make_account("Bob@Example.com");
  for (std::string typed : {"bob@example.com", " BOB@EXAMPLE.COM ", "\tBob@Example.Com\n"}) {
    auto found = db::get_account_by_email(db_.pool, typed);
    ASSERT_TRUE(found.has_value()) << typed;
    EXPECT_EQ(found->id, id);
  }
  EXPECT_FALSE(db::get_account_by_email(db_.pool, "bob@example.co").has_value());
  // Only surrounding space is dropped; a space inside the address makes it a different one.
  EXPECT_FALSE(db::get_account_by_email(db_.pool, "b ob@example.com").has_value());
}

TEST_F(Accounts, EmailsThatNormaliseAlikeCollide) {
  make_account("carol@example.com");
  try {
    db::create_account(db_.pool, " CAROL@example.com", "phc", false);
    // Reached only if no exception came; without it, a successful second insert would skip the
    // checks in the handler.
    FAIL() << "created a second account";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.message(), "creating account");
    EXPECT_TRUE(e.is_constraint_violation());
    EXPECT_EQ(common::error_chain(e).back(), "UNIQUE constraint failed: accounts.email");
  }
  EXPECT_EQ(count("accounts"), 1);
}

// Deleting the only account is the telling case: a plain SQLite rowid is one above the largest
// present, so an emptied table would hand out the same id again.
TEST_F(Accounts, IdsAreNeverReused) {
  auto first = make_account("one@example.com");
  db::delete_account(db_.pool, first);
  EXPECT_GT(make_account("two@example.com"), first);
}

// stored is the last step on record, or nothing for an account that has none; given is the step to
// claim, and changed tells whether the claim should succeed.
struct StepCase {
  std::optional<std::int64_t> stored;
  std::int64_t given;
  bool changed;
};

// Accounts is a plain fixture, so the parameter support comes in through WithParamInterface rather
// than TestWithParam.
class RecordTotpStep : public Accounts, public ::testing::WithParamInterface<StepCase> {};

TEST_P(RecordTotpStep, OnlyAGreaterStepClaimsTheRow) {
  auto id = make_account();
  if (GetParam().stored) {
    // Completing an enrolment serves here as the way to put a first step on record.
    db::complete_totp_enrolment(db_.pool, id, *GetParam().stored);
  }
  EXPECT_EQ(db::record_totp_step(db_.pool, id, GetParam().given), GetParam().changed);
  // A refused claim must leave the earlier step in place, so the expected value falls back to
  // stored.
  auto expected = GetParam().changed ? GetParam().given : GetParam().stored;
  EXPECT_EQ(db::get_account_by_id(db_.pool, id)->totp_last_step, expected);
}

// In order: a first step is accepted, the same step is refused as a repeat, an older one is
// refused, and the next one is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, RecordTotpStep,
                         ::testing::Values(StepCase{std::nullopt, 5, true}, StepCase{5, 5, false},
                                           StepCase{5, 4, false}, StepCase{5, 6, true}));

// Eight threads claim step 1000 on the same account through one pool. Checking and writing have to
// be one atomic act: if they were separate, two threads could both see the row unclaimed and both
// win.
TEST_F(Accounts, ConcurrentClaimsOfOneStepHaveOneWinner) {
  auto id = make_account();
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (db::record_totp_step(db_.pool, id, 1000)) {
        ++winners;
      }
    });
  }
  // All threads must have finished before winners is compared, and a std::thread destroyed while
  // still joinable would end the program.
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(winners, 1);
}

// Walks one account through staging, enrolment, staging again and reset. A staged secret alone
// does not switch the factor on: the enrolment time and the last step stay empty until
// complete_totp_enrolment() runs.
TEST_F(Accounts, SecondFactorLifecycle) {
  auto id = make_account();
  db::Blob first{1, 2, 3};
  db::set_totp_secret(db_.pool, id, first);
  auto staged = db::get_account_by_id(db_.pool, id);
  EXPECT_EQ(staged->totp_secret_enc, first);
  EXPECT_FALSE(staged->totp_enrolled_at || staged->totp_last_step);

  auto before = db::now_unix();
  db::complete_totp_enrolment(db_.pool, id, 42);
  auto enrolled = db::get_account_by_id(db_.pool, id);
  EXPECT_GE(enrolled->totp_enrolled_at.value(), before);
  EXPECT_EQ(enrolled->totp_last_step, 42);

  // Staging a new secret switches the factor off again.
  db::Blob second{9, 9};
  db::set_totp_secret(db_.pool, id, second);
  auto restaged = db::get_account_by_id(db_.pool, id);
  EXPECT_EQ(restaged->totp_secret_enc, second);
  EXPECT_FALSE(restaged->totp_enrolled_at || restaged->totp_last_step);

  // Enrols again and adds codes so that the reset has something to clear in each place: the
  // secret, the enrolment time, the last step and the recovery codes.
  db::complete_totp_enrolment(db_.pool, id, 43);
  db::replace_recovery_codes(db_.pool, id, {"h1", "h2"});
  db::reset_totp(db_.pool, id);
  auto reset = db::get_account_by_id(db_.pool, id);
  EXPECT_FALSE(reset->totp_secret_enc || reset->totp_enrolled_at || reset->totp_last_step);
  EXPECT_EQ(count("account_recovery_codes"), 0);
}

// Makes n distinct values by numbering them from 0, so a count of 10 with the prefix old gives
// old0 to old9.
std::vector<std::string> hashes(int n, std::string_view prefix) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(fmt::format("{}{}", prefix, i));
  }
  return out;
}

// Redeems one of ten codes, which leaves 9 unused, and then replaces the set. The other account's
// single code must be neither redeemable through this account nor touched by the replacement.
TEST_F(Accounts, RecoveryCodesAreSingleUseAndReplacedWhole) {
  auto id = make_account();
  auto other = make_account("other@example.com");
  db::replace_recovery_codes(db_.pool, id, hashes(10, "old"));
  db::replace_recovery_codes(db_.pool, other, {"foreign"});

  EXPECT_TRUE(db::redeem_recovery_code(db_.pool, id, "old3"));
  EXPECT_FALSE(db::redeem_recovery_code(db_.pool, id, "old3")) << "spent";
  EXPECT_FALSE(db::redeem_recovery_code(db_.pool, id, "unknown"));
  EXPECT_FALSE(db::redeem_recovery_code(db_.pool, id, "foreign")) << "another account's code";
  EXPECT_EQ(db::count_unused_recovery_codes(db_.pool, id), 9);

  db::replace_recovery_codes(db_.pool, id, hashes(10, "new"));
  // Reads the rows directly because the count of unused codes would not reveal a spent code left
  // behind. The spent old3 has to be gone as well, so exactly ten rows remain, all unused.
  auto rows = db_.pool.acquire()->query_all(
      "SELECT code_hash, created_at, used_at FROM account_recovery_codes WHERE account_id = ?",
      [](const db::Row& r) {
        EXPECT_FALSE(r.get<std::optional<std::int64_t>>("used_at").has_value());
        return std::pair(r.get<std::string>("code_hash"), r.get<std::int64_t>("created_at"));
      },
      id);
  ASSERT_EQ(rows.size(), 10u);
  for (const auto& [hash, created] : rows) {
    EXPECT_TRUE(hash.starts_with("new")) << hash;
    // One replacement gives all of its rows the same creation time.
    EXPECT_EQ(created, rows.front().second);
  }
  EXPECT_EQ(db::count_unused_recovery_codes(db_.pool, id), 10);
  EXPECT_EQ(db::count_unused_recovery_codes(db_.pool, other), 1);
}

// The third hash repeats the first and breaks the unique constraint partway through the
// replacement. The old codes, kept1 and kept2, must still be there afterwards, so removing them
// and adding the new ones have to be one transaction.
TEST_F(Accounts, DuplicateHashUndoesTheWholeReplacement) {
  auto id = make_account();
  db::replace_recovery_codes(db_.pool, id, {"kept1", "kept2"});
  auto chain = chain_of([&] { db::replace_recovery_codes(db_.pool, id, {"n1", "n2", "n1"}); });
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "inserting recovery code");
  EXPECT_THAT(chain[1], ::testing::StartsWith("UNIQUE constraint failed"));
  EXPECT_EQ(db::count_unused_recovery_codes(db_.pool, id), 2) << "the old set is still there";
}

// Sets up four tokens for the banned account and one for a bystander. The result is 3, for a1, a2
// and r1: a3 was revoked beforehand and doesn't count, and b1 belongs to someone else.
TEST_F(Accounts, BanSetsTheStatusAndRevokesEveryLiveToken) {
  LogCapture logs("gatekit::db=info");
  auto id = make_account();
  auto bystander = make_account("b@example.com");
  add_access_token("a1", id, 0);
  add_access_token("a2", id, 0);
  add_access_token("a3", id, 1);
  add_refresh_token("r1", id, 0);
  add_access_token("b1", bystander, 0);

  EXPECT_EQ(db::ban_account_and_revoke_tokens(db_.pool, id), 3u);
  EXPECT_EQ(db::get_account_by_id(db_.pool, id)->status, "banned");
  EXPECT_FALSE(db::get_account_by_id(db_.pool, id)->is_active());
  EXPECT_EQ(count("access_tokens WHERE revoked = 0"), 1) << "the bystander's token";
  EXPECT_EQ(count("refresh_tokens WHERE revoked = 0"), 0);
  auto event = logs.only("db: banned account and revoked tokens");
  EXPECT_EQ(event["fields"]["account_id"], id);
  EXPECT_EQ(event["fields"]["revoked"], 3);

  // Goes back to active to show that the status and the tokens are separate: the live count stays
  // at 1, the bystander's.
  db::set_account_status(db_.pool, id, "active");
  EXPECT_TRUE(db::get_account_by_id(db_.pool, id)->is_active());
  EXPECT_EQ(count("access_tokens WHERE revoked = 0"), 1) << "unbanning restores no token";
}

// The first call revokes both tokens and returns 2; the second finds none and returns 0. The epoch
// still rises both times, from 0 to 2, so it doesn't depend on there being tokens to revoke.
TEST_F(Accounts, ForcedLogoutBumpsTheEpochAndKeepsTheStatus) {
  auto id = make_account();
  add_access_token("a1", id, 0);
  add_refresh_token("r1", id, 0);
  EXPECT_EQ(db::force_logout_account(db_.pool, id), 2u);
  EXPECT_EQ(db::force_logout_account(db_.pool, id), 0u);
  auto a = db::get_account_by_id(db_.pool, id);
  EXPECT_EQ(a->session_epoch, 2);
  EXPECT_EQ(a->status, "active");
}

// A failing step rolls its whole transaction back.
TEST_F(Accounts, BanIsAllOrNothing) {
  auto id = make_account();
  add_access_token("a1", id, 0);
  // Without this table, the ban fails at the step that revokes refresh tokens. The checks after it
  // show the status and the access token as they were before the call.
  db_.exec("DROP TABLE refresh_tokens");
  auto chain = chain_of([&] { db::ban_account_and_revoke_tokens(db_.pool, id); });
  EXPECT_EQ(chain, (std::vector<std::string>{"revoking account refresh tokens",
                                             "no such table: refresh_tokens"}));
  EXPECT_EQ(db::get_account_by_id(db_.pool, id)->status, "active");
  EXPECT_EQ(count("access_tokens WHERE revoked = 0"), 1);
}

// Gives two accounts one row in each of five dependent tables, deletes one account and expects the
// other's rows to survive. It works on a database of its own instead of the Accounts fixture. dir
// is declared before pool and so is destroyed after it, which keeps the directory in place while
// the pool is open.
TEST(AccountDelete, CascadesToEverythingOfTheAccount) {
  gatekit_test::TempDir dir;
  auto pool = db::open_with(dir.url(), {gatekit_test::consumer_migration()});
  // Reads the single column v, so each query has to use that alias; value() throws if no row comes
  // back.
  auto scalar = [&](const std::string& sql) {
    return pool.acquire()
        ->query_optional(sql, [](const db::Row& r) { return r.get<std::int64_t>("v"); })
        .value();
  };
  pool.acquire()->execute_script(
      "INSERT INTO oauth_clients (client_id, redirect_uris, created_at) VALUES ('c', '[]', 0)");
  auto id = db::create_account(pool, "gone@example.com", "phc", false).id;
  auto kept = db::create_account(pool, "kept@example.com", "phc", false).id;
  for (auto account : {id, kept}) {
    // Both accounts get the same recovery hash, which works only because a hash need not be unique
    // across accounts.
    db::replace_recovery_codes(pool, account, {"h"});
    auto c = pool.acquire();
    c->execute(
        "INSERT INTO authorization_codes (code_hash, client_id, account_id, redirect_uri, "
        "expires_at) VALUES (?, 'c', ?, 'https://x', 9)",
        fmt::format("code{}", account), account);
    // The expiry of 9 lies far in the past, which doesn't matter here, as the checks count rows
    // without looking at it.
    c->execute(
        "INSERT INTO access_tokens (token_hash, client_id, account_id, expires_at) "
        "VALUES (?, 'c', ?, 9)",
        fmt::format("at{}", account), account);
    c->execute(
        "INSERT INTO refresh_tokens (token_hash, client_id, account_id, expires_at) "
        "VALUES (?, 'c', ?, 9)",
        fmt::format("rt{}", account), account);
    c->execute("INSERT INTO upstream_instances (account_id, base_url) VALUES (?, 'https://yt')",
               account);
  }
  LogCapture logs("gatekit::db=info");
  EXPECT_TRUE(db::delete_account(pool, id));
  // Each table held two rows and must now hold one. The second query ties that row to the kept
  // account, since a total of 1 would also result from deleting the wrong one.
  for (std::string table : {"account_recovery_codes", "authorization_codes", "access_tokens",
                            "refresh_tokens", "upstream_instances"}) {
    EXPECT_EQ(scalar("SELECT count(*) AS v FROM " + table), 1) << table;
    EXPECT_EQ(
        scalar(fmt::format("SELECT count(*) AS v FROM {} WHERE account_id = {}", table, kept)), 1)
        << table;
  }
  EXPECT_EQ(logs.only("db: deleted account and cascaded credentials")["fields"]["deleted"], true);

  // Clearing the capture leaves only the second deletion to be found. Deleting an account that is
  // already gone returns false and still logs the event, with deleted set to false.
  logs.clear();
  EXPECT_FALSE(db::delete_account(pool, id));
  EXPECT_EQ(logs.only("db: deleted account and cascaded credentials")["fields"]["deleted"], false);
}

// No account exists in this test, so 999 matches nothing. Setters must pass silently, claims and
// redemptions return false, and counts return 0; the last check makes sure that no call created a
// row.
TEST_F(Accounts, UnknownIdsAreNoError) {
  EXPECT_FALSE(db::get_account_by_id(db_.pool, 999).has_value());
  EXPECT_NO_THROW(db::update_password(db_.pool, 999, "phc"));
  EXPECT_NO_THROW(db::set_account_status(db_.pool, 999, "active"));
  EXPECT_NO_THROW(db::set_totp_secret(db_.pool, 999, {1}));
  EXPECT_NO_THROW(db::complete_totp_enrolment(db_.pool, 999, 1));
  EXPECT_FALSE(db::record_totp_step(db_.pool, 999, 1));
  EXPECT_FALSE(db::redeem_recovery_code(db_.pool, 999, "h"));
  EXPECT_EQ(db::count_unused_recovery_codes(db_.pool, 999), 0);
  EXPECT_NO_THROW(db::reset_totp(db_.pool, 999));
  EXPECT_EQ(db::ban_account_and_revoke_tokens(db_.pool, 999), 0u);
  EXPECT_EQ(db::force_logout_account(db_.pool, 999), 0u);
  EXPECT_EQ(count("accounts"), 0);
}

TEST_F(Accounts, PasswordUpdateReplacesTheHash) {
  auto id = make_account();
  db::update_password(db_.pool, id, "new-phc");
  EXPECT_EQ(db::get_account_by_id(db_.pool, id)->password_hash, "new-phc");
}

// Creation times are overwritten because accounts made within the same second would tie by chance.
// With early at 100 and the two others at 200, the tie goes to the higher id, so the order is
// same2, same1, early.
TEST_F(Accounts, AdminListIsNewestFirstThenHigherId) {
  auto early = make_account("early@example.com");
  auto same1 = make_account("same1@example.com");
  auto same2 = make_account("same2@example.com");
  db_.exec(fmt::format("UPDATE accounts SET created_at = 100 WHERE id = {}", early));
  db_.exec(fmt::format("UPDATE accounts SET created_at = 200 WHERE id IN ({}, {})", same1, same2));
  // Only the middle row is enrolled, so the flags below also show that each one belongs to the
  // right account.
  db::complete_totp_enrolment(db_.pool, same1, 1);

  LogCapture logs("gatekit::db=debug");
  auto rows = db::list_admin_account_rows(db_.pool);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, same2);
  EXPECT_EQ(rows[1].id, same1);
  EXPECT_EQ(rows[2].id, early);
  EXPECT_FALSE(rows[0].totp_enrolled);
  EXPECT_TRUE(rows[1].totp_enrolled);
  EXPECT_EQ(rows[2].email, "early@example.com");
  EXPECT_EQ(rows[2].status, "active");
  EXPECT_EQ(rows[2].created_at, 100);
  EXPECT_EQ(logs.only("db: listed admin account rows")["fields"]["count"], 3);
}

// Setting a twice must leave one row with the second value. B comes before a because capital
// letters have smaller byte values, 66 against 97; an order that ignored case would put a first.
TEST_F(Accounts, SettingsUpsertAndListInBinaryOrder) {
  LogCapture logs("gatekit::db=info");
  db::set_setting(db_.pool, "a", "first");
  db::set_setting(db_.pool, "a", "second");
  db::set_setting(db_.pool, "B", "upper");
  auto settings = db::list_settings(db_.pool);
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].key, "B");
  EXPECT_EQ(settings[1].key, "a");
  EXPECT_EQ(settings[1].value, "second");
  for (const auto& e : logs.named("db: set setting")) {
    EXPECT_FALSE(e["fields"].contains("value")) << "a setting's value is never logged";
  }
}

// Every operation reports a failure under its own phrase.
struct ContextCase {
  // The phrase expected at the head of the chain, above the pool's own message.
  std::string context;
  std::function<void(const db::Pool&)> op;
};

class AccountContexts : public ::testing::TestWithParam<ContextCase> {};

// Closing the pool makes each operation fail before it reaches any data, so the arguments need not
// name existing rows. The chain must have exactly two entries, the operation's phrase and the
// cause.
TEST_P(AccountContexts, NameTheOperation) {
  TestDb t;
  t.pool.close();
  auto chain = chain_of([&] { GetParam().op(t.pool); });
  EXPECT_EQ(chain, (std::vector<std::string>{GetParam().context, "the database pool is closed"}));
}

// Operations that run in a transaction are listed with the phrase for starting it, since a closed
// pool stops them there. Later steps have phrases of their own: the duplicate-hash test sees
// inserting recovery code from the same function that reports starting recovery-code transaction
// here. A new operation needs a case in this list to be covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountContexts,
    ::testing::Values(
        ContextCase{"creating account",
                    [](const db::Pool& p) { db::create_account(p, "x@y", "h", false); }},
        ContextCase{"fetching account by id",
                    [](const db::Pool& p) { db::get_account_by_id(p, 1); }},
        ContextCase{"fetching account by email",
                    [](const db::Pool& p) { db::get_account_by_email(p, "x@y"); }},
        ContextCase{"updating account password",
                    [](const db::Pool& p) { db::update_password(p, 1, "h"); }},
        ContextCase{"deleting account", [](const db::Pool& p) { db::delete_account(p, 1); }},
        ContextCase{"updating account status",
                    [](const db::Pool& p) { db::set_account_status(p, 1, "active"); }},
        ContextCase{"staging TOTP secret",
                    [](const db::Pool& p) { db::set_totp_secret(p, 1, {}); }},
        ContextCase{"completing TOTP enrolment",
                    [](const db::Pool& p) { db::complete_totp_enrolment(p, 1, 1); }},
        ContextCase{"recording spent TOTP step",
                    [](const db::Pool& p) { db::record_totp_step(p, 1, 1); }},
        ContextCase{"starting recovery-code transaction",
                    [](const db::Pool& p) { db::replace_recovery_codes(p, 1, {}); }},
        ContextCase{"redeeming recovery code",
                    [](const db::Pool& p) { db::redeem_recovery_code(p, 1, "h"); }},
        ContextCase{"counting unused recovery codes",
                    [](const db::Pool& p) { db::count_unused_recovery_codes(p, 1); }},
        ContextCase{"starting TOTP-reset transaction",
                    [](const db::Pool& p) { db::reset_totp(p, 1); }},
        ContextCase{"starting revoke transaction",
                    [](const db::Pool& p) { db::ban_account_and_revoke_tokens(p, 1); }},
        ContextCase{"starting force-logout transaction",
                    [](const db::Pool& p) { db::force_logout_account(p, 1); }},
        ContextCase{"listing admin account rows",
                    [](const db::Pool& p) { db::list_admin_account_rows(p); }},
        ContextCase{"listing settings", [](const db::Pool& p) { db::list_settings(p); }},
        ContextCase{"setting setting", [](const db::Pool& p) { db::set_setting(p, "k", "v"); }}));

// SQLite keeps text in an INTEGER column when it can't be converted to a number, so the update
// goes through. The mismatch has to surface when the row is read, with the column and both types
// named, rather than turn into a wrong time.
TEST_F(Accounts, RowThatDoesNotFitTheRecordIsAnError) {
  auto id = make_account();
  db_.exec(fmt::format("UPDATE accounts SET created_at = 'yesterday' WHERE id = {}", id));
  EXPECT_EQ(chain_of([&] { db::get_account_by_id(db_.pool, id); }),
            (std::vector<std::string>{"fetching account by id",
                                      "column `created_at`: expected INTEGER, found TEXT"}));
}

// message picks out the event to check, and fields lists each field it must have besides the
// message. op receives the id of an account made for the case.
struct EventCase {
  std::string message;
  std::string level;
  std::vector<std::string> fields;
  std::function<void(const db::Pool&, std::int64_t id)> op;
};

class AccountEvents : public ::testing::TestWithParam<EventCase> {};

// One event after success, with exactly the documented fields: never a hash or a secret.
TEST_P(AccountEvents, CarryOnlyTheirFields) {
  // The account is created before the capture starts, so the events of its creation can't mix with
  // those of the operation.
  TestDb t;
  auto id = db::create_account(t.pool, "e@example.com", "phc", false).id;
  LogCapture logs("gatekit::db=trace");
  GetParam().op(t.pool, id);
  auto event = logs.only(GetParam().message);
  EXPECT_EQ(event["level"], GetParam().level);
  std::vector<std::string> keys;
  for (const auto& [k, v] : event["fields"].items()) {
    // The message is already checked by finding the event, so it is left out of the comparison.
    if (k != "message") {
      keys.push_back(k);
    }
  }
  // Matches the whole set in any order, so an extra field fails the test just as a missing one
  // does.
  EXPECT_THAT(keys, ::testing::UnorderedElementsAreArray(GetParam().fields));
}

// The account is fresh, with no second factor, codes or tokens, so several cases also show that
// the event is logged when there is little to do: redeeming h finds no code, and the forced logout
// has no token to revoke. The id parameter is unnamed in the settings cases, as settings belong to
// no account.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountEvents,
    ::testing::Values(
        EventCase{"db: get account by id",
                  "DEBUG",
                  {"id", "found"},
                  [](const db::Pool& p, std::int64_t id) { db::get_account_by_id(p, id); }},
        EventCase{"db: updated account password",
                  "INFO",
                  {"account_id"},
                  [](const db::Pool& p, std::int64_t id) { db::update_password(p, id, "h"); }},
        EventCase{
            "db: set account status",
            "INFO",
            {"account_id", "status"},
            [](const db::Pool& p, std::int64_t id) { db::set_account_status(p, id, "active"); }},
        EventCase{"db: staged TOTP secret for enrolment",
                  "INFO",
                  {"account_id"},
                  [](const db::Pool& p, std::int64_t id) {
                    // The secret's bytes are passed in, yet account_id is the only field allowed
                    // in the event.
                    db::set_totp_secret(p, id, {1, 2});
                  }},
        EventCase{
            "db: completed TOTP enrolment",
            "INFO",
            {"account_id"},
            [](const db::Pool& p, std::int64_t id) { db::complete_totp_enrolment(p, id, 3); }},
        EventCase{"db: recorded spent TOTP step",
                  "DEBUG",
                  {"account_id", "step"},
                  [](const db::Pool& p, std::int64_t id) { db::record_totp_step(p, id, 3); }},
        EventCase{
            "db: replaced recovery codes",
            "INFO",
            {"account_id", "count"},
            [](const db::Pool& p, std::int64_t id) { db::replace_recovery_codes(p, id, {"h"}); }},
        EventCase{"db: recovery code use",
                  "INFO",
                  {"account_id", "redeemed"},
                  [](const db::Pool& p, std::int64_t id) { db::redeem_recovery_code(p, id, "h"); }},
        EventCase{"db: reset second factor (cleared TOTP and recovery codes)",
                  "INFO",
                  {"account_id"},
                  [](const db::Pool& p, std::int64_t id) { db::reset_totp(p, id); }},
        EventCase{"db: forced logout (revoked tokens, bumped session epoch)",
                  "INFO",
                  {"account_id", "revoked"},
                  [](const db::Pool& p, std::int64_t id) { db::force_logout_account(p, id); }},
        EventCase{"db: listed settings",
                  "DEBUG",
                  {"count"},
                  [](const db::Pool& p, std::int64_t) { db::list_settings(p); }},
        EventCase{"db: set setting", "INFO", {"key"}, [](const db::Pool& p, std::int64_t) {
                    // With key as the only permitted field, a value that reached the log as a
                    // field would fail this case.
                    db::set_setting(p, "k", "secret value");
                  }}));

}  // namespace
