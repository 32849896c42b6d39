// The authorization endpoint and its consent form, through the application over a real
// database file.

#include <gatekit/web/oauth_as/authorize.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "web_oauth_support.hpp"

namespace db = gatekit::db;
namespace web = gatekit::web;
namespace oauth_as = gatekit::web::oauth_as;
using gatekit_test::form_text;
using gatekit_test::k_redirect;
using gatekit_test::location_query;
using gatekit_test::LogCapture;
using gatekit_test::OAuthFlow;
using ::testing::HasSubstr;
using web::http::status;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Counts the issued codes in the whole table. The tests that expect a refusal end on zero here,
// since a correct-looking answer could still have left a code behind.
std::int64_t codes(const OAuthFlow& f) {
  return f.t.db.scalar("SELECT count(*) AS v FROM authorization_codes");
}

// Works on its own copy and removes every pair with that name, keeping the order of the rest.
Pairs without(Pairs pairs, std::string_view name) {
  std::erase_if(pairs, [&](const auto& p) { return p.first == name; });
  return pairs;
}

// Removes the old pair before adding the new one, because a name that appears twice would be
// refused as a duplicate field instead of testing the new value. The new pair goes to the end.
// `name` is moved from only after `without` has finished reading it.
Pairs with(Pairs pairs, std::string name, std::string value) {
  pairs = without(std::move(pairs), name);
  pairs.emplace_back(std::move(name), std::move(value));
  return pairs;
}

struct BrowserRefusal {
  std::string name;
  // Appended to the path as it stands, so it brings its own question mark or is empty.
  std::string query;
  std::string body;
};

// `OAuthFlow` is already a fixture, so the parameter comes in through `WithParamInterface`;
// `TestWithParam` would add a second test base class.
class AuthorizeBrowserRefusals : public OAuthFlow,
                                 public ::testing::WithParamInterface<BrowserRefusal> {};

