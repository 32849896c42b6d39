// The /instance page over a real database file and a fake YouTrack: the sign-in rule, saving
// with its checks and its probe, the connection test, removal, and what the page shows.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix_test/fake_server.hpp>
#include <tixhub/db/instances.hpp>
#include <tixhub/web/instance.hpp>
#include <tixhub/web/run_http.hpp>

#include "server_fixture.hpp"
#include "web_fixture.hpp"

namespace {

namespace http = boost::beast::http;
using ::testing::HasSubstr;
using ::testing::Not;
using tix_test::Answer;
using web_test::WebState;

// Drives the /instance page by handing requests straight to the router, with a real database file
// behind it and a fake YouTrack for the connection probe. A request travels from a form helper
// through the signed-in cookie to the handler, and the tests then read three things: the returned
// page or redirect, the stored row, and what YouTrack was asked. Saving and probing are separate
// outcomes: bad input is refused and leaves the row alone, while a failed probe still stores the
// row, only unverified.
constexpr std::string_view k_user = R"({"id":"1-1","login":"ada","fullName":"Ada Lovelace",)"
                                    R"("email":"ada@example.com","banned":false})";
// The probe's full target, with the fields it must ask for. Tests that script just the path leave
// the query unchecked.
constexpr std::string_view k_probe = "/api/users/me?fields=id,login,fullName,email,banned";

// Percent-encodes a form value byte by byte, keeping only letters, digits and `-._~`. A space
// becomes `%20`, and a multi-byte UTF-8 character becomes one escape for each byte.
std::string form_encode(std::string_view text) {
  std::string out;
  // Unsigned, because a negative char would be invalid for isalnum and would give a negative index
  // into the hex digits.
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      static constexpr char k_hex[] = "0123456789ABCDEF";
      out.push_back('%');
      // High half first, then the low half: `:` is 0x3A, so it yields `3` and `A`, giving `%3A`.
      out.push_back(k_hex[c >> 4]);
      out.push_back(k_hex[c & 15]);
    }
  }
  return out;
}

// Gives each test its own database with one account in it and no instance yet, plus helpers that
// act on the page as that account.
class InstancePage : public ::testing::Test {
 protected:
  InstancePage()
      : app(tixhub::web::build_router(web.state)), account(web.account("a@example.com")) {}

  // Sends one request through the router, signed in as the fixture's account unless told
  // otherwise. POST requests are marked as form data even when the body is empty.
  gatekit::web::Response send(http::verb method, const std::string& target, std::string body = {},
                              bool signed_in = true) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (signed_in) {
      headers.emplace_back("Cookie", web.cookie(account));
    }
    if (method == http::verb::post) {
      headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    return web_test::call(
        app, web_test::request_with(method, target, std::move(headers), std::move(body)));
  }
  // Submits the save form. Without a label the field is left out altogether, which is a different
  // request from one whose label is blank.
  gatekit::web::Response save(const std::string& base_url, const std::string& token,
                              std::optional<std::string> label = std::nullopt) {
    std::string body = "base_url=" + form_encode(base_url) + "&token=" + form_encode(token);
    if (label) {
      body += "&label=" + form_encode(*label);
    }
    return send(http::verb::post, "/instance", std::move(body));
  }
  // Queries the database on every call, so it shows the state after the latest request and is
  // empty when there is no row.
  std::optional<tixhub::db::YouTrackInstance> row() const {
    return tixhub::db::get_youtrack_instance(web.pool(), account);
  }
  // Needs a stored row, as the optional is dereferenced unchecked. Decrypting with the state's own
  // key shows that the column holds the sealed token.
  std::string stored_token() const {
    return std::string(web.state->crypto.decrypt(row()->token_enc).as_text());
  }

  // Must stay ahead of the two members below, whose initializers use its state and create the
  // account in its database.
  WebState web;
  gatekit::web::Handler app;
  std::int64_t account;
};

TEST_F(InstancePage, EveryActionWithoutASignedInAccountGoesToLogin) {
  for (const auto& [method, target] :
       std::vector<std::pair<http::verb, std::string>>{{http::verb::get, "/instance"},
                                                       {http::verb::post, "/instance/test"},
                                                       {http::verb::post, "/instance/remove"}}) {
    // Sent without a cookie, so the redirect to the login page must come from the sign-in rule.
    const auto response = send(method, target, "", false);
    EXPECT_EQ(response.status(), http::status::found) << target;
    EXPECT_EQ(response.header("Location").value_or(""), "/login") << target;
  }
}

