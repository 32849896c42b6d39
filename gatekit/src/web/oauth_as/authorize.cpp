/*
 * Runs the browser-facing step of the OAuth code flow with PKCE: it checks the client and its
 * callback, requires a signed-in account, shows a consent page and, once that page is approved,
 * stores a one-time code and redirects back with it. GET and POST share one coroutine, and only a
 * POST can reach the step that issues a code. The order of checks matters: a problem with the
 * client or callback is answered directly, while later protocol errors travel to the callback. The
 * consent page carries a keyed check over the account and the request, which the POST must bring
 * back before its decision counts.
 */
#include <gatekit/web/oauth_as/authorize.hpp>

#include <boost/url/parse.hpp>

#include <common/log.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/answers.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/oauth_as/registration.hpp>
#include <gatekit/web/oauth_as/token.hpp>
#include <gatekit/web/session.hpp>
#include <gatekit/web/templates/consent.hpp>

#include "oauth_internal.hpp"

namespace gatekit::web::oauth_as {

namespace asio = boost::asio;
namespace log = common::log;
namespace urls = boost::urls;

namespace {

constexpr std::string_view k_redirect_mismatch =
    "redirect_uri does not exactly match a registered, allowed callback";

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space is "+", every
// other byte %XX.
std::string form_encode(std::string_view text) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, and a negative value would index outside k_hex after the shift. As
    // an unsigned byte, 0xC3 splits into 12 and 3 and is written "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += k_hex[byte >> 4];
      out += k_hex[byte & 0x0f];
    }
  }
  return out;
}

// A pair without a value is dropped, while an empty value stays as "name=". So a="1", b absent and
// c="x y" give "a=1&c=x+y". The separator depends on what is already written, so a dropped first
// pair leaves no stray "&".
std::string encode_pairs(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!value) {
      continue;
    }
    if (!out.empty()) {
      out += '&';
    }
    out += form_encode(name) + "=" + form_encode(*value);
  }
  return out;
}

// The request's parameters, in the order the consent form repeats them.
QueryPairs request_pairs(const AuthorizeParams& p) {
  return {{"response_type", p.response_type},
          {"client_id", p.client_id},
          {"redirect_uri", p.redirect_uri},
          {"code_challenge", p.code_challenge},
          {"code_challenge_method", p.code_challenge_method},
          {"state", p.state},
          {"scope", p.scope}};
}

// The length in front keeps neighbouring fields apart in the MAC input: "ab" then "c" gives
// "2:ab1:c", while "a" then "bc" gives "1:a2:bc". Plain joining would make both "abc".
void length_prefixed(std::string& out, std::string_view part) {
  out += std::to_string(part.size());
  out += ':';
  out += part;
}

// Turns the 302 of redirect_with_cookie into a 303 for answers to a POST, so the browser follows
// with a GET and doesn't send the form again.
Response see_other(Response response) {
  response.message.result(http::status::see_other);
  return response;
}

// Where the parameters came from. It picks the redirect status, how the return address is rebuilt
// after sign-in, and whether a decision may be acted on at all.
enum class Via { Get, Post };

