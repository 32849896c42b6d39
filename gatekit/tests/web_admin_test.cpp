// The administration area through the whole application, over a real database file: the
// administrator check, the dashboard, the settings form and the five account actions.

#include <gatekit/web/admin/admin.hpp>

#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/db/oauth.hpp>

#include "web_browser.hpp"

namespace crypto = gatekit::crypto;
namespace db = gatekit::db;
namespace web = gatekit::web;
using gatekit_test::AccountsApp;
using gatekit_test::Browser;
using gatekit_test::location_of;
using gatekit_test::LogCapture;
using ::testing::HasSubstr;
using ::testing::Not;
using web::http::status;

namespace {

// All four refusal reasons share this text on the page; only the log event tells them apart.
const std::string k_forbidden = "Forbidden: administrator access is required.";

// An administrator signed in, and one ordinary account.
struct AdminWorld {
  // The administrator is created first, so the ordinary account gets the larger id. The dashboard
  // test relies on that once it has put both in the same second.
  AdminWorld() {
    admin = a.make_account("root@example.com", true).id;
    user = a.make_account("user@example.com").id;
    browser.sign_in_as(admin);
  }
  // Asks the database itself, so a check sees what was stored and not what a page reports.
  std::int64_t count(const std::string& sql) const { return a.db.scalar(sql); }
  // Leaves the account with three unrevoked tokens: an expired access token, a live one and a
  // refresh token. Names derive from the id, so account 7 gets client "c7" with "a1c7", "a2c7" and
  // "r1c7", and two accounts never collide.
  void give_tokens(std::int64_t id) {
    db::insert_oauth_client(a.db.pool, "c" + std::to_string(id), std::nullopt, "[]", std::nullopt,
                            std::nullopt);
    const auto client = "c" + std::to_string(id);
    db::insert_access_token(a.db.pool, "a1" + client, client, id, std::nullopt, 1);  // expired
    // Still valid for an hour, so when a later lookup of this token finds nothing, expiry cannot
    // be the reason.
    db::insert_access_token(a.db.pool, "a2" + client, client, id, std::nullopt,
                            db::now_unix() + 3600);
    db::insert_refresh_token(a.db.pool, "r1" + client, client, id, db::now_unix() + 3600,
                             std::nullopt);
  }

