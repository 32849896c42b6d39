// The account pages through the whole application, over a real database file: sign-up,
// sign-in and sign-out, the second factor, the account page and its forms.

#include <gatekit/web/accounts/accounts.hpp>

#include <functional>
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
using gatekit_test::codes_on;
using gatekit_test::current_code;
using gatekit_test::error_of;
using gatekit_test::k_password;
using gatekit_test::location_of;
using gatekit_test::LogCapture;
using gatekit_test::secret_on;
using ::testing::HasSubstr;
using ::testing::Not;
using web::http::status;

namespace {

const std::string k_secret_text = "12345678901234567890";
// A view into k_secret_text, which must stay defined above it: globals in one source file are
// initialised in order of definition.
crypto::ByteView k_secret = crypto::as_bytes(k_secret_text);

// Each test gets its own application and database, so accounts, failed attempts and codes do not
// carry over from one test to the next.
class AccountPages : public ::testing::Test {
 protected:
  std::int64_t count(const std::string& sql) const { return a.db.scalar(sql); }

  AccountsApp a{std::string("root@example.com")};
  Browser browser{a};
};

// --- sign-up ---------------------------------------------------------------------------

struct SignupRefusal {
  std::string name;
  // Posted exactly as written, including spaces and capitals.
  std::string email;
  std::string password;
  std::string confirm;
  status code;
  std::string error;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from AccountPages.
class SignupRefusals : public AccountPages, public ::testing::WithParamInterface<SignupRefusal> {};

TEST_P(SignupRefusals, ShowTheFormAgainWithOneMessageAndCreateNothing) {
  // This account makes the "Taken" case possible and is the one row that the count below expects;
  // a second row would mean that a refused sign-up was stored.
  a.make_account("taken@example.com");
  const auto& c = GetParam();
  const auto r = browser.post(
      "/signup", {{"email", c.email}, {"password", c.password}, {"password_confirm", c.confirm}});
  EXPECT_EQ(r.status(), c.code);
  EXPECT_EQ(error_of(r), c.error);
  EXPECT_THAT(r.message.body(), HasSubstr(R"(action="/signup")"));
  // The typed email must not be echoed. An empty string is found in any text, so an empty email is
  // replaced by a control byte to keep the check meaningful.
  EXPECT_THAT(r.message.body(), Not(HasSubstr(c.email.empty() ? "\x01" : c.email)));
  EXPECT_EQ(count("SELECT count(*) AS v FROM accounts"), 1);
  EXPECT_FALSE(browser.cookie());
}

const std::string k_bad_email = "Enter a valid email address.";
const std::string k_short = "Your password must be at least 12 characters.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SignupRefusals,
    ::testing::Values(SignupRefusal{"AtFirst", "@example.com", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"AtLast", "me@", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"TwoAts", "me@x@example.com", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"NoDot", "me@localhost", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"DotAfterAt", "me@.example.com", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"EndsWithDot", "me@example.com.", "twelve chars",
                                    "twelve chars", status::bad_request, k_bad_email},
                      SignupRefusal{"InnerSpace", "m e@example.com", "twelve chars", "twelve chars",
                                    status::bad_request, k_bad_email},
                      SignupRefusal{"ElevenLetters", "me@example.com", "elevenchars", "elevenchars",
                                    status::bad_request, k_short},
                      SignupRefusal{"Mismatch", "me@example.com", "twelve chars", "twelve chars ",
                                    status::bad_request, "The two passwords do not match."},
                      SignupRefusal{
                          "Taken", " TAKEN@Example.com ", "twelve chars", "twelve chars",
                          status::conflict,
                          "That email cannot be used. If you already have an account, sign in "
                          "instead."}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountPages, SignupStoresTheNormalisedEmailSignsInAndKeepsTheReturnPath) {
  // A session that holds a return path and no account, sealed with the application's own signer so
  // that the server accepts it.
  browser.set_cookie(
      web::session::BrowserSession{"/authorize?client_id=x", std::nullopt, 0, std::nullopt}.seal(
          a.state->signer));
  LogCapture logs;
  // Twelve characters of two bytes each.
  const std::string password = "ääääääääääää";
  const auto r = browser.post("/signup", {{"email", "  New.User@Example.COM "},
                                          {"password", password},
                                          {"password_confirm", password}});
  ASSERT_EQ(r.status(), status::found);
  // A new account is sent to enrolment first; the return path is not followed yet but stays in the
  // session, as checked below.
  EXPECT_EQ(location_of(r), "/totp/enrol");
  const auto account = db::get_account_by_email(a.db.pool, "new.user@example.com");
  ASSERT_TRUE(account);
  EXPECT_FALSE(account->is_admin);
  const auto s = browser.session();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->account_id, account->id);
  EXPECT_EQ(s->return_to, "/authorize?client_id=x");
  EXPECT_EQ(logs.only("local account created")["fields"]["is_admin"], false);
  // Shows that the cookie from sign-up is already a working sign-in, with no visit to the login
  // page.
  EXPECT_EQ(browser.get("/account").status(), status::ok);
}

// "elevenchars" is refused with 11 characters; the space makes it 12. Trimming passwords before
// counting would break this.
TEST_F(AccountPages, ATrailingSpaceCountsTowardsTheMinimumLength) {
  const auto r = browser.post("/signup", {{"email", "me@example.com"},
                                          {"password", "elevenchars "},
                                          {"password_confirm", "elevenchars "}});
  EXPECT_EQ(r.status(), status::found);
}

// Does not use the AccountPages fixture, because each case needs an application with its own
// configured email and an empty database.
TEST(AdminBootstrap, TheConfiguredEmailBecomesAdministratorOnlyWhileThereIsNone) {
  struct Case {
    std::string name;
    std::optional<std::string> configured;
    bool admin_exists;
    std::string email;
    bool expect_admin;
  };
  // The first case differs from the configured email in case and leading space, so the comparison
  // must use the normalised form. In the last case the email matches, but an existing
  // administrator blocks the promotion.
  for (const auto& c : std::vector<Case>{
           {"first", "root@example.com", false, " Root@Example.com", true},
           {"other email", "root@example.com", false, "user@example.com", false},
           {"none configured", std::nullopt, false, "root@example.com", false},
           {"one exists", "root@example.com", true, "root@example.com", false},
       }) {
    AccountsApp app(c.configured);
    if (c.admin_exists) {
      app.make_account("first@example.com", true);
    }
    Browser b(app);
    LogCapture logs;
    const auto r = b.post("/signup", {{"email", c.email},
                                      {"password", std::string(k_password)},
                                      {"password_confirm", std::string(k_password)}});
    ASSERT_EQ(r.status(), status::found) << c.name;
    // The email is passed as typed, so the lookup has to normalise it too. If nothing is found,
    // value() throws and the test fails.
    const auto account = db::get_account_by_email(app.db.pool, c.email).value();
    EXPECT_EQ(account.is_admin, c.expect_admin) << c.name;
    // The warning needs both a matching email and an existing administrator. The last case alone
    // has both, which is why admin_exists can serve as the expected count.
    EXPECT_EQ(logs.named("administrator email signed up while an administrator exists; the "
                         "account has no administrator rights")
                  .size(),
              c.admin_exists ? 1u : 0u)
        << c.name;
  }
}

// --- sign-in and sign-out --------------------------------------------------------------

TEST_F(AccountPages, SignInWithoutASecondFactorEndsAtTheReturnPathOrTheAccountPage) {
  // One account serves the three cases, so the session compared at the end of each pass has the
  // same id.
  const auto id = a.make_account("me@example.com").id;
  struct Case {
    std::optional<std::string> return_to;
    std::string expected;
  };
  // A browser reads "//evil.example" as another host, not as a path on this site, so sign-in
  // ignores it and falls back to the account page.
  for (const auto& c : std::vector<Case>{{std::nullopt, "/account"},
                                         {"/authorize?client_id=x", "/authorize?client_id=x"},
                                         {"//evil.example", "/account"}}) {
    // Drops the signed-in session of the previous pass, so that each case starts signed out and
    // with its own return path or none.
    browser.set_cookie(std::nullopt);
    if (c.return_to) {
      browser.set_cookie(
          web::session::BrowserSession{c.return_to, std::nullopt, 0, std::nullopt}.seal(
              a.state->signer));
    }
    const auto r = browser.post(
        "/login", {{"email", " ME@example.com"}, {"password", std::string(k_password)}});
    ASSERT_EQ(r.status(), status::found);
    EXPECT_EQ(location_of(r), c.expected);
    const auto s = browser.session().value();
    // Comparing the whole session shows that the return path was used up and that no second step
    // is pending, besides the account id being set.
    EXPECT_EQ(s, (web::session::BrowserSession{std::nullopt, id, 0, std::nullopt}));
  }
}

// For an enrolled account the password alone yields a pending id, not a signed-in one. The return
// path waits in the session until the second factor is accepted.
TEST_F(AccountPages, SignInOfAnEnrolledAccountLeavesOnlyAPendingStepThatExpires) {
  const auto id = a.make_account("me@example.com").id;
  a.enrol(id, k_secret);
  browser.set_cookie(
      web::session::BrowserSession{"/authorize?x=1", std::nullopt, 0, std::nullopt}.seal(
          a.state->signer));
  const auto r =
      browser.post("/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}});
  ASSERT_EQ(r.status(), status::found);
  EXPECT_EQ(location_of(r), "/totp/verify");
  const auto s = browser.session().value();
  EXPECT_EQ(s.account_id, std::nullopt);
  EXPECT_EQ(s.pending_account_id, id);
  EXPECT_EQ(s.return_to, "/authorize?x=1");
  ASSERT_TRUE(s.pending_expires_at);
  // The step lasts 600 seconds; the tolerance of two covers time that passes between the request
  // and this reading.
  EXPECT_NEAR(static_cast<double>(*s.pending_expires_at - db::now_unix()), 600.0, 2.0);
  // A pending session counts as signed out on the account page but is enough for the code form.
  EXPECT_EQ(location_of(browser.get("/account")), "/login");
  EXPECT_EQ(browser.get("/totp/verify").status(), status::ok);

  // Ten minutes later the step is gone.
  auto expired = s;
  // Only the expiry is moved one second into the past before the session is sealed again. The
  // signature is therefore valid, and the redirects that follow come from the expiry alone.
  expired.pending_expires_at = db::now_unix() - 1;
  browser.set_cookie(expired.seal(a.state->signer));
  EXPECT_EQ(location_of(browser.get("/totp/verify")), "/login");
  // Even the correct code does not help once the step has expired.
  EXPECT_EQ(location_of(browser.post("/totp/verify", {{"code", current_code(k_secret)}})),
            "/login");
}

struct SignInRefusal {
  std::string name;
  std::string email;
  std::string password;
  // The exact log message; the answer to the browser is the same in each case.
  std::string event;
  std::string level;
};

class SignInRefusals : public AccountPages, public ::testing::WithParamInterface<SignInRefusal> {};

// The answer must not reveal whether an account exists or is banned: status, message and the lack
// of a cookie are the same each time. Only the log event and its level differ.
TEST_P(SignInRefusals, AllLookTheSameAndOnlyTheLogTellsThemApart) {
  const auto banned = a.make_account("banned@example.com").id;
  db::set_account_status(a.db.pool, banned, "banned");
  a.make_account("me@example.com");
  // The trace level makes the loop below strict: it also sees the most detailed events of this
  // module, and none may contain an email address.
  LogCapture logs("gatekit::web::accounts=trace");
  const auto r =
      browser.post("/login", {{"email", GetParam().email}, {"password", GetParam().password}});
  EXPECT_EQ(r.status(), status::unauthorized);
  EXPECT_EQ(error_of(r), "Incorrect email or password.");
  EXPECT_FALSE(browser.cookie());
  EXPECT_EQ(logs.only(GetParam().event)["level"], GetParam().level);
  for (const auto& e : logs.events()) {
    EXPECT_THAT(e.dump(), Not(HasSubstr("example.com")));
  }
}

// A banned account with a wrong password is logged as a wrong password, so the password is checked
// before the status. Only the right password for a banned account raises the WARN event.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInRefusals,
    ::testing::Values(SignInRefusal{"UnknownEmail", "nobody@example.com", std::string(k_password),
                                    "sign-in refused: no such account", "INFO"},
                      SignInRefusal{"WrongPassword", "me@example.com", "wrong password!",
                                    "sign-in refused: wrong password", "INFO"},
                      SignInRefusal{"BannedRightPassword", "banned@example.com",
                                    std::string(k_password),
                                    "sign-in refused: account is not active", "WARN"},
                      SignInRefusal{"BannedWrongPassword", "banned@example.com", "wrong password!",
                                    "sign-in refused: wrong password", "INFO"}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountPages, TheLoginPageShowsTheAccountToASignedInBrowserOnly) {
  const auto id = a.make_account("me@example.com").id;
  EXPECT_THAT(browser.get("/login").message.body(), HasSubstr(R"(action="/login")"));
  browser.sign_in_as(id);
  EXPECT_THAT(browser.get("/login").message.body(), HasSubstr("You are signed in as"));
  // The browser still holds the same cookie afterwards; the server no longer honours it, so the
  // sign-in form comes back.
  db::force_logout_account(a.db.pool, id);
  EXPECT_THAT(browser.get("/login").message.body(), HasSubstr(R"(action="/login")"));
}

TEST_F(AccountPages, SignOutClearsTheCookieWithOrWithoutOne) {
  // The first pass has no session and the second has one; both must give the same redirect and
  // cookie header.
  for (const bool signed_in : {false, true}) {
    if (signed_in) {
      browser.sign_in_as(a.make_account("me@example.com").id);
    }
    // Created anew in each pass, so the count of one below applies to a single sign-out.
    LogCapture logs;
    const auto r = browser.post("/logout");
    EXPECT_EQ(r.status(), status::found);
    EXPECT_EQ(location_of(r), "/login");
    // An empty value with Max-Age=0 makes the browser drop the cookie. If the header is missing,
    // value_or gives an empty string and the check fails normally.
    EXPECT_THAT(std::string(r.header("Set-Cookie").value_or("")),
                HasSubstr("gatekit_session=; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=0"));
    EXPECT_EQ(logs.named("browser session ended").size(), 1u);
  }
}

// --- the attempt limit -----------------------------------------------------------------

TEST_F(AccountPages, TenFailedSignInsLockTheAccountAndTheAddressForAWhile) {
  a.make_account("me@example.com");
  a.make_account("other@example.com");
  // Builds the request by hand so that the peer address can be set; the limit depends on it as
  // well as on the account. The request carries the Origin and form content type itself.
  const auto from = [&](const char* address, const std::string& email, const std::string& pw) {
    auto request =
        gatekit_test::request_with(web::http::verb::post, "/login",
                                   {{"Origin", std::string(gatekit_test::k_origin)},
                                    {"Content-Type", "application/x-www-form-urlencoded"}},
                                   gatekit_test::form_encode({{"email", email}, {"password", pw}}));
    request.peer = boost::asio::ip::make_address(address);
    return browser.send(std::move(request));
  };
  // The tenth failure looks just like the first: the answer stays 401 and does not reveal that a
  // limit has been reached.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(from("192.0.2.1", "me@example.com", "wrong password!").status(),
              status::unauthorized);
  }
  // Starts after the ten failures, so that only the refusals caused by the limit are counted.
  LogCapture logs;
  // The right password no longer helps, from this address or another one...
  for (const char* address : {"192.0.2.1", "198.51.100.7"}) {
    const auto r = from(address, "me@example.com", std::string(k_password));
    EXPECT_EQ(r.status(), status::unauthorized) << address;
    EXPECT_EQ(error_of(r), "Incorrect email or password.");
  }
  // ...nor for another account from the guessing address.
  EXPECT_EQ(from("192.0.2.1", "other@example.com", std::string(k_password)).status(),
            status::unauthorized);
  EXPECT_EQ(logs.named("sign-in refused: too many failed attempts").size(), 3u);
  EXPECT_TRUE(logs.named("sign-in refused: wrong password").empty());
  // Another account from another address is untouched.
  EXPECT_EQ(from("198.51.100.7", "other@example.com", std::string(k_password)).status(),
            status::found);
}

