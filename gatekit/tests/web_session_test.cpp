// The browser session: signing, its JSON form, the cookie reader, the redirects and the
// return-path guard.

#include <gatekit/web/session.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <common/error.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>

#include "web_support.hpp"

namespace crypto = gatekit::crypto;
namespace session = gatekit::web::session;
namespace oauth_as = gatekit::web::oauth_as;
namespace web = gatekit::web;
using web::http::status;
using web::http::verb;

namespace {

// Shared by the tests below. Those that need a signature from a different key build a second
// signer.
const session::SessionSigner k_signer(gatekit_test::k_session_key);

// Returns the rendered error so that a test can compare the full text. The fallback matches none
// of the expected messages, so a call that fails to throw is noticed.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return common::render_error(e);
  }
  return "(no error)";
}

// Decodes the part before the first dot without checking the signature, so that a test can see the
// exact bytes that were sealed.
std::string payload_of(const std::string& value) {
  const auto bytes = crypto::base64url_decode(value.substr(0, value.find('.')));
  return {bytes.begin(), bytes.end()};
}

// Signs any text as it stands, so malformed JSON gets past the signature check and reaches the
// reader in open().
std::string signed_json(std::string_view json) {
  return k_signer.sign(crypto::as_bytes(json));
}

TEST(SessionSigner, SignsThePayloadBytesWithHmacSha256) {
  const std::string value = k_signer.sign(crypto::as_bytes("{}"));
  const auto mac = crypto::hmac_sha256(gatekit_test::k_session_key, crypto::as_bytes("{}"));
  // The MAC covers the raw payload bytes and not their base64url text; the two parts are encoded
  // separately and joined with a dot.
  EXPECT_EQ(value,
            crypto::base64url_encode(crypto::as_bytes("{}")) + "." + crypto::base64url_encode(mac));
  EXPECT_EQ(k_signer.verify(value), crypto::Bytes({'{', '}'}));
}

TEST(SessionSigner, RefusesEveryDefectWithItsOwnMessage) {
  const std::string good = signed_json(R"({"account_id":7,"session_epoch":0})");
  const std::string payload = good.substr(0, good.find('.'));
  const std::string mac = good.substr(good.find('.') + 1);
  // Another account under the signature made for account 7: both parts decode, and only the MAC
  // comparison can refuse the value.
  const std::string forged_payload =
      crypto::base64url_encode(crypto::as_bytes(R"({"account_id":1,"session_epoch":0})"));
  const session::SessionSigner other(std::vector<std::uint8_t>(32, 8));
  struct Case {
    std::string value;
    std::string message;
  };
  // Padding is refused in both parts. The value splits at its first dot, so with ".x" added the
  // signature part holds a dot, which is not base64url. Forty characters decode cleanly to 30
  // bytes, so the shortened signature fails as a mismatch and not as bad encoding.
  for (const auto& c : std::vector<Case>{
           {payload, "malformed session token: missing signature"},
           {payload + "=." + mac, "session token payload is not valid base64url"},
           {payload + "!." + mac, "session token payload is not valid base64url"},
           {payload + "." + mac + "=", "session token signature is not valid base64url"},
           {good + ".x", "session token signature is not valid base64url"},
           {forged_payload + "." + mac, "session token signature mismatch"},
           {payload + "." + mac.substr(0, 40), "session token signature mismatch"},
           {other.sign(crypto::as_bytes(payload_of(good))), "session token signature mismatch"},
       }) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(error_of([&] { k_signer.verify(c.value); }), "Error: " + c.message + "\n");
    // open() passes on the error of verify() unchanged, with no context of its own in front.
    EXPECT_EQ(error_of([&] { session::BrowserSession::open(k_signer, c.value); }),
              "Error: " + c.message + "\n");
  }
}