  // Declared before the browser, which is built from it and is therefore destroyed first.
  AccountsApp a;
  Browser browser{a};
  std::int64_t admin = 0;
  std::int64_t user = 0;
};

// The world is kept apart from the fixture so that a test can build further worlds of its own and
// the action checks can take one by reference.
class Admin : public ::testing::Test, public AdminWorld {};

TEST_F(Admin, EveryRouteIsForbiddenWithoutASignedInAdministrator) {
  struct Case {
    std::string name;
    // Gets the world to change the stored account, or the browser to change the session cookie.
    std::function<void(AdminWorld&, Browser&)> prepare;
    std::string event;
  };
  for (const auto& c : std::vector<Case>{
           {"signed out", [](AdminWorld&, Browser&b) { b.set_cookie(std::nullopt); },
            "admin access denied: no authenticated session"},
           {"not an administrator", [](AdminWorld&t, Browser&b) { b.sign_in_as(t.user); },
            "admin access denied: not an administrator"},
           {"banned administrator",
            [](AdminWorld&t, Browser&) { db::set_account_status(t.a.db.pool, t.admin, "banned"); },
            "admin access denied: no authenticated session"},
           {"forced out administrator",
            [](AdminWorld&t, Browser&) { db::force_logout_account(t.a.db.pool, t.admin); },
            "admin access denied: no authenticated session"},
       }) {
    // A new world for each case, because some cases ban or force out the administrator and would
    // spoil the next one.
    AdminWorld fresh;
    Browser b(fresh.a);
    // Signing in comes before the preparation, so a ban or a forced logout has to invalidate a
    // session that already exists.
    b.sign_in_as(fresh.admin);
    c.prepare(fresh, b);
    for (const auto& target : {"/admin", "/admin/accounts"}) {
      // One capture per request, so the count of one below means one denial event for each page
      // and not one for the pair.
      LogCapture logs;
      const auto r = b.get(target);
      EXPECT_EQ(r.status(), status::forbidden) << c.name;
      EXPECT_THAT(r.message.body(), HasSubstr(k_forbidden)) << c.name;
      EXPECT_EQ(logs.named(c.event).size(), 1u) << c.name;
    }
    for (const auto& target :
         {"/admin/accounts/ban", "/admin/accounts/unban", "/admin/accounts/force-logout",
          "/admin/accounts/reset-totp", "/admin/accounts/delete"}) {
      // The form is well formed and names an existing account, so the 403 can only come from the
      // administrator check and not from reading the form.
      EXPECT_EQ(b.post(target, {{"account_id", std::to_string(fresh.user)}}).status(),
                status::forbidden)
          << c.name << " " << target;
    }
    EXPECT_EQ(b.post("/admin/settings", {{"key", "k"}}).status(), status::forbidden) << c.name;
    EXPECT_EQ(fresh.count("SELECT count(*) AS v FROM settings"), 0);
    // Two accounts exist and a successful ban or delete would lower the count. The banned
    // administrator is already missing from it through the case's own preparation, hence 1 there.
    EXPECT_EQ(fresh.count("SELECT count(*) AS v FROM accounts WHERE status = 'active'"),
              c.name == "banned administrator" ? 1 : 2);
  }
}

// With no cookie, a check made first would answer 403. The 422 for a non-numeric id, a missing id
// and a missing key shows that the form is read before the session is looked at.
TEST_F(Admin, UnreadableFormsAreRefusedBeforeTheAdministratorCheck) {
  browser.set_cookie(std::nullopt);
  EXPECT_EQ(browser.post("/admin/accounts/ban", {{"account_id", "seven"}}).status(),
            status::unprocessable_entity);
  EXPECT_EQ(browser.post("/admin/accounts/delete").status(), status::unprocessable_entity);
  EXPECT_EQ(browser.post("/admin/settings", {{"value", "v"}}).status(),
            status::unprocessable_entity);
}

TEST_F(Admin, TheDashboardListsAccountsNewestFirstWithTheirActions) {
  // Puts both existing accounts in the same second, so only the id can decide their order.
  a.db.exec("UPDATE accounts SET created_at = 1000");
  // The markup characters in the address show whether the page escapes what it prints.
  const auto banned = a.make_account("banned<&>@example.com").id;
  db::set_account_status(a.db.pool, banned, "banned");
  // This account has the largest id but the earliest time, 0 against 1000, so finding it last
  // proves that the time is compared before the id.
  a.db.exec("UPDATE accounts SET created_at = 0 WHERE id = " + std::to_string(banned));
  // The bytes of the secret do not matter here; being enrolled is what turns the cell to "on" and
  // brings the reset button.
  a.enrol(user, crypto::as_bytes(std::string("12345678901234567890")));

  const auto r = browser.get("/admin");
  ASSERT_EQ(r.status(), status::ok);
  const std::string body = r.message.body();
  // Both addresses must give the same page, byte for byte.
  EXPECT_EQ(body, browser.get("/admin/accounts").message.body());
  EXPECT_THAT(body, HasSubstr("<title>Admin - MCP</title>"));
  EXPECT_THAT(body, HasSubstr(R"(Signed in as <span class="primary">root@example.com</span>)"));
  // Same second: the larger id first; the oldest last.
  const auto user_at = body.find("<code>user@example.com</code>");
  const auto admin_at = body.find("<code>root@example.com</code>");
  const auto banned_at = body.find("<code>banned&lt;&amp;&gt;@example.com</code>");
  // Only this position needs its own check. npos is the largest value, so a missing user or
  // administrator fails one of the comparisons below, while a missing banned account would satisfy
  // them.
  ASSERT_NE(banned_at, std::string::npos);
  EXPECT_LT(user_at, admin_at);
  EXPECT_LT(admin_at, banned_at);

  // Cuts out one account's row, so that the negative checks speak of that account alone. If the
  // row is absent, from is npos and substr throws, which fails the test.
  const auto row = [&](std::int64_t id) {
    const std::string start = "<tr data-account-id=\"" + std::to_string(id) + "\">";
    const auto from = body.find(start);
    return body.substr(from, body.find("</tr>", from) - from);
  };
  EXPECT_THAT(row(admin), HasSubstr(R"(<span class="muted">You</span>)"));
  // The page offers no action on one's own account, although the route for forcing oneself out
  // does accept it.
  EXPECT_THAT(row(admin), Not(HasSubstr("<form")));
  EXPECT_THAT(row(user), HasSubstr("<td>no</td><td>on</td><td>active</td><td>no</td>"));
  EXPECT_THAT(row(user), HasSubstr("Ban &amp; revoke"));
  EXPECT_THAT(row(user), HasSubstr("Reset 2FA"));
  EXPECT_THAT(row(banned), HasSubstr("<td>off</td><td>banned</td>"));
  EXPECT_THAT(row(banned), HasSubstr("<td>1970-01-01</td>"));
  EXPECT_THAT(row(banned), HasSubstr(">Unban</button>"));
  // This account never enrolled, so there is no second factor to reset.
  EXPECT_THAT(row(banned), Not(HasSubstr("Reset 2FA")));
  EXPECT_THAT(body, HasSubstr(R"(<td colspan="2" class="muted">No settings.</td>)"));
  EXPECT_THAT(body, Not(HasSubstr("password_hash")));
}

TEST_F(Admin, SettingsAreTrimmedReplacedAndListedInByteOrder) {
  struct Case {
    Browser::Fields fields;
    status code;
  };
  // The steps share one database and run in order. "  b  " is trimmed to "b", so the third step
  // replaces " one " with "two"; a key of only blanks trims to nothing and is refused.
  for (const auto& c :
       std::vector<Case>{{{{"key", "  b  "}, {"value", " one "}}, status::found},
                         {{{"key", "B"}}, status::found},
                         {{{"key", "b"}, {"value", "two"}}, status::found},
                         {{{"key", " \t "}, {"value", "x"}}, status::bad_request}}) {
    const auto r = browser.post("/admin/settings", c.fields);
    EXPECT_EQ(r.status(), c.code);
    if (c.code == status::found) {
      EXPECT_EQ(location_of(r), "/admin");
    } else {
      EXPECT_THAT(r.message.body(), HasSubstr("Setting key must not be empty"));
    }
  }
  const std::string body = browser.get("/admin").message.body();
  // "B" is byte 0x42 and "b" is 0x62, so "B" comes first although it was stored second. Posted
  // without a value, it is listed with an empty cell.
  EXPECT_THAT(body,
              HasSubstr("<tr><td><code>B</code></td><td></td></tr>\n<tr><td><code>b</code></td>"
                        "<td>two</td></tr>"));
  EXPECT_EQ(count("SELECT count(*) AS v FROM settings"), 2);
}

TEST_F(Admin, AdministratorsCannotBanOrDeleteThemselves) {
  for (const std::string verb : {"ban", "delete"}) {
    LogCapture logs;
    const auto r = browser.post("/admin/accounts/" + verb, {{"account_id", std::to_string(admin)}});
    EXPECT_EQ(r.status(), status::bad_request);
    EXPECT_THAT(r.message.body(), HasSubstr("You cannot " + verb +
                                            " your own administrator account. Manage it from "
                                            "your account page."));
    // The verb is a separate field, so the event text is the same for both refusals.
    const auto e = logs.only(
        "admin self-action refused: an administrator cannot ban or delete their own account");
    EXPECT_EQ(e["fields"]["verb"], verb);
  }
  EXPECT_EQ(a.account(admin).status, "active");
}

// The request itself still passes with the old session and gets the usual redirect; the next one
// is refused because the session has ended.
TEST_F(Admin, ForcingOneselfOutIsCarriedOut) {
  const auto r =
      browser.post("/admin/accounts/force-logout", {{"account_id", std::to_string(admin)}});
  EXPECT_EQ(location_of(r), "/admin/accounts");
  EXPECT_EQ(browser.get("/admin/accounts").status(), status::forbidden);
}

struct Action {
  std::string name;
  std::string path;
  std::string event;
  // Runs after the request, with the world and the id of the account acted on, and checks what
  // that action changed and what it left alone.
  std::function<void(AdminWorld&, std::int64_t)> check;
};

class Actions : public Admin, public ::testing::WithParamInterface<Action> {};

TEST_P(Actions, ChangeTheAccountAndGoBackToTheDashboard) {
  const auto& c = GetParam();
  Browser person(a);
  person.sign_in_as(user);
  // Tokens, a second factor and a recovery code are set up for every action, so each check can
  // also show what its action must not touch.
  give_tokens(user);
  a.enrol(user, crypto::as_bytes(std::string("12345678901234567890")));
  db::replace_recovery_codes(a.db.pool, user, {crypto::sha256_hex("x")});
  // Unban has to start from a banned account. Setting the status this way revokes no tokens, which
  // is why the Unban check still finds two access tokens.
  db::set_account_status(a.db.pool, user, c.name == "Unban" ? "banned" : "active");

  // Started after the set-up, so that only events caused by the request are counted.
  LogCapture logs;
  const auto r = browser.post(c.path, {{"account_id", std::to_string(user)}});
  EXPECT_EQ(r.status(), status::found);
  EXPECT_EQ(location_of(r), "/admin/accounts");
  // Acting on another account must leave the administrator's own session cookie as it is.
  EXPECT_FALSE(r.header("Set-Cookie"));
  EXPECT_EQ(logs.named(c.event).size(), 1u);
  c.check(*this, user);
  // An unknown account changes nothing and still goes back.
  EXPECT_EQ(location_of(browser.post(c.path, {{"account_id", "999"}})), "/admin/accounts");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Actions,
    ::testing::Values(
        Action{"Ban", "/admin/accounts/ban", "db: banned account and revoked tokens",
               [](AdminWorld& t, std::int64_t id) {
                 EXPECT_EQ(t.a.account(id).status, "banned");
                 // Unlike a forced logout, a ban does not raise the epoch, so the old session
                 // works again once the ban is lifted.
                 EXPECT_EQ(t.a.account(id).session_epoch, 0);
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM access_tokens WHERE revoked = 0"), 0);
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM refresh_tokens WHERE revoked = 0"),
                           0);
               }},
        Action{"Unban", "/admin/accounts/unban", "db: set account status",
               [](AdminWorld& t, std::int64_t id) {
                 EXPECT_EQ(t.a.account(id).status, "active");
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM access_tokens WHERE revoked = 0"), 2);
               }},
        Action{"ForceLogout", "/admin/accounts/force-logout",
               "db: forced logout (revoked tokens, bumped session epoch)",
               [](AdminWorld& t, std::int64_t id) {
                 EXPECT_EQ(t.a.account(id).status, "active");
                 EXPECT_EQ(t.a.account(id).session_epoch, 1);
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM access_tokens WHERE revoked = 0"), 0);
               }},
        Action{"ResetTotp", "/admin/accounts/reset-totp",
               "db: reset second factor (cleared TOTP and recovery codes)",
               [](AdminWorld& t, std::int64_t id) {
                 const auto account = t.a.account(id);
                 EXPECT_FALSE(account.totp_secret_enc);
                 EXPECT_FALSE(account.totp_enrolled_at);
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM account_recovery_codes"), 0);
                 // Resetting the second factor leaves both access tokens unrevoked.
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM access_tokens WHERE revoked = 0"), 2);
               }},
        Action{"Delete", "/admin/accounts/delete", "db: deleted account and cascaded credentials",
               [](AdminWorld& t, std::int64_t id) {
                 EXPECT_FALSE(db::get_account_by_id(t.a.db.pool, id));
                 // Counted without the revoked filter: the rows must be gone, not merely marked.
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM access_tokens"), 0);
                 EXPECT_EQ(t.count("SELECT count(*) AS v FROM refresh_tokens"), 0);
               }}),
    [](const auto& info) { return info.param.name; });