// Covers the faults found before the redirect URI is known to belong to the client. Until then the
// address in the request must not be used, so the answer is a plain 400 without a Location.
TEST_P(AuthorizeBrowserRefusals, AnswerTheBrowserAndSendNothingToTheClient) {
  LogCapture logs;
  // The browser is signed in, so the refusal cannot be a side effect of a missing session.
  const auto response = get("/authorize" + GetParam().query, {{"Cookie", cookie()}});
  EXPECT_EQ(response.status(), status::bad_request);
  EXPECT_EQ(response.message.body(), GetParam().body);
  EXPECT_EQ(response.header("Location"), std::nullopt);
  EXPECT_EQ(codes(*this), 0);
  // The prefix is 13 characters long, and the rest of the body must equal the logged reason. The
  // "repeated" case is refused by the query reader, whose text has no such prefix, so it skips
  // this check.
  if (GetParam().body.starts_with("Bad Request: ")) {
    EXPECT_EQ(logs.only("authorization-server request rejected (400)")["fields"]["reason"],
              GetParam().body.substr(13));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorizeBrowserRefusals,
    ::testing::Values(
        BrowserRefusal{"no_query", "", "Bad Request: missing client_id"},
        BrowserRefusal{"only_redirect", "?redirect_uri=http%3A%2F%2Flocalhost%3A7777%2Fcb",
                       "Bad Request: missing client_id"},
        BrowserRefusal{"no_redirect", "?client_id=client-1", "Bad Request: missing redirect_uri"},
        BrowserRefusal{"unknown_client",
                       "?client_id=nobody&redirect_uri=http%3A%2F%2Flocalhost%3A7777%2Fcb"
                       "&response_type=code",
                       "Bad Request: unknown client_id"},
        BrowserRefusal{"trailing_slash",
                       "?client_id=client-1&redirect_uri=http%3A%2F%2Flocalhost%3A7777%2Fcb%2F",
                       "Bad Request: redirect_uri does not exactly match a registered, allowed "
                       "callback"},
        BrowserRefusal{"other_loopback_spelling",
                       "?client_id=client-1&redirect_uri=http%3A%2F%2F127.0.0.1%3A7777%2Fcb",
                       "Bad Request: redirect_uri does not exactly match a registered, allowed "
                       "callback"},
        BrowserRefusal{"repeated", "?client_id=a&client_id=b",
                       "Failed to deserialize query string: duplicate field `client_id`"}),
    [](const auto& info) { return info.param.name; });

TEST_F(OAuthFlow, ARegisteredRedirectOffTheAllowListIsRefused) {
  // Written straight to the database, which gives a client whose registered callback is not on the
  // allow list. The request matches that callback exactly, so a match with the registration alone
  // is not enough.
  db::insert_oauth_client(t.db.pool, "legacy", std::nullopt, R"(["https://evil.example/cb"])",
                          std::nullopt, std::nullopt);
  const auto response =
      get("/authorize?client_id=legacy&redirect_uri=https%3A%2F%2Fevil.example%2Fcb",
          {{"Cookie", cookie()}});
  EXPECT_EQ(response.status(), status::bad_request);
  EXPECT_EQ(response.header("Location"), std::nullopt);
}

// A request whose client and redirect URI are good but which has another fault. `pairs` is the
// whole query, and the answer goes back to the client as an error.
struct ClientRefusal {
  std::string name;
  Pairs pairs;
  std::string location;  // after k_redirect
};

class AuthorizeClientRefusals : public OAuthFlow,
                                public ::testing::WithParamInterface<ClientRefusal> {};

// No cookie is sent, and still the answer is the client's error and not the sign-in page: the
// request is checked before the session. The missing Set-Cookie shows that a faulty request is not
// remembered for after sign-in.
TEST_P(AuthorizeClientRefusals, GoBackToTheClientEvenBeforeSignIn) {
  LogCapture logs;
  const auto response = get("/authorize?" + form_text(GetParam().pairs));
  EXPECT_EQ(response.status(), status::found);
  EXPECT_EQ(response.header("Location").value_or(""),
            std::string(k_redirect) + GetParam().location);
  EXPECT_EQ(response.header("Set-Cookie"), std::nullopt);
  EXPECT_EQ(logs.named("redirecting oauth error to client").size(), 1u);
  EXPECT_EQ(codes(*this), 0);
}

// A request with nothing wrong in it, from which each case changes or drops what it is about. The
// state holds a space and an ampersand, so `s 1&2` has to come back as `s+1%262`.
const Pairs k_base = {{"response_type", "code"},
                      {"client_id", "client-1"},
                      {"redirect_uri", std::string(k_redirect)},
                      {"code_challenge", "abc"},
                      {"code_challenge_method", "S256"},
                      {"state", "s 1&2"}};

// A wrong or absent response type has its own error code, and faults in the code challenge answer
// `invalid_request`. The method must be exactly `S256`; `s256` is refused like `plain`. Without a
// state in the request, none appears in the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorizeClientRefusals,
    ::testing::Values(ClientRefusal{"token_response", with(k_base, "response_type", "token"),
                                    "?error=unsupported_response_type&state=s+1%262"},
                      ClientRefusal{"no_response_type_no_state",
                                    without(without(k_base, "response_type"), "state"),
                                    "?error=unsupported_response_type"},
                      ClientRefusal{"plain", with(k_base, "code_challenge_method", "plain"),
                                    "?error=invalid_request&state=s+1%262"},
                      ClientRefusal{"lower_case_method",
                                    with(k_base, "code_challenge_method", "s256"),
                                    "?error=invalid_request&state=s+1%262"},
                      ClientRefusal{"no_method", without(k_base, "code_challenge_method"),
                                    "?error=invalid_request&state=s+1%262"},
                      ClientRefusal{"no_challenge", without(k_base, "code_challenge"),
                                    "?error=invalid_request&state=s+1%262"}),
    [](const auto& info) { return info.param.name; });