asio::awaitable<Response> handle(std::shared_ptr<const AppState> state, const Request& request,
                                 const AuthorizeParams& p, Via via) {
  const http::status redirect_status =
      via == Via::Get ? http::status::found : http::status::see_other;
  if (!p.client_id) {
    co_return bad_request("missing client_id");
  }
  if (!p.redirect_uri) {
    co_return bad_request("missing redirect_uri");
  }
  std::optional<db::OAuthClient> client;
  std::optional<Response> failed;
  try {
    client =
        co_await db::async_call(state->pool, db::get_oauth_client, std::string_view(*p.client_id));
  } catch (const std::exception& e) {
    failed = internal_error("loading client", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  if (!client) {
    co_return bad_request("unknown client_id");
  }
  // Both tests are needed: the first ties the URI to this client's stored list, the second applies
  // the current rule again, so a stored callback that the rule no longer accepts is refused. A
  // failure must not redirect, as the target is the very thing in doubt.
  if (!client_registered_redirect(client->redirect_uris, *p.redirect_uri) ||
      !is_allowed_redirect(*p.redirect_uri)) {
    co_return bad_request(k_redirect_mismatch);
  }
  // From here on the redirect URI is trusted, so errors go back to the client.
  if (p.response_type != "code") {
    // A missing response_type ends here too, since an empty optional compares unequal to "code".
    co_return redirect_error(*p.redirect_uri, "unsupported_response_type", p.state,
                             redirect_status);
  }
  // A missing method is refused as well and isn't read as "plain". The challenge must be present
  // because code_grant won't redeem a code stored without one.
  if (p.code_challenge_method != "S256" || !p.code_challenge) {
    co_return redirect_error(*p.redirect_uri, "invalid_request", p.state, redirect_status);
  }

  const std::optional<db::Account> account =
      co_await accounts::current_account(state, request.message);
  if (!account) {
    session::BrowserSession fresh;
    // A GET keeps its raw query, while a POST has none to keep and is rebuilt from its form
    // fields. request_pairs leaves out consent and consent_check, so coming back after sign-in
    // shows the page again and doesn't replay a decision.
    fresh.return_to = via == Via::Get ? "/authorize?" + std::string(request.query().value_or(""))
                                      : "/authorize?" + encode_pairs(request_pairs(p));
    std::string sealed;
    try {
      sealed = fresh.seal(state->signer);
    } catch (const std::exception& e) {
      failed = internal_error("sealing session", e);
    }
    if (failed) {
      co_return std::move(*failed);
    }
    log::info(k_target, "browser is not signed in; redirecting to the local sign-in page",
              {{"client_id", std::string_view(*p.client_id)}});
    Response to_login = redirect_with_cookie("/login", std::string_view(sealed));
    co_return via == Via::Get ? std::move(to_login) : see_other(std::move(to_login));
  }

  // A GET only ever shows the page: the decision must come from the page's own form.
  if (via == Via::Get) {
    co_return render_consent(*state, *client, *account, p,
                             anti_forgery::token_for(*state, request.message));
  }
  // The check is recomputed from the submitted fields and the account signed in now. If the scope
  // was edited, another account signed in or the session epoch changed, the values differ and the
  // page is shown afresh with a new check. A missing decision is handled the same way. The
  // constant-time comparison keeps the response time from telling how much of a guess was right.
  const std::string expected = consent_check(*state, *account, p);
  if (!p.consent_check ||
      !crypto::constant_time_equal(crypto::as_bytes(*p.consent_check),
                                   crypto::as_bytes(expected)) ||
      !p.consent) {
    co_return render_consent(*state, *client, *account, p,
                             anti_forgery::token_for(*state, request.message));
  }
  // Any value other than exactly "granted" counts as a refusal.
  if (*p.consent != "granted") {
    co_return redirect_error(*p.redirect_uri, "access_denied", p.state, redirect_status);
  }

  // Only the hash is stored, and the code itself leaves in the redirect alone, so reading the
  // table yields nothing that can be redeemed. The callback, challenge and scope are saved beside
  // the hash because code_grant compares the first two with the token request and passes the scope
  // on to the tokens. The row must exist before the redirect goes out, as the client may redeem at
  // once.
  const std::string code = crypto::generate_token();
  const std::string hash = crypto::sha256_hex(code);
  const std::int64_t expires_at = db::now_unix() + k_authorization_code_lifetime;
  try {
    co_await db::async_call(state->pool, db::insert_authorization_code, std::string_view(hash),
                            std::string_view(*p.client_id), account->id,
                            std::string_view(*p.redirect_uri), p.code_challenge, p.scope,
                            expires_at);
  } catch (const std::exception& e) {
    failed = internal_error("issuing authorization code", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "consent granted; issued authorization code",
            {{"account_id", account->id}, {"client_id", std::string_view(*p.client_id)}});
  const std::string location = append_query(*p.redirect_uri, {{"code", code}, {"state", p.state}});
  co_return see_other(redirect_with_cookie(location, std::nullopt));
}

}  // namespace

// Adds pairs behind an existing query and in front of the fragment: a base ending in "/cb?x=1#f"
// with code=abc ends in "/cb?x=1&code=abc#f". Existing parts are copied in their encoded form, so
// nothing is escaped twice, and an empty path becomes "/". A base that doesn't parse or has no
// authority comes back unchanged, without the pairs.
std::string append_query(std::string_view base, const QueryPairs& pairs) {
  const auto parsed = urls::parse_uri(base);
  if (!parsed) {
    return std::string(base);
  }
  const urls::url_view& url = *parsed;
  if (!url.has_authority()) {
    return std::string(base);
  }
  std::string out(url.encoded_origin());
  const std::string_view path = url.encoded_path();
  out += path.empty() ? std::string_view("/") : path;
  const std::string added = encode_pairs(pairs);
  const std::string_view existing = url.encoded_query();
  // A bare "?" in the base is kept even if nothing is added, and "&" is written only between two
  // non-empty parts.
  if (url.has_query() || !added.empty()) {
    out += '?';
    out += existing;
    if (!existing.empty() && !added.empty()) {
      out += '&';
    }
    out += added;
  }
  if (url.has_fragment()) {
    out += '#';
    out += url.encoded_fragment();
  }
  return out;
}

// Computes the value that ties a consent form to one account, session epoch, client, callback,
// challenge and scope. render_consent embeds it and handle recomputes it, so a change to the
// fields or their order makes pages that are already open fail and be shown again.
std::string consent_check(const AppState& state, const db::Account& account,
                          const AuthorizeParams& params) {
  // A key of its own, derived from the session key, so a check can never pass as a cookie
  // signature or the other way round.
  const std::string derivation = state.signer.sign(crypto::as_bytes("gatekit consent check"));
  // Takes the part after the last '.' of the signed value. Without a dot, rfind returns npos, npos
  // + 1 wraps to 0, and the whole string becomes the key.
  const std::string_view key = std::string_view(derivation).substr(derivation.rfind('.') + 1);
  std::string payload;
  length_prefixed(payload, std::to_string(account.id));
  length_prefixed(payload, std::to_string(account.session_epoch));
  length_prefixed(payload, params.client_id.value_or(""));
  length_prefixed(payload, params.redirect_uri.value_or(""));
  length_prefixed(payload, params.code_challenge.value_or(""));
  // Tells a missing scope from an empty one: "-0:" against "s0:". Without the marker both would
  // add just "0:".
  payload += params.scope ? "s" : "-";
  length_prefixed(payload, params.scope.value_or(""));
  const auto mac = crypto::hmac_sha256(crypto::as_bytes(key), crypto::as_bytes(payload));
  return crypto::base64url_encode(mac);
}

Response render_consent(const AppState& state, const db::OAuthClient& client,
                        const db::Account& account, const AuthorizeParams& params,
                        std::string_view csrf_token) {
  templates::ConsentTemplate consent;
  consent.client_name = client.client_name.value_or("An application");
  // This default is for display only. A missing scope gets no hidden field below and stays missing
  // in the check, so the POST computes the same value.
  consent.scope = params.scope.value_or("offline_access");
  for (const auto& [name, value] : request_pairs(params)) {
    if (value) {
      consent.hidden_fields.push_back({name, *value});
    }
  }
  consent.hidden_fields.push_back({"consent_check", consent_check(state, account, params)});
  consent.hidden_fields.push_back({std::string(anti_forgery::k_field), std::string(csrf_token)});
  return templates::render(http::status::ok, consent.page());
}

// Sends the browser to redirect_uri, so callers must have verified it first. The client's state is
// echoed if it sent one, and left out otherwise.
Response redirect_error(std::string_view redirect_uri, std::string_view error,
                        const std::optional<std::string>& state, http::status status) {
  log::warn(k_target, "redirecting oauth error to client", {{"error", error}});
  Response response = redirect_with_cookie(
      append_query(redirect_uri, {{"error", std::string(error)}, {"state", state}}), std::nullopt);
  if (status != http::status::found) {
    response.message.result(status);
  }
  return response;
}

asio::awaitable<Response> authorize(std::shared_ptr<const AppState> state, const Request& request,
                                    Query<AuthorizeParams> query) {
  co_return co_await handle(std::move(state), request, query.value, Via::Get);
}

asio::awaitable<Response> authorize_decision(std::shared_ptr<const AppState> state,
                                             const Request& request, Form<AuthorizeParams> form) {
  // Runs before handle, so a refused POST gets neither to the client lookup nor to the decision.
  // It also has to precede the move of state below.
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  co_return co_await handle(std::move(state), request, form.value, Via::Post);
}

}  // namespace gatekit::web::oauth_as