TEST(BrowserSession, SealsCompactJsonWithTheKeysInOrderAndOpensIt) {
  struct Case {
    session::BrowserSession session;
    std::string json;
  };
  // The values stand for return_to, account_id, session_epoch, pending_account_id and
  // pending_expires_at, in that order. Empty optionals are left out of the JSON, while
  // session_epoch is written even when it is 0. Quotes are escaped, but "é" stays as UTF-8.
  for (
      const auto& c : std::vector<Case>{
          {{std::nullopt, 7, 0, std::nullopt}, R"({"account_id":7,"session_epoch":0})"},
          {{"/authorize?client_id=x&state=\"é\"", std::nullopt, 0, 9},
           R"({"return_to":"/authorize?client_id=x&state=\"é\"","session_epoch":0,"pending_account_id":9})"},
          {{"/a", 3, 2, 4},
           R"({"return_to":"/a","account_id":3,"session_epoch":2,"pending_account_id":4})"},
          {{}, R"({"session_epoch":0})"},
          {{"/b", std::nullopt, 0, 4, 1700000600},
           R"({"return_to":"/b","session_epoch":0,"pending_account_id":4,"pending_expires_at":1700000600})"},
      }) {
    const std::string value = c.session.seal(k_signer);
    // Compares the text byte for byte, because a round trip alone would not notice a changed key
    // order or added spaces.
    EXPECT_EQ(payload_of(value), c.json);
    EXPECT_EQ(session::BrowserSession::open(k_signer, value), c.session);
  }
}

TEST(BrowserSession, ReadsAnyOrderUnknownKeysAndNullsButNotRepeatsOrWrongTypes) {
  struct Case {
    std::string json;
    std::optional<session::BrowserSession> session;  // nothing: refused
  };
  // A missing session_epoch reads as 0, but an explicit null for it is refused. For an optional
  // key, null means the same as absent. A repeated key is an error, so neither of its two values
  // silently wins.
  for (const auto& c : std::vector<Case>{
           {R"({"account_id":7})", session::BrowserSession{std::nullopt, 7, 0, std::nullopt}},
           {R"({"session_epoch":5,"extra":[1],"pending_account_id":null,"account_id":2})",
            session::BrowserSession{std::nullopt, 2, 5, std::nullopt}},
           {R"({"account_id":7,"account_id":8})", std::nullopt},
           {R"({"account_id":"7"})", std::nullopt},
           {R"({"session_epoch":null})", std::nullopt},
           {R"({"account_id":1.5})", std::nullopt},
           {R"([1])", std::nullopt},
           {R"({"account_id":)", std::nullopt},
       }) {
    SCOPED_TRACE(c.json);
    // All these values carry a valid signature, so a refusal can come only from reading the JSON.
    const std::string value = signed_json(c.json);
    if (c.session) {
      EXPECT_EQ(session::BrowserSession::open(k_signer, value), *c.session);
    } else {
      // Only the outer message is fixed; the cause on the lines after it differs from case to
      // case.
      EXPECT_THAT(error_of([&] { session::BrowserSession::open(k_signer, value); }),
                  ::testing::StartsWith("Error: deserializing browser session\n"));
    }
  }
}

TEST(SessionSigner, TagsDependOnKeyPurposeAndDataAndNeverAreCookieSignatures) {
  const std::string tag = k_signer.tag("anti-forgery", "value");
  // A tag of 32 bytes is 256 bits, which takes 43 base64url characters of 6 bits without padding.
  EXPECT_EQ(tag.size(), 43u);
  EXPECT_EQ(tag, k_signer.tag("anti-forgery", "value"));
  EXPECT_NE(tag, k_signer.tag("anti-forgery", "value2"));
  EXPECT_NE(tag, k_signer.tag("consent", "value"));
  // Moves the border between purpose and data, so the two must not simply run together. The length
  // 14 counts the 12 letters and hyphen, the zero byte and the "v"; without it the string would
  // stop at the zero byte.
  EXPECT_NE(tag, k_signer.tag(std::string("anti-forgery\0v", 14), "alue"));
  const session::SessionSigner other(std::vector<std::uint8_t>(32, 9));
  EXPECT_NE(tag, other.tag("anti-forgery", "value"));
}

TEST(BrowserSession, ARecordThatIsNotUtf8CannotBeSealed) {
  // The byte 0xff occurs nowhere in valid UTF-8. Sealing has to fail, not replace it, or the
  // session would come back with a different path.
  const session::BrowserSession bad{std::string("/\xff"), std::nullopt, 0, std::nullopt};
  EXPECT_THAT(error_of([&] { bad.seal(k_signer); }),
              ::testing::StartsWith("Error: serializing browser session\n"));
}

struct CookieCase {
  std::string name;
  std::vector<std::string> headers;  // Cookie headers, in order
  std::optional<std::string> value;
};