TEST_F(OAuthFlow, WithoutASignedInBrowserSendsItToSignInAndRemembersTheRequest) {
  LogCapture logs;
  // The extra `resource` parameter is not one the page uses. It shows that the query is remembered
  // as it was sent and not rebuilt from the known fields.
  const std::string query = form_text(authorize_pairs()) + "&resource=http%3A%2F%2Fx";
  // A session that holds only a pending account id does not count as signed in.
  gatekit::web::session::BrowserSession pending;
  pending.pending_account_id = account.id;
  const auto response =
      get("/authorize?" + query, {{"Cookie", "gatekit_session=" + pending.seal(t.state->signer)}});
  EXPECT_EQ(response.status(), status::found);
  EXPECT_EQ(response.header("Location").value_or(""), "/login");
  const std::string set_cookie(response.header("Set-Cookie").value_or(""));
  // An assertion that stops the test, because the `substr` below would throw on a cookie shorter
  // than the prefix.
  ASSERT_THAT(set_cookie, ::testing::StartsWith("gatekit_session="));
  // Cuts the sealed value out of the cookie: it starts after the 16 characters of
  // `gatekit_session=` and ends before the first attribute's semicolon.
  const auto value = set_cookie.substr(16, set_cookie.find(';') - 16);
  const auto session = gatekit::web::session::BrowserSession::open(t.state->signer, value);
  // The new session keeps nothing but the way back. The pending account is dropped as well, so
  // sign-in starts from the beginning.
  EXPECT_EQ(session.return_to, "/authorize?" + query);
  EXPECT_EQ(session.account_id, std::nullopt);
  EXPECT_EQ(session.pending_account_id, std::nullopt);
  EXPECT_EQ(session.session_epoch, 0);
  EXPECT_EQ(
      logs.only(
          "browser is not signed in; redirecting to the local sign-in page")["fields"]["client_id"],
      "client-1");
}

TEST_F(OAuthFlow, AForcedSignOutOrABanSendsTheBrowserBackToSignIn) {
  // `account` still holds the row as it was before the sign-out, so the cookie in the next request
  // belongs to the ended session.
  db::force_logout_account(t.db.pool, account.id);
  EXPECT_EQ(get("/authorize?" + form_text(authorize_pairs()), {{"Cookie", cookie()}})
                .header("Location")
                .value_or(""),
            "/login");
  // Reloading the row makes `cookie()` current again. Without this the second request would be
  // turned away for the old sign-out, and the ban would go untested.
  account = *db::get_account_by_id(t.db.pool, account.id);
  db::ban_account_and_revoke_tokens(t.db.pool, account.id);
  EXPECT_EQ(get("/authorize?" + form_text(authorize_pairs()), {{"Cookie", cookie()}})
                .header("Location")
                .value_or(""),
            "/login");
}

TEST_F(OAuthFlow, SignedInShowsAnUnframableConsentPageThatPostsTheRequestBack) {
  // The state holds a quote and angle brackets, which must come back escaped inside the attribute:
  // `a"b<c>` becomes `a&quot;b&lt;c&gt;`.
  Pairs pairs = authorize_pairs("a\"b<c>");
  pairs.emplace_back("unknown", "ignored");
  const auto response = get("/authorize?" + form_text(pairs), {{"Cookie", cookie()}});
  ASSERT_EQ(response.status(), status::ok);
  EXPECT_EQ(response.header("X-Frame-Options").value_or(""), "DENY");
  EXPECT_THAT(std::string(response.header("Content-Security-Policy").value_or("")),
              HasSubstr("frame-ancestors 'none'"));
  const std::string& body = response.message.body();
  EXPECT_THAT(body, HasSubstr("<title>Authorize - MCP</title>"));
  EXPECT_THAT(body, HasSubstr("<span class=\"primary\">Test Client</span> is requesting access "
                              "to act on your behalf."));
  // The request names no scope, as the hidden inputs below show, so this is the scope the page
  // displays by default.
  EXPECT_THAT(body, HasSubstr("Scope: <code>offline_access</code>"));
  EXPECT_THAT(body, HasSubstr("<form method=\"post\" action=\"/authorize\">"));
  const std::string check = check_for(pairs);
  // Compared as one block, so the order of the inputs counts, as does the absence of anything
  // between them. Posting the form must repeat the request that the page described, and
  // `consent_check` ties the decision to that request.
  const std::string expected_inputs =
      "<input type=\"hidden\" name=\"response_type\" value=\"code\">\n"
      "<input type=\"hidden\" name=\"client_id\" value=\"client-1\">\n"
      "<input type=\"hidden\" name=\"redirect_uri\" value=\"http://localhost:7777/cb\">\n"
      "<input type=\"hidden\" name=\"code_challenge\" value=\"" +
      gatekit_test::challenge_of(gatekit_test::k_verifier) +
      "\">\n"
      "<input type=\"hidden\" name=\"code_challenge_method\" value=\"S256\">\n"
      "<input type=\"hidden\" name=\"state\" value=\"a&quot;b&lt;c&gt;\">\n"
      "<input type=\"hidden\" name=\"consent_check\" value=\"" +
      check + "\">\n";
  EXPECT_THAT(body, HasSubstr(expected_inputs));
  // Both buttons share the name `consent`, so the value that arrives tells which one was pressed.
  EXPECT_THAT(body, HasSubstr("<button type=\"submit\" name=\"consent\" value=\"granted\" "
                              "class=\"primary\">Authorize</button>"));
  EXPECT_THAT(body, HasSubstr("<button type=\"submit\" name=\"consent\" value=\"denied\">Deny"));
  // A parameter the endpoint does not know is dropped here and does not travel on with the
  // decision.
  EXPECT_THAT(body, ::testing::Not(HasSubstr("unknown")));
}

