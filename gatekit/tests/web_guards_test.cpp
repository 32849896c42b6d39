// The protections in front of every account form: the anti-forgery check, the attempt limiter
// with the client address it keys on, and the password hashing pool.

#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/attempts.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gatekit/password.hpp>
#include <gatekit/password_pool.hpp>

#include "web_browser.hpp"

namespace web = gatekit::web;
using gatekit_test::AccountsApp;
using gatekit_test::Browser;
using gatekit_test::form_encode;
using gatekit_test::k_password;
using gatekit_test::location_of;
using gatekit_test::LogCapture;
using gatekit_test::request_with;
using ::testing::HasSubstr;
using ::testing::Not;
using web::http::status;
using web::http::verb;
using namespace std::chrono_literals;

namespace {

// --- anti-forgery ----------------------------------------------------------------------

struct Forgery {
  std::string name;
  // nullopt leaves the header out. The text "null" is a real header value and counts as an origin
  // that is not ours.
  std::optional<std::string> origin;
  // `Own` is derived from the cookie built for the request, `OtherSession` from the cookie of a
  // second browser, and `None` leaves the `csrf_token` field out.
  enum class Token { None, Own, OtherSession } token;
  // Whether the session cookie is sent. An `Own` token is computed from the cookie either way,
  // which makes a token without its session possible.
  bool cookie;
  // Compared with the `reason` field of the logged refusal, since the response body does not have
  // to tell the cases apart.
  std::optional<std::string> reason;  // nothing: accepted
};

class AntiForgery : public ::testing::TestWithParam<Forgery> {
 protected:
  AccountsApp a;
};

TEST_P(AntiForgery, AcceptsTheOwnOriginOrTheSessionsTokenAndNothingElse) {
  const auto& c = GetParam();
  const auto id = a.make_account("me@example.com").id;
  // A second session sealed with the same signer. Its token is genuine but belongs to another
  // cookie, so only the binding between token and session can refuse it.
  Browser other(a);
  other.set_cookie(
      web::session::BrowserSession{"/x", std::nullopt, 0, std::nullopt}.seal(a.state->signer));

  // Every route that changes something goes through the same check; these stand for them.
  for (const std::string target : {"/logout", "/login", "/admin/settings", "/totp/verify"}) {
    web::session::BrowserSession browser_session{std::nullopt, id, 0, std::nullopt};
    const std::string cookie = browser_session.seal(a.state->signer);
    std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Type", "application/x-www-form-urlencoded"}};
    if (c.cookie) {
      headers.emplace_back("Cookie", "gatekit_session=" + cookie);
    }
    if (c.origin) {
      headers.emplace_back("Origin", *c.origin);
    }
    // One set of fields serves all four routes.
    Browser::Fields fields{{"email", "me@example.com"},
                           {"password", std::string(k_password)},
                           {"key", "k"},
                           {"code", "000000"}};
    if (c.token == Forgery::Token::Own) {
      fields.emplace_back("csrf_token", web::anti_forgery::token(*a.state, cookie));
    } else if (c.token == Forgery::Token::OtherSession) {
      fields.emplace_back("csrf_token", web::anti_forgery::token(*a.state, *other.cookie()));
    }
    // Created anew for each target just before the request, so the count of refusals below belongs
    // to this request alone.
    LogCapture logs;
    Browser b(a);
    const auto r = b.send(request_with(verb::post, target, headers, form_encode(fields)));
    const auto refusals = logs.named("form refused: anti-forgery check failed");
    // A refusal must show in three places: status 403, the refusal text in the body, and exactly
    // one log event that names the reason and the path.
    if (c.reason) {
      EXPECT_EQ(r.status(), status::forbidden) << target;
      EXPECT_THAT(r.message.body(), HasSubstr(std::string(web::anti_forgery::k_refusal)));
      ASSERT_EQ(refusals.size(), 1u) << target;
      EXPECT_EQ(refusals[0]["fields"]["reason"], *c.reason);
      EXPECT_EQ(refusals[0]["fields"]["path"], target);
    } else {
      // The status is left unchecked, because each route goes on to answer in its own way. Passing
      // the check shows only as the absence of the refusal event and text.
      EXPECT_TRUE(refusals.empty()) << target;
      EXPECT_THAT(r.message.body(), Not(HasSubstr(std::string(web::anti_forgery::k_refusal))))
          << target;
    }
  }
}

// When an Origin header is present it decides alone: the own origin passes without token or
// cookie, and a foreign one fails even with a valid token. Scheme and host compare without regard
// to case, and another port makes another origin. The token counts only when the header is absent,
// and then it must match the cookie that was sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, AntiForgery,
    ::testing::Values(
        Forgery{"OwnOrigin", "https://mcp.example.com", Forgery::Token::None, true, std::nullopt},
        Forgery{"OwnOriginOtherCase", "HTTPS://MCP.example.com", Forgery::Token::None, false,
                std::nullopt},
        Forgery{"TokenWithoutOrigin", std::nullopt, Forgery::Token::Own, true, std::nullopt},
        Forgery{"ForeignOriginEvenWithToken", "https://evil.example", Forgery::Token::Own, true,
                "foreign origin"},
        Forgery{"OriginWithAnotherPort", "https://mcp.example.com:8443", Forgery::Token::None, true,
                "foreign origin"},
        Forgery{"NullOrigin", "null", Forgery::Token::Own, true, "foreign origin"},
        Forgery{"NoOriginNoToken", std::nullopt, Forgery::Token::None, true, "missing token"},
        Forgery{"TokenOfAnotherSession", std::nullopt, Forgery::Token::OtherSession, true,
                "token mismatch"},
        Forgery{"TokenWithoutCookie", std::nullopt, Forgery::Token::Own, false, "token mismatch"}),
    [](const auto& info) { return info.param.name; });