class CookieValue : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieValue, ReadsOnlyTheFirstCookieHeader) {
  web::RequestMessage message;
  for (const auto& h : GetParam().headers) {
    // Uses insert because set would replace the earlier header, and the cases need several Cookie
    // headers in one message.
    message.insert(web::http::field::cookie, h);
  }
  EXPECT_EQ(oauth_as::cookie_value(message, "gatekit_session"), GetParam().value);
}

// Pieces are split at semicolons and trimmed around name and value, and the first match wins. An
// empty value is still a value, unlike a missing cookie. One byte above 0x7E makes the whole
// header unreadable, even when it stands in another cookie after the one sought. The names become
// part of the test names, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CookieValue,
    ::testing::Values(
        CookieCase{"None", {}, std::nullopt},
        CookieCase{"FirstOfTwoTrimmed",
                   {"theme=dark;  gatekit_session = abc.def ; gatekit_session=second"},
                   "abc.def"},
        CookieCase{"EmptyValue", {"gatekit_session="}, ""},
        CookieCase{"PieceWithoutEquals", {"gatekit_session; gatekit_session=v"}, "v"},
        CookieCase{"NameIsCaseSensitive", {"Gatekit_Session=v"}, std::nullopt},
        CookieCase{"OnlyTheFirstHeader", {"theme=dark", "gatekit_session=v"}, std::nullopt},
        CookieCase{"ByteAbove7E", {"gatekit_session=v; note=caf\xc3\xa9"}, std::nullopt},
        CookieCase{"TabIsFine", {"\tgatekit_session=v"}, "v"}),
    [](const auto& info) { return info.param.name; });

TEST(SafeLocalPath, AcceptsOnlyPathsOnThisSite) {
  for (const std::string path : {"/", "/authorize?client_id=x", "/a/b"}) {
    EXPECT_TRUE(oauth_as::is_safe_local_path(path)) << path;
  }
  // A browser takes a target with two leading slashes as a link to another host, so one leading
  // slash is not proof enough. The fourth entry starts like a local path and is refused for what
  // its query contains.
  for (const std::string path : {"", "account", "//evil.example/x", "/x?u=a://b", "https://e/"}) {
    EXPECT_FALSE(oauth_as::is_safe_local_path(path)) << path;
  }
}

TEST(Redirects, SetOrClearTheCookieOnA302) {
  // Without a cookie value the header is left out, so the browser keeps the session it has.
  const auto plain = oauth_as::redirect_with_cookie("/account", std::nullopt);
  EXPECT_EQ(plain.status(), status::found);
  EXPECT_EQ(plain.header("Location"), "/account");
  EXPECT_EQ(plain.header("Set-Cookie"), std::nullopt);
  EXPECT_EQ(plain.message.body(), "");

  const auto setting = oauth_as::redirect_with_cookie("/totp/enrol", "p.m");
  EXPECT_EQ(setting.header("Location"), "/totp/enrol");
  EXPECT_EQ(setting.header("Set-Cookie"),
            "gatekit_session=p.m; Path=/; HttpOnly; Secure; SameSite=Lax");

  // A browser replaces a cookie only when name and path match, so clearing repeats both. The value
  // is emptied, and Max-Age=0 together with a past Expires makes the browser drop the cookie.
  const auto clearing = oauth_as::redirect_clearing_cookie("/login");
  EXPECT_EQ(clearing.status(), status::found);
  EXPECT_EQ(clearing.header("Location"), "/login");
  EXPECT_EQ(clearing.header("Set-Cookie"),
            "gatekit_session=; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=0; Expires=Thu, "
            "01 Jan 1970 00:00:00 GMT");
}

TEST(Redirects, NeverSendATargetThatWouldSplitTheHeaders) {
  // With the line break left in, the rest of the target would be read as a header of its own. The
  // answer is a plain 500, and the valid cookie "v" is dropped along with the target.
  const auto refused = oauth_as::redirect_with_cookie("/x\r\nSet-Cookie: a=b", "v");
  EXPECT_EQ(refused.status(), status::internal_server_error);
  EXPECT_EQ(refused.header("Location"), std::nullopt);
  EXPECT_EQ(refused.header("Set-Cookie"), std::nullopt);
}

}  // namespace
