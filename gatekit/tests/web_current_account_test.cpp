// The signed-in account lookup over a real database file.

#include <gatekit/web/accounts/current_account.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/db/accounts.hpp>

#include "web_support.hpp"

namespace db = gatekit::db;
namespace session = gatekit::web::session;
namespace web = gatekit::web;
using gatekit_test::LogCapture;
using gatekit_test::run_blocking;

namespace {

// Runs the lookup as a request would, from a Cookie header. Sessions are sealed with the signer of
// the same state that the lookup reads, so their signatures match unless a test alters the text.
class CurrentAccount : public ::testing::Test {
 public:
  CurrentAccount() { account = db::create_account(t.db.pool, "a@example.com", "phc", false).id; }

  std::optional<db::Account> lookup(const std::optional<std::string>& cookie) {
    web::RequestMessage headers;
    if (cookie) {
      // Without a cookie the header is left out entirely, rather than sent empty.
      headers.set(web::http::field::cookie, *cookie);
    }
    return run_blocking(web::accounts::current_account(t.state, headers));
  }
  std::string cookie_for(const session::BrowserSession& s) const {
    return "gatekit_session=" + s.seal(t.state->signer);
  }

  gatekit_test::TestState t;
  std::int64_t account = 0;
};

TEST_F(CurrentAccount, IsTheActiveAccountWhoseEpochTheSessionCarries) {
  LogCapture logs;
  // A new account starts at epoch 0, so a session carrying 0 is current.
  const auto found = lookup(cookie_for({std::nullopt, account, 0, std::nullopt}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, account);
  EXPECT_TRUE(logs.named("session rejected: unknown account").empty());
}

// Declared ahead because Refusal takes a reference to this class, while the class itself needs
// Refusal as its parameter type.
class CurrentAccountRefusals;

// The cookie is made by a function so that it can first change the account in that test's own
// database.
struct Refusal {
  std::string name;
  std::function<std::optional<std::string>(CurrentAccountRefusals&)> cookie;
  std::optional<std::string> event;  // the WARN event, if any
};

// The helpers are public because the lambdas in the case table call them from outside the class.
class CurrentAccountRefusals : public CurrentAccount,
                               public ::testing::WithParamInterface<Refusal> {
 public:
  void set_status(std::string s) { db::set_account_status(t.db.pool, account, s); }
  void force_logout() { db::force_logout_account(t.db.pool, account); }
  // Passing no id but a pending one gives a session that has yet to complete its second factor.
  std::string session_cookie(std::optional<std::int64_t> id, std::int64_t epoch,
                             std::optional<std::int64_t> pending = std::nullopt) {
    return cookie_for({std::nullopt, id, epoch, pending});
  }
};

// Each refusal looks the same to the caller, an absent account, so the log is what tells the
// reasons apart.
TEST_P(CurrentAccountRefusals, SignNobodyInAndLogOnlyKnownAccounts) {
  LogCapture logs("gatekit::web::accounts=trace");
  EXPECT_EQ(lookup(GetParam().cookie(*this)), std::nullopt);
  const auto events = logs.events();
  if (GetParam().event) {
    // Exactly one event: a refusal stops at its first reason.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "WARN");
    EXPECT_EQ(events[0]["fields"]["message"], *GetParam().event);
    // The fixture's account is the first in a fresh database, hence id 1.
    EXPECT_EQ(events[0]["fields"]["account_id"], 1);
  } else {
    EXPECT_TRUE(events.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentAccountRefusals,
    ::testing::Values(
        Refusal{"NoCookie",
                [](CurrentAccountRefusals&) -> std::optional<std::string> { return std::nullopt; },
                std::nullopt},
        Refusal{"BadSignature",
                [](CurrentAccountRefusals& r) {
                  std::string c = r.session_cookie(r.account, 0);
                  // Always changes the last character: an "A" becomes "B", any other becomes "A".
                  c.back() = c.back() == 'A' ? 'B' : 'A';
                  return c;
                },
                std::nullopt},
        Refusal{
            "PendingSecondFactorOnly",
            [](CurrentAccountRefusals& r) { return r.session_cookie(std::nullopt, 0, r.account); },
            std::nullopt},
        Refusal{"Banned",
                [](CurrentAccountRefusals& r) {
                  // The epoch still matches, so the status alone causes the refusal.
                  r.set_status("banned");
                  return r.session_cookie(r.account, 0);
                },
                "session rejected: account is not active"},
        Refusal{"BannedAfterForcedLogoutIsReportedAsNotActive",
                [](CurrentAccountRefusals& r) {
                  // Both reasons hold here, an old epoch and a banned account; the expected event
                  // shows that the status is checked before the epoch.
                  r.force_logout();
                  r.set_status("banned");
                  return r.session_cookie(r.account, 0);
                },
                "session rejected: account is not active"},
        Refusal{"SupersededEpoch",
                [](CurrentAccountRefusals& r) {
                  // Moves the account from epoch 0 to 1, so the cookie made below with 0 is out of
                  // date.
                  r.force_logout();
                  return r.session_cookie(r.account, 0);
                },
                "session rejected: superseded by a newer session epoch (forced logout)"},
        Refusal{"Deleted",
                [](CurrentAccountRefusals& r) {
                  // Sealing a session does not read the account, so the cookie is still correctly
                  // signed although its row is gone.
                  db::delete_account(r.t.db.pool, r.account);
                  return r.session_cookie(r.account, 0);
                },
                "session rejected: unknown account"}),
    [](const auto& info) { return info.param.name; });

// A forced logout ends older sessions without locking the account: epoch 0 is refused, epoch 1 is
// accepted.
TEST_F(CurrentAccount, SignsInAgainAtTheNewEpochAfterAForcedLogout) {
  db::force_logout_account(t.db.pool, account);
  EXPECT_EQ(lookup(cookie_for({std::nullopt, account, 0, std::nullopt})), std::nullopt);
  EXPECT_TRUE(lookup(cookie_for({std::nullopt, account, 1, std::nullopt})).has_value());
}

TEST_F(CurrentAccount, AStorageFailureIsLoggedAndSignsNobodyIn) {
  const std::string cookie = cookie_for({std::nullopt, account, 0, std::nullopt});
  // The cookie is good and the account still exists, so only the closed pool can make the lookup
  // fail.
  t.db.pool.close();
  LogCapture logs("gatekit::web::accounts=error");
  // The failure must come back as nobody signed in, not as an exception; the log entry is what
  // sets it apart from an ordinary refusal.
  EXPECT_EQ(lookup(cookie), std::nullopt);
  EXPECT_THAT(logs.only("loading session account")["fields"]["error"].get<std::string>(),
              ::testing::HasSubstr("the database pool is closed"));
}

}  // namespace
