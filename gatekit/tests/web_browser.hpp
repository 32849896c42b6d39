#pragma once
// A browser for the request-level tests of the account and administration pages: it keeps the
// session cookie the service sets, sends forms URL-encoded with the service's own Origin (or,
// when told, with the anti-forgery field of the last page instead), and drives the whole
// application without a socket.

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/password.hpp>
#include <gatekit/totp.hpp>
#include <gatekit/web/app.hpp>
#include <gatekit/web/router.hpp>

#include "web_support.hpp"

namespace gatekit_test {

inline constexpr std::string_view k_origin = "https://mcp.example.com";
inline constexpr std::string_view k_password = "correct horse battery";

// An application over a fresh database file, with an optional administrator email.
struct AccountsApp {
  explicit AccountsApp(std::optional<std::string> admin_email = std::nullopt)
      : state(std::make_shared<const web::AppState>(web::AppState{
            db.pool,
            gatekit::crypto::Crypto(gatekit::crypto::decode_master_key(k_master_key_text).view()),
            web::HttpConfig("127.0.0.1:0", db.dir.url(), "https://mcp.example.com/",
                            std::move(admin_email)),
            web::session::SessionSigner(k_session_key), std::make_shared<NoUpstream>()})),
        app(web::build_router(state, web::Router(), web::Router())) {}

  // An account with the password k_password (hashed once per process: Argon2id is slow).
  gatekit::db::Account make_account(std::string_view email, bool is_admin = false) const {
    static const std::string hash = gatekit::password::hash_password(k_password);
    return gatekit::db::create_account(db.pool, email, hash, is_admin);
  }
  // Puts the account's second factor on with this secret, the last step left empty.
  void enrol(std::int64_t account_id, gatekit::crypto::ByteView secret) const {
    gatekit::db::set_totp_secret(db.pool, account_id, state->crypto.encrypt(secret));
    db.exec("UPDATE accounts SET totp_enrolled_at = 1, totp_last_step = NULL WHERE id = " +
            std::to_string(account_id));
  }
  gatekit::db::Account account(std::int64_t id) const {
    return gatekit::db::get_account_by_id(db.pool, id).value();
  }

  TestDb db;
  std::shared_ptr<const web::AppState> state;
  web::Handler app;
};

// The current code of a secret.
inline std::string current_code(gatekit::crypto::ByteView secret, std::int64_t offset = 0) {
  return gatekit::totp::code_at_step(secret, gatekit::db::now_unix() / 30 + offset);
}

inline std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) {
      out += '&';
    }
    for (const std::string* part : {&name, &value}) {
      for (const char c : *part) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
          out += c;
        } else {
          out += '%';
          out += k_hex[b >> 4];
          out += k_hex[b & 0x0F];
        }
      }
      if (part == &name) {
        out += '=';
      }
    }
  }
  return out;
}

class Browser {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  explicit Browser(const AccountsApp& app) : m_app(app) {}

  web::Response get(std::string_view target) {
    return send(request_with(web::http::verb::get, target, cookie_headers()));
  }
  // Posted with the service's Origin.
  web::Response post(std::string_view target, const Fields& fields = {}) {
    auto headers = cookie_headers();
    headers.emplace_back("Origin", std::string(k_origin));
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return send(request_with(web::http::verb::post, target, headers, form_encode(fields)));
  }
  // Posted as a browser that sends no Origin: the anti-forgery field of the last page rides
  // along.
  web::Response post_with_token(std::string_view target, Fields fields = {}) {
    fields.emplace_back("csrf_token", last_token());
    auto headers = cookie_headers();
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return send(request_with(web::http::verb::post, target, headers, form_encode(fields)));
  }
  web::Response send(web::Request request) {
    web::Response response = call(m_app.app, std::move(request));
    for (const auto& f : response.message) {
      if (f.name() != web::http::field::set_cookie) {
        continue;
      }
      const std::string text(f.value());
      const auto eq = text.find('=');
      const auto semi = text.find(';');
      const std::string value = text.substr(eq + 1, semi - eq - 1);
      if (value.empty()) {
        m_cookie.reset();
      } else {
        m_cookie = value;
      }
    }
    m_last_body = response.message.body();
    return response;
  }

  // The anti-forgery token of the last page's first form.
  std::string last_token() const {
    static const std::regex k_field(R"re(name="csrf_token" value="([^"]*)")re");
    std::smatch m;
    return std::regex_search(m_last_body, m, k_field) ? m[1].str() : std::string();
  }
  const std::optional<std::string>& cookie() const { return m_cookie; }
  void set_cookie(std::optional<std::string> value) { m_cookie = std::move(value); }
  // The session the cookie holds; nothing when there is none.
  std::optional<web::session::BrowserSession> session() const {
    if (!m_cookie) {
      return std::nullopt;
    }
    return web::session::BrowserSession::open(m_app.state->signer, *m_cookie);
  }
  void sign_in_as(std::int64_t account_id, std::int64_t epoch = 0) {
    m_cookie = web::session::BrowserSession{std::nullopt, account_id, epoch, std::nullopt}.seal(
        m_app.state->signer);
  }

 private:
  std::vector<std::pair<std::string, std::string>> cookie_headers() const {
    if (!m_cookie) {
      return {};
    }
    return {{"Cookie", "gatekit_session=" + *m_cookie}};
  }

  const AccountsApp& m_app;
  std::optional<std::string> m_cookie;
  std::string m_last_body;
};

inline std::string location_of(const web::Response& r) {
  return std::string(r.header("Location").value_or(""));
}

// The error paragraph of a page, or the empty text.
inline std::string error_of(const web::Response& r) {
  static const std::regex k_error(R"re(<p class="error">([^<]*)</p>)re");
  std::smatch m;
  const std::string body = r.message.body();
  return std::regex_search(body, m, k_error) ? m[1].str() : std::string();
}

// The codes listed on a recovery codes page.
inline std::vector<std::string> codes_on(const web::Response& r) {
  static const std::regex k_code(R"re(<li><code>([^<]*)</code></li>)re");
  std::vector<std::string> codes;
  const std::string body = r.message.body();
  for (auto it = std::sregex_iterator(body.begin(), body.end(), k_code);
       it != std::sregex_iterator(); ++it) {
    codes.push_back((*it)[1].str());
  }
  return codes;
}

// The base32 secret shown on an enrolment page, decoded.
inline std::vector<std::uint8_t> secret_on(const web::Response& r) {
  static const std::regex k_secret(R"re(<code id="totp-secret">([A-Z2-7]*)</code>)re");
  std::smatch m;
  const std::string body = r.message.body();
  if (!std::regex_search(body, m, k_secret)) {
    return {};
  }
  std::vector<std::uint8_t> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : m[1].str()) {
    const int v = c >= 'A' ? c - 'A' : c - '2' + 26;
    buffer = (buffer << 5) | static_cast<std::uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>((buffer >> (bits - 8)) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

}  // namespace gatekit_test
