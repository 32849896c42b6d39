/*
 * Drives the authorization server's whole flow for tests by sending requests straight to the
 * router's handler, with no network in between. The OAuthFlow fixture stores an account and a
 * client, and its helpers build on each other: authorize_pairs gives the request, check_for reads
 * the consent page, decide posts the form, issue_code takes the code from the redirect, and tokens
 * exchanges it. The helpers share one database, so codes and tokens from earlier calls remain
 * there within a test. The session cookie is sealed from the fixture's copy of the account, which
 * a test must reload after the stored session epoch changes.
 */
#pragma once
// A signed-in browser, a registered client and the PKCE pair of the authorization server's
// tests, over the application with every generic route.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/app.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/oauth_as/authorize.hpp>
#include <gatekit/web/session.hpp>

#include "web_support.hpp"

namespace gatekit_test {

namespace db = gatekit::db;

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view k_redirect = "http://localhost:7777/cb";
// 48 characters long, inside the 43 to 128 that PKCE allows for a verifier.
inline constexpr std::string_view k_verifier = "a-verifier-of-the-right-length-0123456789-abcdef";

// The S256 method of PKCE: the SHA-256 digest of the verifier's bytes, in base64url.
inline std::string challenge_of(std::string_view verifier) {
  return gatekit::crypto::base64url_encode(
      gatekit::crypto::sha256(gatekit::crypto::as_bytes(verifier)));
}

// The query or form text of the pairs, values form-encoded.
inline std::string form_text(const std::vector<std::pair<std::string, std::string>>& pairs) {
  gatekit::web::oauth_as::QueryPairs optional_pairs;
  for (const auto& [name, value] : pairs) {
    optional_pairs.emplace_back(name, value);
  }
  // The service's own append_query does the encoding, on a throwaway URL. Its ten characters up to
  // and including the question mark are then cut off, leaving the bare pairs.
  const std::string url = gatekit::web::oauth_as::append_query("http://x/", optional_pairs);
  return url.substr(std::string_view("http://x/?").size());
}

// The decoded query of a Location, name by name.
inline std::map<std::string, std::string> location_query(std::string_view location) {
  std::map<std::string, std::string> out;
  const auto mark = location.find('?');
  // A Location without a query gives an empty map, so looking up "code" in it yields an empty
  // string and not an exception.
  if (mark == std::string_view::npos) {
    return out;
  }
  for (auto& [name, value] : gatekit::web::parse_urlencoded(location.substr(mark + 1))) {
    out[name] = value;
  }
  return out;
}

class OAuthFlow : public ::testing::Test {
 public:
  OAuthFlow() {
    account = db::create_account(t.db.pool, "a@example.com", "phc", false);
    // The redirect list is stored as JSON array text and must hold k_redirect exactly, as the
    // match is byte for byte.
    db::insert_oauth_client(t.db.pool, "client-1", std::nullopt,
                            "[\"" + std::string(k_redirect) + "\"]", std::string("Test Client"),
                            std::nullopt);
  }

  // The session cookie of a browser signed in as the account (at its current epoch).
  std::string cookie() const {
    // The session is sealed with the application's own signer, so no login request is needed. The
    // epoch comes from the account member, not from the database.
    gatekit::web::session::BrowserSession s;
    s.account_id = account.id;
    s.session_epoch = account.session_epoch;
    return std::string(gatekit::web::session::k_cookie_name) + "=" + s.seal(t.state->signer);
  }

  gatekit::web::Response get(std::string_view target, Headers headers = {}) const {
    return call(app, request_with(gatekit::web::http::verb::get, target, std::move(headers)));
  }
  // Requests to other paths, such as /token, are sent without an Origin, as from a client that is
  // not a browser.
  gatekit::web::Response post_form(std::string_view target, std::string body,
                                   Headers headers = {}) const {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // As a browser posts a page's form: with the service's own Origin.
    if (target == "/authorize") {
      headers.emplace_back("Origin", "https://mcp.example.com");
    }
    return call(app, request_with(gatekit::web::http::verb::post, target, std::move(headers),
                                  std::move(body)));
  }

  // The authorization request's parameters, as a client sends them.
  std::vector<std::pair<std::string, std::string>> authorize_pairs(
      std::string state = "xyz") const {
    return {{"response_type", "code"},
            {"client_id", "client-1"},
            {"redirect_uri", std::string(k_redirect)},
            {"code_challenge", challenge_of(k_verifier)},
            {"code_challenge_method", "S256"},
            {"state", std::move(state)}};
  }

  // The consent check the page rendered for these parameters carries.
  std::string check_for(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    // The page is requested with the same parameters and session that the form will carry, and the
    // hidden field is cut out of its HTML.
    const auto page = get("/authorize?" + form_text(pairs), {{"Cookie", cookie()}});
    const std::string& body = page.message.body();
    const std::string marker = "name=\"consent_check\" value=\"";
    const auto at = body.find(marker);
    EXPECT_NE(at, std::string::npos) << body;
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so this return keeps the code below from working on npos.
    if (at == std::string::npos) {
      return {};
    }
    const auto start = at + marker.size();
    return body.substr(start, body.find('"', start) - start);
  }

  // The consent form posted back with this decision and the check the page carried.
  gatekit::web::Response decide(std::string_view consent,
                                std::vector<std::pair<std::string, std::string>> pairs = {}) const {
    // An empty list stands for the default request.
    if (pairs.empty()) {
      pairs = authorize_pairs();
    }
    // The check is fetched for the original pairs, before the two form fields are added, so the
    // page sees the plain authorization request.
    auto form = pairs;
    form.emplace_back("consent_check", check_for(pairs));
    form.emplace_back("consent", std::string(consent));
    return post_form("/authorize", form_text(form), {{"Cookie", cookie()}});
  }

  // A code issued through the consent form.
  std::string issue_code() const {
    const auto response = decide("granted");
    EXPECT_EQ(response.status(), gatekit::web::http::status::see_other);
    return location_query(response.header("Location").value_or(""))["code"];
  }

  // The token answer of a fresh code, as JSON.
  nlohmann::json tokens() const {
    // Each call goes through consent again, so two calls give two independent grants.
    const auto response = exchange(issue_code());
    EXPECT_EQ(response.status(), gatekit::web::http::status::ok) << response.message.body();
    return nlohmann::json::parse(response.message.body());
  }

  // The defaults make a valid exchange, and a test overrides just the argument it wants to be
  // wrong.
  gatekit::web::Response exchange(std::string_view code, std::string_view verifier = k_verifier,
                                  std::string_view client_id = "client-1") const {
    return post_form("/token", form_text({{"grant_type", "authorization_code"},
                                          {"code", std::string(code)},
                                          {"client_id", std::string(client_id)},
                                          {"code_verifier", std::string(verifier)},
                                          {"redirect_uri", std::string(k_redirect)}}));
  }
  gatekit::web::Response refresh(std::string_view refresh_token,
                                 std::string_view client_id = "client-1") const {
    return post_form("/token", form_text({{"grant_type", "refresh_token"},
                                          {"refresh_token", std::string(refresh_token)},
                                          {"client_id", std::string(client_id)}}));
  }

  // Access tokens are looked up by the hex SHA-256 of their text, so the token is hashed first.
  bool access_token_valid(std::string_view token) const {
    return db::get_valid_access_token(t.db.pool, gatekit::crypto::sha256_hex(token), db::now_unix())
        .has_value();
  }

  // t comes before app because the router is built from t.state during member initialization.
  TestState t;
  gatekit::web::Handler app = gatekit::web::build_router(t.state, {}, {});
  db::Account account;
};

}  // namespace gatekit_test