TEST_F(Admin, BanCountsOnlyTokensNotYetRevokedAndUnbanRestoresTheOldSession) {
  give_tokens(user);
  Browser person(a);
  person.sign_in_as(user);
  LogCapture logs;
  browser.post("/admin/accounts/ban", {{"account_id", std::to_string(user)}});
  browser.post("/admin/accounts/ban", {{"account_id", std::to_string(user)}});
  const auto bans = logs.named("db: banned account and revoked tokens");
  ASSERT_EQ(bans.size(), 2u);
  // Two access tokens, the expired one included, and one refresh token.
  EXPECT_EQ(bans[0]["fields"]["revoked"], 3);
  // The second ban is carried out and logged too, but finds nothing left to revoke.
  EXPECT_EQ(bans[1]["fields"]["revoked"], 0);
  EXPECT_EQ(location_of(person.get("/account")), "/login");

  browser.post("/admin/accounts/unban", {{"account_id", std::to_string(user)}});
  // The same browser gets in without signing in again, because its session was only blocked while
  // the account was banned.
  EXPECT_EQ(person.get("/account").status(), status::ok);
  // Tokens do not come back with the session: the revocation outlasts the ban.
  EXPECT_FALSE(db::get_valid_access_token(a.db.pool, "a2c" + std::to_string(user), db::now_unix()));
}

TEST(FormatDate, IsTheUtcDateWithinTheYearsItCanWrite) {
  struct Case {
    std::int64_t seconds;
    std::string date;
  };
  // Times outside the years -9999 to 9999 fall back to "1970-01-01", as the one-second steps past
  // both ends show. -1 must give the day before the epoch, so the division into days has to round
  // down; truncating would give day 0. The two extreme integers must take the fallback as well.
  for (const auto& c : std::vector<Case>{{0, "1970-01-01"},
                                         {1772841600, "2026-03-07"},
                                         {-1, "1969-12-31"},
                                         {253402300799, "9999-12-31"},
                                         {253402300800, "1970-01-01"},
                                         {-62135596800, "0001-01-01"},
                                         {-377705116800, "-9999-01-01"},
                                         {-377705116801, "1970-01-01"},
                                         {INT64_MAX, "1970-01-01"},
                                         {INT64_MIN, "1970-01-01"}}) {
    EXPECT_EQ(web::admin::format_date(c.seconds), c.date) << c.seconds;
  }
}

}  // namespace
