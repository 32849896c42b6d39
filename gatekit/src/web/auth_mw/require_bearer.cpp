/*
 * Lets a request through to the next handler when it carries a valid bearer token. The token is
 * read from the Authorization header, hashed and looked up in storage. A match attaches a
 * Principal to the request, which later handlers can read. A missing or unknown token gets a 401
 * with a challenge, and a failed lookup gets a 500.
 */
#include <gatekit/web/auth_mw/require_bearer.hpp>

#include <fmt/format.h>
#include <boost/beast/http/field.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/pool.hpp>
#include <gatekit/db/values.hpp>

namespace gatekit::web::auth_mw {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web::auth_mw";
constexpr std::string_view k_missing = "missing or malformed bearer token";
constexpr std::string_view k_invalid = "the access token is invalid, expired, or revoked";

// Allows tab and printable ASCII. The cast to unsigned comes first because char may be signed, and
// bytes above 0x7f would then compare as negative.
bool is_header_text(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) {
      return false;
    }
  }
  return true;
}

std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Joins the nested causes into one log field, outermost text and cause separated by a colon, as in
// "lookup failed: connection lost".
std::string one_line(const std::exception& e) {
  std::string line;
  for (const auto& part : common::error_chain(e)) {
    if (!line.empty()) {
      line += ": ";
    }
    line += part;
  }
  return line;
}

}  // namespace

// Two spellings of the scheme are accepted, "Bearer " and "bearer "; "BEARER x" yields nothing.
// Extra blanks around the token are trimmed, and a header with no token after the scheme counts as
// missing.
std::optional<std::string> bearer_token(const RequestMessage& headers) {
  const auto found = headers.find(http::field::authorization);
  if (found == headers.end()) {
    return std::nullopt;
  }
  const std::string_view value(found->value().data(), found->value().size());
  // The length test protects substr(7) below, which throws when the text is shorter than 7
  // characters.
  if (!is_header_text(value) || value.size() < 7) {
    return std::nullopt;
  }
  const std::string_view scheme = value.substr(0, 7);
  if (scheme != "Bearer " && scheme != "bearer ") {
    return std::nullopt;
  }
  const std::string_view token = trim(value.substr(7));
  if (token.empty()) {
    return std::nullopt;
  }
  return std::string(token);
}

// The reason goes to the debug log alone; the client sees the same answer for a missing and for an
// invalid token. The challenge tells it where to find the resource metadata.
Response unauthorized(const HttpConfig& config, std::string_view reason) {
  const std::string challenge =
      fmt::format(R"(Bearer resource_metadata="{}", scope="offline_access", error="invalid_token")",
                  config.public_url(".well-known/oauth-protected-resource"));
  log::debug(k_target, "rejecting unauthenticated /mcp request", {{"error", reason}});
  Response response = text_response(http::status::unauthorized, "Unauthorized");
  response.message.set(http::field::www_authenticate, challenge);
  return response;
}

// Takes the request by value so that it can be changed and moved on. The next handler is a
// reference and must outlive the coroutine.
asio::awaitable<Response> check_bearer(std::shared_ptr<const AppState> state, Request request,
                                       const Handler& next) {
  const std::optional<std::string> token = bearer_token(request.message);
  if (!token) {
    co_return unauthorized(state->config, k_missing);
  }
  const std::string hash = crypto::sha256_hex(*token);
  const std::int64_t now = db::now_unix();
  std::optional<db::AccessToken> row;
  std::string failure;
  try {
    // The view points into the local hash, which stays in the coroutine frame while the lookup is
    // pending.
    row = co_await db::async_call(state->pool, db::get_valid_access_token, std::string_view(hash),
                                  now);
  } catch (const std::exception& e) {
    failure = one_line(e);
  }
  if (!failure.empty()) {
    // A 401 here would tell the client that its token is bad, though the lookup never settled
    // that. The detail stays in the log.
    log::error(k_target, "access-token lookup failed", {{"error", std::string_view(failure)}});
    co_return empty_response(http::status::internal_server_error);
  }
  if (!row) {
    co_return unauthorized(state->config, k_invalid);
  }
  // Must happen before the request is moved into the next handler, which finds the caller's
  // identity here.
  request.extensions.insert(Principal{row->account_id, row->client_id, row->scope});
  co_return co_await next(std::move(request));
}

// Each call copies the shared pointer into the coroutine, so the state lives as long as any check
// still running.
Middleware require_bearer(std::shared_ptr<const AppState> state) {
  return [state = std::move(state)](Request request, const Handler& next) {
    return check_bearer(state, std::move(request), next);
  };
}

}  // namespace gatekit::web::auth_mw