TEST_F(OAuthFlow, AClientWithoutANameAndAScopeAreShownAsSuch) {
  // Registered without a name, so the page has to fall back to "An application". This request does
  // name a scope, which is shown in full and not replaced by the default.
  db::insert_oauth_client(t.db.pool, "anon", std::nullopt, R"(["http://localhost/cb"])",
                          std::nullopt, std::nullopt);
  const auto response = get("/authorize?" + form_text({{"response_type", "code"},
                                                       {"client_id", "anon"},
                                                       {"redirect_uri", "http://localhost/cb"},
                                                       {"code_challenge", "c"},
                                                       {"code_challenge_method", "S256"},
                                                       {"scope", "offline_access mcp"}}),
                            {{"Cookie", cookie()}});
  EXPECT_THAT(response.message.body(), HasSubstr("<span class=\"primary\">An application</span>"));
  EXPECT_THAT(response.message.body(), HasSubstr("Scope: <code>offline_access mcp</code>"));
}

// The query holds everything a granting post would, including a valid check. It must still only
// show the page, or following a link would be enough to grant access.
TEST_F(OAuthFlow, AGetNeverTakesADecision) {
  Pairs pairs = authorize_pairs();
  pairs.emplace_back("consent_check", check_for(pairs));
  pairs.emplace_back("consent", "granted");
  const auto response = get("/authorize?" + form_text(pairs), {{"Cookie", cookie()}});
  EXPECT_EQ(response.status(), status::ok);
  EXPECT_EQ(codes(*this), 0);
}

struct ForgedCase {
  std::string name;
  // Absent and empty are separate cases, since an empty value must not pass for a match.
  std::optional<std::string> check;  // nullopt: left out
};