TEST(AntiForgeryForms, EveryFormOfEveryPageCarriesTheSessionsToken) {
  AccountsApp a;
  const auto id = a.make_account("root@example.com", true).id;
  a.make_account("user@example.com");
  Browser b(a);
  b.sign_in_as(id);
  // Taken after signing in, because the token depends on the cookie the browser holds at that
  // point.
  const std::string token = web::anti_forgery::token(*a.state, *b.cookie());
  for (const std::string page : {"/account", "/admin", "/totp/enrol"}) {
    const std::string body = b.get(page).message.body();
    std::size_t forms = 0;
    std::size_t tokens = 0;
    for (auto at = body.find("<form"); at != std::string::npos; at = body.find("<form", at + 1)) {
      ++forms;
      // The search for the token stops at this form's end, so a token in a later form cannot stand
      // in for one that is missing here. If the closing tag is absent, the slice runs to the end
      // of the page.
      const auto end = body.find("</form>", at);
      if (body.substr(at, end - at).find(R"(name="csrf_token" value=")" + token + "\"") !=
          std::string::npos) {
        ++tokens;
      }
    }
    // Without this, a page that shows no forms would pass with zero tokens for zero forms.
    EXPECT_GT(forms, 0u) << page;
    EXPECT_EQ(tokens, forms) << page;
  }
}

// --- the attempt limiter ---------------------------------------------------------------

class Limiter : public ::testing::Test {
 protected:
  // The tests move this clock by hand. It is declared before the limiter, whose clock function
  // reads it through `this`.
  web::AttemptLimiter::Clock::time_point now{};
  // Ten failures per key, a window of 15 minutes, and room for three keys.
  web::AttemptLimiter limiter{{10, 15min, 3, [this] { return now; }}};
};

TEST_F(Limiter, RefusesAKeyWithTenFailuresInTheWindowUntilTheOldestAgesOut) {
  // The claims fall on minutes 0 to 9 and count against both keys. The clock stands at minute 10
  // afterwards.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(limiter.claim({"account:1", "address:a"})) << i;
    now += 1min;
  }
  EXPECT_FALSE(limiter.claim({"account:1"}));
  // One full key refuses the whole claim, even though `account:2` has no failures yet.
  EXPECT_FALSE(limiter.claim({"address:a", "account:2"}));
  EXPECT_TRUE(limiter.claim({"account:2"}));  // a refused claim records nothing
  now += 5min;                                // the first failure is now 15 minutes old
  // At minute 15 the claim from minute 0 has left the window, which leaves nine. This claim makes
  // ten again, so the next one is refused.
  EXPECT_TRUE(limiter.claim({"account:1"}));
  EXPECT_FALSE(limiter.claim({"account:1"}));
}

