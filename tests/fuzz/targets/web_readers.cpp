// The readers of what browsers send the web service: the Cookie header, URL-encoded forms and
// query strings, JSON bodies and the signed session cookie. The first byte picks the reader.
// Every refusal is a Rejection or common::Error; nothing else may leave them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <common/error.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/session.hpp>

namespace web = gatekit::web;

namespace {

// Read by both form() and query(), so the same field list is tried against a request body and a
// query string. It mixes two plain strings with an optional integer.
struct LoginForm {
  std::string email;
  std::string password;
  std::optional<std::int64_t> remember;
  static constexpr auto fields() {
    return std::tuple{web::field("email", &LoginForm::email),
                      web::field("password", &LoginForm::password),
                      web::field("remember", &LoginForm::remember)};
  }
};

// Target of json_body(). Its members cover a list, an optional string, an optional boolean and an
// optional integer, so wrongly typed JSON can meet each kind of field.
struct Registration {
  std::vector<std::string> redirect_uris;
  std::optional<std::string> client_name;
  std::optional<bool> public_client;
  std::optional<std::int64_t> lifetime;
  static constexpr auto fields() {
    return std::tuple{web::field("redirect_uris", &Registration::redirect_uris),
                      web::field("client_name", &Registration::client_name),
                      web::field("public_client", &Registration::public_client),
                      web::field("lifetime", &Registration::lifetime)};
  }
};

// The key is fixed and the signer is built once, so a saved corpus input opens or fails the same
// way in each run, and a value sealed here opens again here.
const web::session::SessionSigner& signer() {
  static const web::session::SessionSigner k_signer(std::vector<std::uint8_t>(32, 7));
  return k_signer;
}

// Goes through the Cookie header first and opens a session only if the named cookie is found, so
// both the header splitting and the opening see raw input.
void cookie(std::string_view text) {
  web::RequestMessage message;
  message.set(web::http::field::cookie, text);
  const auto value = web::oauth_as::cookie_value(message, "gatekit_session");
  if (value) {
    try {
      web::session::BrowserSession::open(signer(), *value);
    } catch (const common::Error&) {
    }
  }
}

// Hands the text straight to open(), without a header around it.
void session(std::string_view text) {
  web::session::BrowserSession opened;
  try {
    opened = web::session::BrowserSession::open(signer(), text);
  } catch (const common::Error&) {
    return;
  }
  // Stands outside the try block on purpose: a session that was just sealed must open, so a
  // common::Error here escapes and fails the run instead of counting as a refusal.
  if (web::session::BrowserSession::open(signer(), opened.seal(signer())) != opened) {
    std::abort();
  }
}

// Swallows only Rejection. Another exception type leaves the target and ends the run as a crash,
// which is how the rule on refusals is enforced.
template <typename Read>
void refused_or_read(web::Request request, Read read) {
  try {
    read(request);
  } catch (const web::Rejection&) {
  }
}

void form(std::string_view text) {
  auto request = web::make_request(web::http::verb::post, "/login", std::string(text));
  request.message.set(web::http::field::content_type, "application/x-www-form-urlencoded");
  refused_or_read(std::move(request), [](const web::Request& r) { web::read_form<LoginForm>(r); });
}

// The text is appended as it is, without escaping, so malformed percent signs and stray separators
// reach the reader.
void query(std::string_view text) {
  std::string target = "/authorize?";
  target.append(text);
  refused_or_read(web::make_request(web::http::verb::get, target),
                  [](const web::Request& r) { web::read_query<LoginForm>(r); });
}

void json_body(std::string_view text) {
  auto request = web::make_request(web::http::verb::post, "/register", std::string(text));
  request.message.set(web::http::field::content_type, "application/json");
  refused_or_read(std::move(request),
                  [](const web::Request& r) { web::read_json<Registration>(r); });
}

using Reader = void (*)(std::string_view);
// The position is the selector: a first byte of 7 gives 7 % 5 = 2, which is form. Adding or
// reordering entries changes which reader an existing corpus file reaches.
constexpr Reader k_readers[] = {cookie, session, form, query, json_body};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, and size - 1 would wrap around.
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  k_readers[data[0] % std::size(k_readers)](text);
  return 0;
}