class ForgedConsent : public OAuthFlow, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedConsent, ShowsThePageAgainAndIssuesNothing) {
  Pairs form = authorize_pairs();
  if (GetParam().check) {
    form.emplace_back("consent_check", *GetParam().check);
  }
  form.emplace_back("consent", "granted");
  const auto response = post_form("/authorize", form_text(form), {{"Cookie", cookie()}});
  // The answer is the consent page again and not an error, so the user can decide anew with a
  // fresh check.
  EXPECT_EQ(response.status(), status::ok);
  EXPECT_THAT(response.message.body(), HasSubstr("Authorize access"));
  EXPECT_EQ(codes(*this), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgedConsent,
                         ::testing::Values(ForgedCase{"absent", std::nullopt},
                                           ForgedCase{"empty", ""}, ForgedCase{"made_up", "AAAA"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OAuthFlow, ACheckDoesNotCarryOverToAnotherRequestOrSession) {
  // Rendered for another redirect URI's request: refused for this one.
  db::insert_oauth_client(t.db.pool, "client-2", std::nullopt, R"(["http://localhost:7777/cb"])",
                          std::nullopt, std::nullopt);
  // `client-2` has the same redirect URI, so the two requests differ only in their client id. That
  // difference alone must make the check invalid.
  Pairs other = with(authorize_pairs(), "client_id", "client-2");
  Pairs form = authorize_pairs();
  form.emplace_back("consent_check", check_for(other));
  form.emplace_back("consent", "granted");
  EXPECT_EQ(post_form("/authorize", form_text(form), {{"Cookie", cookie()}}).status(), status::ok);
  // Rendered before a forced sign-out and a new sign-in: refused afterwards.
  form = authorize_pairs();
  // The check has to be computed before the sign-out on the next lines, because it depends on the
  // session as well as on the request.
  form.emplace_back("consent_check", check_for(authorize_pairs()));
  form.emplace_back("consent", "granted");
  db::force_logout_account(t.db.pool, account.id);
  // The cookie now belongs to a new, valid session. The 200 therefore means that the old check was
  // refused; a dead session would have led to the sign-in page.
  account = *db::get_account_by_id(t.db.pool, account.id);
  EXPECT_EQ(post_form("/authorize", form_text(form), {{"Cookie", cookie()}}).status(), status::ok);
  EXPECT_EQ(codes(*this), 0);
}

// A decision answers 303 where a faulty GET answers 302, because the browser arrives with a POST
// and must go on to the client with a GET.
TEST_F(OAuthFlow, DenyingAnswers303WithAccessDenied) {
  LogCapture logs;
  const auto response = decide("denied");
  EXPECT_EQ(response.status(), status::see_other);
  EXPECT_EQ(response.header("Location").value_or(""),
            std::string(k_redirect) + "?error=access_denied&state=xyz");
  EXPECT_EQ(logs.only("redirecting oauth error to client")["fields"]["error"], "access_denied");
  // Only the exact word `granted` grants. `Granted`, with a capital, has the same effect as
  // denying.
  EXPECT_EQ(decide("Granted").header("Location").value_or(""),
            std::string(k_redirect) + "?error=access_denied&state=xyz");
  EXPECT_EQ(codes(*this), 0);
}

TEST_F(OAuthFlow, GrantingIssuesOneSingleUseCodeAnswered303) {
  LogCapture logs;
  // Read before the request so that the expiry can be checked between two bounds further down.
  const auto before = db::now_unix();
  const auto response = decide("granted", authorize_pairs("s 1&2"));
  ASSERT_EQ(response.status(), status::see_other);
  EXPECT_EQ(response.header("Set-Cookie"), std::nullopt);
  const std::string location(response.header("Location").value_or(""));
  EXPECT_THAT(location, ::testing::StartsWith(std::string(k_redirect) + "?code="));
  EXPECT_THAT(location, ::testing::EndsWith("&state=s+1%262"));
  // The raw text above shows the encoded state; decoding it must give back exactly what the client
  // sent.
  auto query = location_query(location);
  EXPECT_EQ(query["state"], "s 1&2");
  const std::string code = query["code"];
  EXPECT_EQ(code.size(), 43u);
  // The row is found by the SHA-256 of the code. The code itself is known only from the redirect.
  const auto row = db::get_authorization_code(t.db.pool, gatekit::crypto::sha256_hex(code));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->client_id, "client-1");
  EXPECT_EQ(row->account_id, account.id);
  EXPECT_EQ(row->redirect_uri, k_redirect);
  EXPECT_EQ(row->code_challenge, gatekit_test::challenge_of(gatekit_test::k_verifier));
  EXPECT_EQ(row->scope, std::nullopt);
  EXPECT_FALSE(row->used);
  // The lifetime is 600 seconds, counted from a moment between `before` and now. The two bounds
  // allow for a clock that ticks while the test runs, where an exact comparison would fail now and
  // then.
  EXPECT_GE(row->expires_at, before + 600);
  EXPECT_LE(row->expires_at, db::now_unix() + 600);
  const auto event = logs.only("consent granted; issued authorization code");
  EXPECT_EQ(event["fields"]["account_id"], account.id);
  // Goes through every captured event, not only the one about the grant, since the code in any log
  // line would let a reader of the log use it.
  for (const auto& e : logs.events()) {
    EXPECT_THAT(e.dump(), ::testing::Not(HasSubstr(code)));
  }
}

TEST_F(OAuthFlow, AConsentPostWithoutASignedInBrowserGoesToSignInWith303) {
  Pairs form = authorize_pairs();
  form.emplace_back("consent", "granted");
  const auto response = post_form("/authorize", form_text(form));
  EXPECT_EQ(response.status(), status::see_other);
  EXPECT_EQ(response.header("Location").value_or(""), "/login");
  const std::string set_cookie(response.header("Set-Cookie").value_or(""));
  const auto session = gatekit::web::session::BrowserSession::open(
      t.state->signer, set_cookie.substr(16, set_cookie.find(';') - 16));
  // The way back holds the request without the `consent` pair. After signing in, the user sees the
  // page and decides again; the earlier click is not carried over.
  EXPECT_EQ(session.return_to, "/authorize?" + form_text(authorize_pairs()));
  EXPECT_EQ(codes(*this), 0);
}

// A pair whose value is nullopt is left out of the result, which is how an absent state stays
// absent.
struct AppendCase {
  std::string base;
  oauth_as::QueryPairs pairs;
  std::string url;
};

class AppendQuery : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendQuery, AddsFormEncodedPairsAfterAnyQueryAndBeforeTheFragment) {
  EXPECT_EQ(oauth_as::append_query(GetParam().base, GetParam().pairs), GetParam().url);
}

// With a query already there, the pairs join with an ampersand. A URL without a path gains a slash
// before the question mark, and a fragment stays at the end. The last case fixes the encoding: a
// space becomes a plus, `é` its two UTF-8 bytes, and `~` is escaped as `%7E`, while `*`, `-`, `.`
// and `_` stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendQuery,
    ::testing::Values(
        AppendCase{"http://localhost/cb",
                   {{"code", "c"}, {"state", std::nullopt}},
                   "http://localhost/cb?code=c"},
        AppendCase{"http://localhost/cb?a=1", {{"code", "c"}}, "http://localhost/cb?a=1&code=c"},
        AppendCase{"http://localhost:3000", {{"code", "c"}}, "http://localhost:3000/?code=c"},
        AppendCase{"http://localhost/cb#frag", {{"code", "c"}}, "http://localhost/cb?code=c#frag"},
        AppendCase{"http://localhost/cb",
                   {{"state", "a b&c=d/é*-._~"}},
                   "http://localhost/cb?state=a+b%26c%3Dd%2F%C3%A9*-._%7E"}));

}  // namespace