TEST_F(InstancePage, WithoutAnInstanceShowsTheEmptyFormOnly) {
  const auto response = send(http::verb::get, "/instance");
  EXPECT_EQ(response.status(), http::status::ok);
  const std::string& page = response.message.body();
  EXPECT_THAT(page, HasSubstr("<title>YouTrack instance - tixhub</title>"));
  EXPECT_THAT(page, HasSubstr("This account has no YouTrack instance yet"));
  EXPECT_THAT(page, HasSubstr(R"(placeholder="https://youtrack.example.com" value="")"));
  // With nothing stored there is nothing to test or remove, so neither action may be offered.
  EXPECT_THAT(page, Not(HasSubstr("/instance/test")));
  EXPECT_THAT(page, Not(HasSubstr("/instance/remove")));
}

TEST_F(InstancePage, ASuccessfulSaveStoresTrimmedValuesSealedAndVerified) {
  tix_test::FakeServer youtrack;
  youtrack.on("GET", std::string(k_probe), Answer::json(200, std::string(k_user)));
  // Created before the save, so that the log line written during it is captured.
  server_test::LogCapture logs("tixhub=info");
  // Every field carries padding: the URL must lose its spaces and both slashes, the token becomes
  // `perm:abc` and the label `work`.
  const auto response = save("  " + youtrack.base_url() + "//  ", "  perm:abc  ", "  work ");

  EXPECT_EQ(response.status(), http::status::ok);
  const std::string& page = response.message.body();
  EXPECT_THAT(page,
              HasSubstr(R"(<p class="primary">Saved and connected as ada (Ada Lovelace).</p>)"));
  EXPECT_THAT(page, HasSubstr("(connection verified)"));
  // The page shown after a save must not echo the token back.
  EXPECT_THAT(page, Not(HasSubstr("perm:abc")));
  ASSERT_TRUE(row());
  EXPECT_EQ(row()->base_url, youtrack.base_url());
  EXPECT_EQ(row()->label, "work");
  EXPECT_TRUE(row()->verified_at);
  EXPECT_EQ(stored_token(), "perm:abc");
  EXPECT_EQ(youtrack.requests().at(0).header("Authorization"), "Bearer perm:abc");
  EXPECT_THAT(logs.messages(), testing::Contains("youtrack instance stored for account"));
}

struct RefusedSave {
  std::string name;
  std::string base_url;
  std::string token;
  std::string error;
};

class RefusedSaves : public InstancePage, public ::testing::WithParamInterface<RefusedSave> {};

TEST_P(RefusedSaves, AnswerTheFormWith400AndKeepTheStoredRow) {
  // A row exists beforehand, so the test can tell a refusal that leaves it untouched from one that
  // overwrites or deletes it.
  web.store_instance(account, "https://old.example.com", "perm:old");
  const auto response = save(GetParam().base_url, GetParam().token);
  EXPECT_EQ(response.status(), http::status::bad_request);
  EXPECT_THAT(response.message.body(),
              HasSubstr("<p class=\"error\">" + GetParam().error + "</p>"));
  // The form is filled with the stored URL again, not with the refused one.
  EXPECT_THAT(response.message.body(), HasSubstr(R"(value="https://old.example.com")"));
  EXPECT_EQ(row()->base_url, "https://old.example.com");
  EXPECT_EQ(stored_token(), "perm:old");
}

const std::string k_url_error =
    "Enter the full YouTrack base URL, e.g. https://youtrack.example.com.";

// None of these cases needs a fake YouTrack, since each is refused on its input. In BothWrong the
// URL and the token are both unusable and the URL error is the one shown, so the URL is judged
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSaves,
    ::testing::Values(RefusedSave{"BareHost", "youtrack.example.com", "perm:x", k_url_error},
                      RefusedSave{"OtherScheme", "file:///etc/passwd", "perm:x", k_url_error},
                      RefusedSave{"FtpScheme", "ftp://youtrack.example.com", "perm:x", k_url_error},
                      RefusedSave{"NoHost", "https://", "perm:x", k_url_error},
                      RefusedSave{"BlankToken", "https://youtrack.example.com", "   ",
                                  "A permanent YouTrack API token is required."},
                      RefusedSave{"BothWrong", "youtrack", "", k_url_error}),
    [](const auto& info) { return info.param.name; });

struct FailedProbe {
  std::string name;
  Answer answer;
  std::string message;  // "{base}" is the base URL
};

class FailedProbes : public InstancePage, public ::testing::WithParamInterface<FailedProbe> {};

TEST_P(FailedProbes, StoreTheRowUnverifiedAndSayWhy) {
  tix_test::FakeServer youtrack;
  youtrack.on("GET", "/api/users/me", GetParam().answer);
  const auto response = save(youtrack.base_url(), "perm:x");
  // The save itself succeeded, so the status is 200 even though the page carries an error.
  EXPECT_EQ(response.status(), http::status::ok);
  std::string message = GetParam().message;
  if (const auto at = message.find("{base}"); at != std::string::npos) {
    // Replaces the first placeholder only; 6 is the length of `{base}`.
    message.replace(at, 6, youtrack.base_url());
  }
  EXPECT_THAT(response.message.body(), HasSubstr("<p class=\"error\">" + message + "</p>"));
  EXPECT_THAT(response.message.body(), HasSubstr("(not yet verified)"));
  ASSERT_TRUE(row());
  EXPECT_FALSE(row()->verified_at);
}

// A 401 gets its own advice about the token, while an HTML page with status 200 and a JSON 404
// share the message about the base URL. The arrows are written as `-&gt;` because the text is
// compared as it appears in the escaped page.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedProbes,
    ::testing::Values(
        FailedProbe{"Rejected", Answer::json(401, R"({"error":"unauthorized"})"),
                    "YouTrack rejected this token. Mint a fresh permanent token in YouTrack "
                    "under Profile -&gt; Account Security -&gt; Tokens, give it the YouTrack "
                    "scope, and paste it here."},
        FailedProbe{"HtmlPage", Answer::text(200, "<html>hello</html>", "text/html"),
                    "{base} responded, but not like a YouTrack instance. Check the base URL "
                    "points at YouTrack, for example https://youtrack.example.com."},
        FailedProbe{"NotFound", Answer::json(404, R"({"error":"nope"})"),
                    "{base} responded, but not like a YouTrack instance. Check the base URL "
                    "points at YouTrack, for example https://youtrack.example.com."}),
    [](const auto& info) { return info.param.name; });

TEST_F(InstancePage, AnUnreachableHostIsNamedAfterTheRetries) {
  // Lives outside the block below, so the address outlasts the server that owned it.
  std::string base_url;
  {
    tix_test::FakeServer gone;  // a port that refuses connections once it is closed
    base_url = gone.base_url();
  }
  const auto response = save(base_url, "perm:x");
  EXPECT_THAT(response.message.body(),
              HasSubstr("Could not reach " + base_url +
                        ". Check the base URL and that the host is reachable."));
  // The row is there to read although the host never answered.
  EXPECT_FALSE(row()->verified_at);
}

// Blank optional texts are dropped: a label of three spaces is stored as no label, and a user
// without a full name is shown as `bob` with no parentheses after it.
TEST_F(InstancePage, ALabelOfSpacesIsNoneAndALoginWithoutNameStandsAlone) {
  tix_test::FakeServer youtrack;
  youtrack.on("GET", "/api/users/me", Answer::json(200, R"({"login":"bob","fullName":""})"));
  const auto response = save(youtrack.base_url(), "perm:x", "   ");
  EXPECT_THAT(response.message.body(), HasSubstr("Saved and connected as bob.</p>"));
  EXPECT_EQ(row()->label, std::nullopt);
}

TEST_F(InstancePage, TheTestActionProbesTheStoredRowAndKeepsAnEarlierVerification) {
  // With no row to probe, the action just redirects to the form.
  EXPECT_EQ(send(http::verb::post, "/instance/test").header("Location").value_or(""), "/instance");

  tix_test::FakeServer youtrack;
  // Two answers for one route, used in order: the first test connects and the second is rejected.
  youtrack.on("GET", "/api/users/me",
              {Answer::json(200, std::string(k_user)), Answer::json(401, "{}")});
  web.store_instance(account, youtrack.base_url(), "perm:stored");
  const auto ok = send(http::verb::post, "/instance/test");
  EXPECT_THAT(ok.message.body(), HasSubstr("Connected as ada (Ada Lovelace)."));
  ASSERT_TRUE(row()->verified_at);
  const auto revoked = send(http::verb::post, "/instance/test");
  EXPECT_THAT(revoked.message.body(), HasSubstr("YouTrack rejected this token."));
  // A later rejection is reported but does not clear the verification, so the page shows the error
  // and the verified mark together.
  EXPECT_THAT(revoked.message.body(), HasSubstr("(connection verified)"));
  EXPECT_TRUE(row()->verified_at);
  EXPECT_EQ(youtrack.requests().at(0).header("Authorization"), "Bearer perm:stored");
}

TEST_F(InstancePage, RemoveDeletesTheRowAndLogsEvenWithoutOne) {
  web.store_instance(account, "https://youtrack.example.com", "perm:x");
  server_test::LogCapture logs("tixhub=info");
  // The second round finds no row and must still redirect and log in the same way, which is why
  // two log lines are expected.
  for (int i = 0; i < 2; ++i) {
    const auto response = send(http::verb::post, "/instance/remove");
    EXPECT_EQ(response.status(), http::status::found);
    EXPECT_EQ(response.header("Location").value_or(""), "/instance");
    EXPECT_FALSE(row());
  }
  const auto messages = logs.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "youtrack instance removed for account"),
            2);
}

TEST_F(InstancePage, StoredTextsAreEscaped) {
  // Written through the storage layer, so the markup reaches the page without passing the save
  // form's checks.
  tixhub::db::upsert_youtrack_instance(web.pool(), account, "https://x.example.com/<b>",
                                       web.state->crypto.encrypt("perm:x"), "<i>label</i>");
  const std::string page = send(http::verb::get, "/instance").message.body();
  EXPECT_THAT(page, HasSubstr("<code>https://x.example.com/&lt;b&gt;</code>"));
  EXPECT_THAT(page, HasSubstr("&lt;i&gt;label&lt;/i&gt;"));
  // Searches the whole page, so the page's own markup must not use this tag either.
  EXPECT_THAT(page, Not(HasSubstr("<b>")));
}

}  // namespace