TEST_F(Limiter, AReleasedClaimNoLongerCountsAndAnOpenOneDoes) {
  // A claim counts from the moment it is made and goes on counting unless it is released. The
  // first limiter test discards its claims, and they still fill the key.
  std::vector<web::AttemptLimiter::Claim> open;
  for (int i = 0; i < 10; ++i) {
    open.push_back(*limiter.claim({"account:1"}));
  }
  // Ten checks still running block an eleventh, so a parallel burst cannot slip past.
  EXPECT_FALSE(limiter.claim({"account:1"}));
  // Takes the count from ten to nine, which leaves room for exactly one more claim.
  limiter.release(open.front());
  EXPECT_TRUE(limiter.claim({"account:1"}));
}

TEST_F(Limiter, ForgetsTheLeastRecentlyUsedKeyBeyondItsCapacity) {
  // Fills `k1` to its limit. With three places, `k2` and `k3` still fit beside it, and `k4` pushes
  // out the key used longest ago. The last claim succeeds because `k1` starts again from nothing.
  for (int i = 0; i < 10; ++i) {
    limiter.claim({"k1"});
  }
  limiter.claim({"k2"});
  limiter.claim({"k3"});
  limiter.claim({"k4"});  // k1 is forgotten
  EXPECT_TRUE(limiter.claim({"k1"}));
}

TEST(ClientAddress, IsThePeerOrTheLastForwardedAddressBehindALoopbackProxy) {
  struct Case {
    std::string name;
    // nullopt stands for a request that did not arrive over a socket.
    std::optional<std::string> peer;
    // Each entry becomes a header line of its own.
    std::vector<std::string> forwarded;
    std::string key;
  };
  // The forwarded header counts only when the peer is a loopback address; "direct" sends one and
  // is keyed by its peer regardless. The last address wins, across commas and across repeated
  // headers, and surrounding spaces are dropped. Text that is no address falls back to the peer.
  // An IPv6 address is cut to its first four groups, so a whole /64 shares one key, and an IPv4
  // address mapped into IPv6 gets the same key as its plain form.
  for (const auto& c : std::vector<Case>{
           {"in process", std::nullopt, {}, "address:local"},
           {"direct", "192.0.2.9", {"203.0.113.1"}, "address:192.0.2.9"},
           {"loopback alone", "127.0.0.1", {}, "address:127.0.0.1"},
           {"behind proxy", "127.0.0.1", {"203.0.113.1, 198.51.100.2"}, "address:198.51.100.2"},
           {"two headers", "::1", {"203.0.113.1", " 198.51.100.3 "}, "address:198.51.100.3"},
           {"unreadable", "127.0.0.1", {"not an address"}, "address:127.0.0.1"},
           {"ipv6 network", "2001:db8:1:2:3:4:5:6", {}, "address:2001:db8:1:2::/64"},
           {"mapped v4", "::ffff:192.0.2.7", {}, "address:192.0.2.7"},
       }) {
    auto request = web::make_request(verb::post, "/login");
    if (c.peer) {
      request.peer = boost::asio::ip::make_address(*c.peer);
    }
    for (const auto& f : c.forwarded) {
      // `insert` keeps the lines already there, where `set` would replace them and leave "two
      // headers" with one.
      request.message.insert("X-Forwarded-For", f);
    }
    EXPECT_EQ(web::AttemptLimiter::address_key(request), c.key) << c.name;
  }
}

// --- the hashing pool ------------------------------------------------------------------

TEST(HashingPool, HashesAndVerifiesLikeThePasswordFunctions) {
  gatekit::password::HashingPool pool(1);
  const std::string hash =
      gatekit_test::run_blocking(pool.hash(common::SecretString("a password")));
  // The hash comes from the pool and is checked by the plain function, which shows that the two
  // share one format.
  EXPECT_TRUE(gatekit::password::verify_password("a password", hash));
  EXPECT_TRUE(gatekit_test::run_blocking(pool.verify(common::SecretString("a password"), hash)));
  EXPECT_FALSE(gatekit_test::run_blocking(pool.verify(common::SecretString("another"), hash)));
  // A stored value that is not a hash counts as a failed match, not as an exception the caller
  // must handle.
  EXPECT_FALSE(gatekit_test::run_blocking(pool.verify(common::SecretString("x"), "not a phc")));
  EXPECT_GE(gatekit::password::HashingPool::default_threads(), 1u);
  EXPECT_LE(gatekit::password::HashingPool::default_threads(), 4u);
}

}  // namespace