namespace {

struct OriginCase {
  std::string name;
  std::optional<std::string> origin;  // nullopt: the header is left out
  bool page_token;                    // whether the page's csrf_token rides along
  status expected;
};

// Reads the value of a hidden input from the page, relying on `value` coming directly after
// `name`. An input that is not there gives an empty string. Entities are not decoded, so it suits
// only values that need no escaping.
std::string hidden_value(const std::string& body, std::string_view name) {
  const std::string marker = "name=\"" + std::string(name) + "\" value=\"";
  const auto at = body.find(marker);
  if (at == std::string::npos) {
    return {};
  }
  const auto start = at + marker.size();
  return body.substr(start, body.find('"', start) - start);
}

}  // namespace

class ConsentOrigin : public OAuthFlow, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(ConsentOrigin, OnlyTheServicesOwnPageCanDecide) {
  const Pairs pairs = authorize_pairs();
  // Both hidden values come from a page that was really served, as a browser would have them, and
  // not from the test's own calculation.
  const auto page = get("/authorize?" + form_text(pairs), {{"Cookie", cookie()}});
  Pairs form = pairs;
  form.emplace_back("consent_check", hidden_value(page.message.body(), "consent_check"));
  if (GetParam().page_token) {
    form.emplace_back("csrf_token", hidden_value(page.message.body(), "csrf_token"));
  }
  form.emplace_back("consent", "granted");
  // The headers are put together here so that the case alone decides whether an Origin is sent.
  gatekit_test::Headers headers{{"Cookie", cookie()},
                                {"Content-Type", "application/x-www-form-urlencoded"}};
  if (GetParam().origin) {
    headers.emplace_back("Origin", *GetParam().origin);
  }
  const auto response =
      gatekit_test::call(app, gatekit_test::request_with(web::http::verb::post, "/authorize",
                                                         std::move(headers), form_text(form)));
  EXPECT_EQ(response.status(), GetParam().expected) << response.message.body();
  // Each case posts `granted`, so a 303 must come with exactly one code and a 403 with none.
  EXPECT_EQ(codes(*this), GetParam().expected == status::see_other ? 1 : 0);
}

// Each case has a valid `consent_check`, so the outcome hangs on the origin and the page token
// alone. The own origin is enough by itself, the token replaces a missing header, and a foreign
// origin is refused even with the token.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentOrigin,
    ::testing::Values(OriginCase{"own_origin", "https://mcp.example.com", false, status::see_other},
                      OriginCase{"no_origin_with_page_token", std::nullopt, true,
                                 status::see_other},
                      OriginCase{"no_origin_no_token", std::nullopt, false, status::forbidden},
                      OriginCase{"foreign_origin_with_page_token", "https://evil.example", true,
                                 status::forbidden}),
    [](const auto& info) { return info.param.name; });