// --- the second factor -----------------------------------------------------------------

TEST_F(AccountPages, EnrolmentShowsASecretConfirmsItWithACodeAndIssuesTenRecoveryCodes) {
  // Walks through a first enrolment: show a secret, refuse a code that does not belong to it,
  // accept one that does, then hand out the recovery codes.
  const auto id = a.make_account("me@example.com").id;
  browser.sign_in_as(id);
  const auto page = browser.get("/totp/enrol");
  ASSERT_EQ(page.status(), status::ok);
  const auto secret = secret_on(page);
  ASSERT_EQ(secret.size(), 20u);
  EXPECT_THAT(page.message.body(),
              HasSubstr("otpauth://totp/mcp.example.com%3Ame%40example.com?secret="));
  // The ampersands of the URI appear as &amp; because the URI is escaped for HTML.
  EXPECT_THAT(page.message.body(), HasSubstr("&amp;issuer=mcp.example.com&amp;algorithm=SHA1"));
  // Showing a secret does not enrol the account; that takes a confirmed code.
  EXPECT_FALSE(a.account(id).totp_enrolled_at);

  // A reload draws another secret; a code of the first one no longer fits.
  const auto reload = browser.get("/totp/enrol");
  // The reload replaces the secret awaiting confirmation, so from here on only codes of the second
  // one can succeed.
  const auto second = secret_on(reload);
  EXPECT_NE(second, secret);
  auto wrong = browser.post("/totp/enrol", {{"code", current_code(secret)}});
  EXPECT_EQ(wrong.status(), status::bad_request);
  EXPECT_EQ(error_of(wrong),
            "That code is not valid. Check your device&#x27;s clock and try the current code.");
  // A wrong code shows the same secret again, so an authenticator that was already set up remains
  // usable for the next try.
  EXPECT_EQ(secret_on(wrong), second);

  LogCapture logs;
  // The code is sent with a space before and a newline after it, and both must be ignored.
  const auto done = browser.post("/totp/enrol", {{"code", " " + current_code(second) + "\n"}});
  ASSERT_EQ(done.status(), status::ok);
  const auto codes = codes_on(done);
  ASSERT_EQ(codes.size(), 10u);
  for (const auto& code : codes) {
    EXPECT_EQ(code.size(), 8u);
  }
  EXPECT_THAT(done.message.body(), HasSubstr(R"(href="/account">Continue &rarr;)"));
  EXPECT_EQ(logs.named("TOTP enrolment completed").size(), 1u);
  EXPECT_TRUE(a.account(id).totp_enrolled_at);
  // The database holds 64-character lower-case hashes, not the eight-character codes shown on the
  // page. Ten unused rows match the ten codes.
  EXPECT_EQ(count("SELECT count(*) AS v FROM account_recovery_codes WHERE used_at IS NULL AND "
                  "length(code_hash) = 64 AND code_hash = lower(code_hash)"),
            10);
  EXPECT_EQ(browser.session()->account_id, id);

  // The confirming code is spent.
  EXPECT_EQ(browser.post("/totp/enrol", {{"code", current_code(second)}}).status(),
            status::bad_request);
}

// The stored secret and recovery codes must stay in force until a code of the new secret confirms
// the change. The test compares the stored state after each step and replaces it only at the end.
TEST_F(AccountPages, VisitingTheEnrolmentPageNeverTurnsAnEnrolledFactorOff) {
  const auto id = a.make_account("me@example.com").id;
  a.enrol(id, k_secret);
  // A code with a known text, used at the end to show that completing re-enrolment cancels the old
  // codes.
  db::replace_recovery_codes(a.db.pool, id, {crypto::sha256_hex("keepcode")});
  browser.sign_in_as(id);
  // The encrypted secret as stored now; later comparisons against it show that neither the page
  // nor the start of re-enrolment writes a new one.
  const auto before = a.account(id);

  const auto page = browser.get("/totp/enrol");
  EXPECT_EQ(page.status(), status::ok);
  EXPECT_THAT(page.message.body(), HasSubstr(R"(action="/totp/re-enrol")"));
  // An enrolled account is offered the re-enrolment form and no secret.
  EXPECT_TRUE(secret_on(page).empty());
  EXPECT_EQ(a.account(id).totp_secret_enc, before.totp_secret_enc);
  EXPECT_TRUE(a.account(id).totp_enrolled_at);

  // Starting re-enrolment shows a new secret and still changes nothing stored.
  const auto reenrol = browser.post("/totp/re-enrol");
  ASSERT_EQ(reenrol.status(), status::ok);
  const auto fresh = secret_on(reenrol);
  ASSERT_EQ(fresh.size(), 20u);
  EXPECT_EQ(a.account(id).totp_secret_enc, before.totp_secret_enc);
  EXPECT_EQ(db::count_unused_recovery_codes(a.db.pool, id), 1);
  Browser other(a);
  other.post("/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}});
  // Signing in from a second browser still stops at the second factor, so the half-finished
  // re-enrolment has not switched it off.
  EXPECT_TRUE(other.session()->pending_account_id);

  // A forged or foreign re-enrolment field is sent back to the start.
  const std::string token = [&] {
    static const std::regex k_field(R"re(name="reenrol_token" value="([^"]*)")re");
    std::smatch m;
    // The match results point into this string, so it needs a name and must outlive their use; a
    // temporary would leave them dangling.
    const std::string body = reenrol.message.body();
    // ASSERT_TRUE cannot be used in a lambda that returns a value. Without a match, m[1] is empty
    // and the final enrolment fails.
    EXPECT_TRUE(std::regex_search(body, m, k_field));
    return m[1].str();
  }();
  // The code is correct here and only the token is altered, so the redirect comes from the token
  // check.
  EXPECT_EQ(location_of(browser.post(
                "/totp/enrol", {{"code", current_code(fresh)}, {"reenrol_token", token + "x"}})),
            "/totp/enrol");

  // The same code with the unaltered token succeeds, so the refused request used up neither of
  // them.
  const auto done =
      browser.post("/totp/enrol", {{"code", current_code(fresh)}, {"reenrol_token", token}});
  ASSERT_EQ(done.status(), status::ok);
  EXPECT_EQ(codes_on(done).size(), 10u);
  const auto opened = a.state->crypto.decrypt(*a.account(id).totp_secret_enc);
  // Decrypting the stored value shows that it is the secret from the page. The four-iterator form
  // of std::equal also fails when the lengths differ.
  EXPECT_TRUE(std::equal(opened.view().begin(), opened.view().end(), fresh.begin(), fresh.end()));
  EXPECT_FALSE(db::redeem_recovery_code(a.db.pool, id, crypto::sha256_hex("keepcode")));
}

// An enrolled account with two known recovery codes. The base class is built first, so the
// application already exists when the constructor body creates the account.
class Verify : public AccountPages {
 protected:
  Verify() {
    id = a.make_account("me@example.com").id;
    a.enrol(id, k_secret);
    // One code has mixed case for the case-sensitivity check. The other is all digits and must
    // still be taken as a recovery code, its eight digits being too many for a TOTP code.
    codes = {"AbCdEfGh", "12345678"};
    // Only hashes are stored, so the plain codes are kept in the fixture for the tests to type.
    db::replace_recovery_codes(a.db.pool, id,
                               {crypto::sha256_hex(codes[0]), crypto::sha256_hex(codes[1])});
  }
  // Forgets the current session, signs in with the password and then posts the code. Each call
  // therefore starts from a fresh pending step, whatever the previous one left behind.
  web::Response pending_then(const std::string& code) {
    browser.set_cookie(std::nullopt);
    EXPECT_EQ(location_of(browser.post(
                  "/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}})),
              "/totp/verify");
    return browser.post("/totp/verify", {{"code", code}});
  }

  std::int64_t id = 0;
  std::vector<std::string> codes;
};

TEST_F(Verify, ATotpCodeSignsInOnceAndNeverAgain) {
  LogCapture logs;
  // Computed once and reused, so the second attempt is a true replay even if a new time step
  // begins in between.
  const std::string code = current_code(k_secret);
  const auto r = pending_then(code);
  ASSERT_EQ(r.status(), status::found);
  EXPECT_EQ(location_of(r), "/account");
  EXPECT_EQ(browser.session().value(),
            (web::session::BrowserSession{std::nullopt, id, 0, std::nullopt}));
  EXPECT_EQ(logs.named("second factor accepted; local account signed in").size(), 1u);

  const auto again = pending_then(code);
  EXPECT_EQ(again.status(), status::unauthorized);
  EXPECT_EQ(error_of(again), "That code is not valid.");
  // The refusal does not end the pending step, so the user can try another code without entering
  // the password again.
  EXPECT_TRUE(browser.session()->pending_account_id);
}

TEST_F(Verify, RecoveryCodesAreTrimmedCaseSensitiveAndSingleUse) {
  struct Case {
    std::string typed;
    status code;
  };
  // The order matters: the lower-case form is refused without using up the code, the trimmed form
  // then succeeds, and the same code fails the second time. The three refusals stay well below the
  // limit of ten.
  for (const auto& c : std::vector<Case>{{"abcdefgh", status::unauthorized},
                                         {"  AbCdEfGh\t", status::found},
                                         {"AbCdEfGh", status::unauthorized},
                                         {"12345678", status::found},
                                         {"0000000", status::unauthorized}}) {
    const auto r = pending_then(c.typed);
    EXPECT_EQ(r.status(), c.code) << c.typed;
    if (c.code == status::found) {
      EXPECT_EQ(browser.session()->account_id, id);
    }
  }
  // Both codes were accepted once, so none is left.
  EXPECT_EQ(db::count_unused_recovery_codes(a.db.pool, id), 0);
}

TEST_F(Verify, AWrongCodeKeepsThePendingStepAndTheReturnPath) {
  browser.set_cookie(
      web::session::BrowserSession{"/authorize?y=2", std::nullopt, 0, std::nullopt}.seal(
          a.state->signer));
  browser.post("/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}});
  EXPECT_EQ(browser.post("/totp/verify", {{"code", "000000"}}).status(), status::unauthorized);
  // The second argument picks the code of the previous step, which still lies within the window of
  // one step.
  const auto r = browser.post("/totp/verify", {{"code", current_code(k_secret, -1)}});
  EXPECT_EQ(location_of(r), "/authorize?y=2");
  // The return path is removed once it has been followed, so a later sign-in does not go there
  // again.
  EXPECT_EQ(browser.session()->return_to, std::nullopt);
}

TEST_F(Verify, AnAccountThatIsNoLongerUsableEndsThePendingStep) {
  struct Case {
    std::string name;
    // Applied between the password and the code, so the pending session was valid when it was
    // issued.
    std::function<void(const db::Pool&, std::int64_t)> change;
  };
  for (const auto& c : std::vector<Case>{
           {"banned",
            [](const db::Pool&p, std::int64_t i) { db::set_account_status(p, i, "banned"); }},
           {"factor reset", [](const db::Pool&p, std::int64_t i) { db::reset_totp(p, i); }},
           {"deleted", [](const db::Pool&p, std::int64_t i) { db::delete_account(p, i); }}}) {
    // Each case changes or deletes the account, so it gets an application of its own and leaves
    // the one from the fixture alone.
    AccountsApp fresh;
    const auto fid = fresh.make_account("me@example.com").id;
    fresh.enrol(fid, k_secret);
    Browser b(fresh);
    b.post("/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}});
    // Without this check, a sign-in that failed for another reason could also end at the login
    // page with no cookie.
    ASSERT_TRUE(b.session()->pending_account_id) << c.name;
    c.change(fresh.db.pool, fid);
    const auto r = b.post("/totp/verify", {{"code", current_code(k_secret)}});
    EXPECT_EQ(r.status(), status::found) << c.name;
    EXPECT_EQ(location_of(r), "/login") << c.name;
    EXPECT_FALSE(b.cookie()) << c.name;
  }
}

TEST_F(Verify, TenWrongCodesLockTheSecondFactorToo) {
  // Each round passes the password step again, so a right password must not reset the count of
  // wrong codes.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(pending_then("not a code").status(), status::unauthorized);
  }
  LogCapture logs;
  // Posts directly instead of calling pending_then, because the last refusal left the pending
  // session in place.
  EXPECT_EQ(browser.post("/totp/verify", {{"code", current_code(k_secret)}}).status(),
            status::unauthorized);
  EXPECT_EQ(logs.named("second factor refused: too many failed attempts").size(), 1u);
  // A correct code refused by the limit is not recorded as used.
  EXPECT_EQ(a.account(id).totp_last_step, std::nullopt);
}

// --- the account page and its forms ----------------------------------------------------

TEST_F(AccountPages, TheAccountPageShowsTheFactorAndTheUnusedCodes) {
  const auto id = a.make_account("root@example.com", true).id;
  browser.sign_in_as(id);
  auto page = browser.get("/account").message.body();
  EXPECT_THAT(page, HasSubstr("<code>root@example.com</code> (administrator)."));
  EXPECT_THAT(page, HasSubstr("Two-factor authentication is <strong>off</strong>."));
  // The form for new recovery codes appears only once the factor is on.
  EXPECT_THAT(page, Not(HasSubstr("/account/recovery-codes")));
  EXPECT_THAT(page, HasSubstr("Not connected yet"));
  EXPECT_THAT(page, HasSubstr(R"(href="/upstream">Connect &rarr;)"));

  a.enrol(id, k_secret);
  // Ten codes are stored and three redeemed, which gives the seven expected on the page.
  std::vector<std::string> hashes;
  for (int i = 0; i < 10; ++i) {
    hashes.push_back(crypto::sha256_hex("code" + std::to_string(i)));
  }
  db::replace_recovery_codes(a.db.pool, id, hashes);
  for (int i = 0; i < 3; ++i) {
    db::redeem_recovery_code(a.db.pool, id, hashes[i]);
  }
  page = browser.get("/account").message.body();
  EXPECT_THAT(page, HasSubstr("<strong>on</strong>. Unused recovery codes: 7."));
  EXPECT_THAT(page, HasSubstr(R"(action="/account/recovery-codes")"));
}

struct PasswordRefusal {
  std::string name;
  std::string current;
  std::string next;
  std::string confirm;
  std::string error;
};

// Combines the fixture with a parameter in the same way as SignupRefusals.
class PasswordRefusals : public AccountPages,
                         public ::testing::WithParamInterface<PasswordRefusal> {};

TEST_P(PasswordRefusals, ShowTheAccountPageWithTheFirstFailingCheck) {
  const auto account = a.make_account("me@example.com");
  browser.sign_in_as(account.id);
  const auto& c = GetParam();
  const auto r = browser.post("/account/password", {{"current_password", c.current},
                                                    {"new_password", c.next},
                                                    {"new_password_confirm", c.confirm}});
  EXPECT_EQ(r.status(), status::bad_request);
  EXPECT_EQ(error_of(r), c.error);
  EXPECT_THAT(r.message.body(), HasSubstr("You are signed in as"));
  // An unchanged hash and an epoch still at 0 show that a refused change neither replaces the
  // password nor signs out other browsers.
  EXPECT_EQ(a.account(account.id).password_hash, account.password_hash);
  EXPECT_EQ(a.account(account.id).session_epoch, 0);
}

// The first case fails two checks and shows that the current password is tested before the length.
// Six emoji take 24 bytes in UTF-8 yet count as six characters, so the minimum is not measured in
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRefusals,
    ::testing::Values(
        PasswordRefusal{"WrongCurrentAndShort", "wrong password!", "seven77", "seven77",
                        "Your current password is incorrect."},
        PasswordRefusal{"ElevenLetters", std::string(k_password), "elevenchars", "elevenchars",
                        "Your new password must be at least 12 characters."},
        PasswordRefusal{"SixFourByteCharacters", std::string(k_password),
                        "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
                        "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
                        "Your new password must be at least 12 characters."},
        PasswordRefusal{"TrailingSpace", std::string(k_password), "a new password",
                        "a new password ", "The two new passwords do not match."}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountPages, APasswordChangeSignsOutOtherBrowsersAndRevokesTokens) {
  const auto id = a.make_account("me@example.com").id;
  db::insert_oauth_client(a.db.pool, "client", std::nullopt, R"(["http://localhost/cb"])",
                          std::nullopt, std::nullopt);
  // Both tokens expire an hour from now, so if they are invalid below, revocation is the reason
  // and not age.
  db::insert_access_token(a.db.pool, "at", "client", id, std::nullopt, db::now_unix() + 3600);
  db::insert_refresh_token(a.db.pool, "rt", "client", id, db::now_unix() + 3600, std::nullopt);
  browser.sign_in_as(id);
  // A second signed-in browser, whose session was issued before the change and must end with it.
  Browser other(a);
  other.sign_in_as(id);

  const std::string next = "a brand new password";
  const auto r = browser.post("/account/password", {{"current_password", std::string(k_password)},
                                                    {"new_password", next},
                                                    {"new_password_confirm", next}});
  ASSERT_EQ(r.status(), status::ok);
  EXPECT_THAT(r.message.body(),
              HasSubstr(R"(<p class="primary">Your password has been changed.</p>)"));
  EXPECT_EQ(a.account(id).session_epoch, 1);
  // The change raises the epoch from 0 to 1. This browser receives a new session with the new
  // value and stays signed in, while the other still carries 0 and is sent to the login page.
  EXPECT_EQ(browser.session()->session_epoch, 1);
  EXPECT_EQ(browser.get("/account").status(), status::ok);
  EXPECT_EQ(location_of(other.get("/account")), "/login");
  EXPECT_FALSE(db::get_valid_access_token(a.db.pool, "at", db::now_unix()));
  EXPECT_FALSE(db::get_valid_refresh_token(a.db.pool, "rt", db::now_unix()));

  // The new page's forms carry the new session's token.
  EXPECT_EQ(browser.post_with_token("/logout").status(), status::found);
  // The old password must fail and the new one work, from a browser that has been signed out.
  EXPECT_EQ(
      other.post("/login", {{"email", "me@example.com"}, {"password", std::string(k_password)}})
          .status(),
      status::unauthorized);
  EXPECT_EQ(location_of(other.post("/login", {{"email", "me@example.com"}, {"password", next}})),
            "/account");
}

// Gives the account a token and a recovery code so that the counts at the end have something to
// lose.
TEST_F(AccountPages, DeletionNeedsThePasswordAndTakesEverythingWithIt) {
  const auto id = a.make_account("me@example.com").id;
  db::insert_oauth_client(a.db.pool, "client", std::nullopt, R"(["http://localhost/cb"])",
                          std::nullopt, std::nullopt);
  db::insert_access_token(a.db.pool, "at", "client", id, std::nullopt, db::now_unix() + 3600);
  db::replace_recovery_codes(a.db.pool, id, {crypto::sha256_hex("c")});
  browser.sign_in_as(id);

  const auto refused = browser.post("/account/delete", {{"password", "wrong password!"}});
  EXPECT_EQ(refused.status(), status::bad_request);
  EXPECT_EQ(error_of(refused), "Enter your current password to delete your account.");
  // The refused attempt must leave the account in place.
  EXPECT_TRUE(db::get_account_by_id(a.db.pool, id));

  const auto r = browser.post("/account/delete", {{"password", std::string(k_password)}});
  EXPECT_EQ(r.status(), status::found);
  EXPECT_EQ(location_of(r), "/login");
  EXPECT_FALSE(browser.cookie());
  EXPECT_FALSE(db::get_account_by_id(a.db.pool, id));
  EXPECT_EQ(count("SELECT count(*) AS v FROM access_tokens"), 0);
  EXPECT_EQ(count("SELECT count(*) AS v FROM account_recovery_codes"), 0);
  // The OAuth client does not belong to the account and survives its deletion.
  EXPECT_EQ(count("SELECT count(*) AS v FROM oauth_clients"), 1);

  const auto again = browser.post("/signup", {{"email", "me@example.com"},
                                              {"password", std::string(k_password)},
                                              {"password_confirm", std::string(k_password)}});
  EXPECT_EQ(again.status(), status::found);
  // The email is free again, but the new account gets another id, so nothing that still names the
  // old id can refer to it.
  EXPECT_NE(db::get_account_by_email(a.db.pool, "me@example.com")->id, id);
}

TEST_F(AccountPages, SignedOutFormsGoToTheLoginPageAndBadBodiesAreRefusedFirst) {
  struct Case {
    std::string target;
    Browser::Fields fields;
    status code;
  };
  // Each request is sent signed out. A missing field gives 422 even so, which shows that the body
  // is read before the session is checked. The recovery-code and re-enrolment forms need no
  // fields, so an empty body passes there and the redirect follows.
  for (const auto& c : std::vector<Case>{
           {"/account/password",
            {{"current_password", "x"}, {"new_password", "y"}, {"new_password_confirm", "y"}},
            status::found},
           {"/account/password", {{"current_password", "x"}}, status::unprocessable_entity},
           {"/account/delete", {{"password", "x"}}, status::found},
           {"/account/delete", {}, status::unprocessable_entity},
           {"/account/recovery-codes", {}, status::found},
           {"/totp/enrol", {{"code", "123456"}}, status::found},
           {"/totp/enrol", {}, status::unprocessable_entity},
           {"/totp/verify", {{"code", "123456"}}, status::found},
           {"/totp/re-enrol", {}, status::found}}) {
    const auto r = browser.post(c.target, c.fields);
    EXPECT_EQ(r.status(), c.code) << c.target;
    if (c.code == status::found) {
      EXPECT_EQ(location_of(r), "/login") << c.target;
    }
  }
}

TEST_F(AccountPages, RegeneratingRecoveryCodesNeedsTheFactorAndReplacesEveryCode) {
  const auto id = a.make_account("me@example.com").id;
  browser.sign_in_as(id);
  // Without the factor the request is refused and, as the count below shows, no codes are stored.
  const auto off = browser.post("/account/recovery-codes");
  EXPECT_EQ(off.status(), status::bad_request);
  EXPECT_EQ(error_of(off),
            "Turn on two-factor authentication first; recovery codes back up an authenticator.");
  EXPECT_EQ(count("SELECT count(*) AS v FROM account_recovery_codes"), 0);

  a.enrol(id, k_secret);
  db::replace_recovery_codes(a.db.pool, id,
                             {crypto::sha256_hex("old1"), crypto::sha256_hex("old2")});
  // One old code is used and one is not, so the replacement is tested with both kinds present.
  db::redeem_recovery_code(a.db.pool, id, crypto::sha256_hex("old1"));
  const auto r = browser.post("/account/recovery-codes");
  ASSERT_EQ(r.status(), status::ok);
  EXPECT_EQ(codes_on(r).size(), 10u);
  EXPECT_THAT(r.message.body(), HasSubstr(R"(href="/account">Continue &rarr;)"));
  // Ten and not eleven: the unused "old2" was removed rather than kept beside the new codes.
  EXPECT_EQ(db::count_unused_recovery_codes(a.db.pool, id), 10);
  EXPECT_FALSE(db::redeem_recovery_code(a.db.pool, id, crypto::sha256_hex("old2")));
}

}  // namespace
