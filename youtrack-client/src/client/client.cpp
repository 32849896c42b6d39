/*
 * Sends API requests through an Exchanger and turns each Outcome into a body or a thrown
 * ClientError. Reads go through get_with_retry, which repeats requests that got no answer or a
 * 5xx. POST and DELETE go through send_once, which makes a single attempt, since a repeat could
 * apply a change twice. Both copy the current cancellation token into their own frame and hand the
 * Exchanger a pointer to it, so that copy has to outlive the exchange.
 */
#include <youtrack_client/client.hpp>

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <common/log.hpp>
#include <common/text.hpp>
#include <common/url.hpp>

#include "client/http.hpp"
#include "client/origin.hpp"
#include "client/text.hpp"

namespace youtrack_client::client {

namespace {

using namespace std::chrono_literals;
constexpr std::string_view k_log_target = "youtrack_client::client";
constexpr unsigned k_get_attempts = 3;

// Returns a copy, so the pointer a Request carries refers to the caller's local and not to the
// scope's own object. Empty when no scope is active, which leaves the request without
// cancellation.
std::optional<CancellationToken> current_token() {
  if (const auto* t = CancellationScope::current()) {
    return *t;
  }
  return std::nullopt;
}

bool is_success(unsigned status) {
  return status >= 200 && status <= 299;
}

// Sleeps in short slices so a cancelled token ends the wait promptly. False when cancelled.
bool wait_unless_cancelled(std::chrono::milliseconds total, const CancellationToken* token) {
  const auto end = std::chrono::steady_clock::now() + total;
  for (;;) {
    if (token != nullptr && token->is_cancelled()) {
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) {
      return true;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, 10ms));
  }
}

// A body that broke off is left out, so the error then shows the status with empty text. A
// complete one is made valid UTF-8 first, as it may hold arbitrary bytes.
ClientError status_of(const std::string& url, const Outcome& out) {
  return ClientError::status_error(static_cast<std::uint16_t>(out.status), url,
                                   out.body_complete ? common::text::utf8_lossy(out.body) : "");
}

}  // namespace

// --- errors -------------------------------------------------------------------------------

ClientError::ClientError(ClientErrorKind kind, std::string display, std::vector<std::string> causes)
    : common::Error(std::move(display), std::move(causes)), m_kind(kind) {}

// The URL an error keeps and shows is the request's without its userinfo: error texts travel to
// terminals, logs and MCP clients.
ClientError ClientError::status_error(std::uint16_t status, std::string url, std::string body) {
  url = common::url::redact(url);
  ClientError e(ClientErrorKind::Status, fmt::format("HTTP {} from {}: {}", status, url, body), {});
  e.m_status = status;
  e.m_url = std::move(url);
  e.m_body = std::move(body);
  return e;
}

ClientError ClientError::decode(std::string url, std::string source) {
  url = common::url::redact(url);
  ClientError e(ClientErrorKind::Decode, fmt::format("decode response from {}: {}", url, source),
                {source});
  e.m_url = std::move(url);
  e.m_source = std::move(source);
  return e;
}

ClientError ClientError::transport(std::string url, std::string source) {
  url = common::url::redact(url);
  // The text comes from the exchange and can contain a URL of its own, so it is redacted before it
  // enters the message, the causes and m_source.
  source = common::url::redact_in(source);
  ClientError e(ClientErrorKind::Transport, fmt::format("transport error to {}: {}", url, source),
                {source});
  e.m_url = std::move(url);
  e.m_source = std::move(source);
  return e;
}

// --- client -------------------------------------------------------------------------------

Client::Client(std::string_view base_url, std::string_view token)
    : Client(base_url, std::make_shared<CurlExchanger>(std::string(token))) {}

Client::Client(std::string_view base_url, std::shared_ptr<Exchanger> exchanger)
    : m_base_url(base_url), m_exchanger(std::move(exchanger)) {
  while (!m_base_url.empty() && m_base_url.back() == '/') {
    m_base_url.pop_back();
  }
}

Client::~Client() = default;
Client::Client(const Client&) = default;
Client& Client::operator=(const Client&) = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Body Client::get_with_retry(const std::string& url, std::string_view accept) const {
  return get_with_retry(url, accept, true);
}

// Makes up to three attempts, waiting 200 ms before the second and 800 ms before the third. No
// answer and 5xx are retried; cancellation, an oversized body, a 2xx whose body broke off and any
// other status end the call at once.
Body Client::get_with_retry(const std::string& url, std::string_view accept,
                            bool with_token) const {
  const auto token = current_token();
  Request request;
  request.method = "GET";
  request.url = url;
  request.accept = std::string(accept);
  request.with_token = with_token;
  request.cancel = token ? &*token : nullptr;

  std::optional<ClientError> last;
  for (unsigned attempt = 0; attempt < k_get_attempts; ++attempt) {
    if (attempt > 0) {
      if (!wait_unless_cancelled(attempt == 1 ? 200ms : 800ms, request.cancel)) {
        throw ClientError::transport(url, detail::k_cancelled_message);
      }
      common::log::debug(
          k_log_target, "retrying GET",
          {{"url", common::log::Value(common::url::redact(url))}, {"attempt", attempt}});
    }
    auto out = m_exchanger->exchange(request);
    // Asking a server that sent too much for the same again only wastes more.
    if (out.cancelled || out.body_over_limit) {
      throw ClientError::transport(url, out.error);
    }
    if (!out.answered) {
      last = ClientError::transport(url, out.error);
      continue;
    }
    if (is_success(out.status)) {
      if (!out.body_complete) {
        throw ClientError::transport(url, out.error);
      }
      std::optional<std::string> content_type;
      // A value that fails this check is dropped, and the call still succeeds, just without a
      // content type.
      if (out.content_type && detail::is_visible_header_text(*out.content_type)) {
        content_type = std::move(out.content_type);
      }
      return Body{std::move(out.body), std::move(content_type)};
    }
    if (out.status >= 500 && out.status <= 599) {
      last = status_of(url, out);
      continue;
    }
    throw status_of(url, out);
  }
  // Holds a value here: each pass that neither returns nor throws stores an error before its
  // continue. This relies on k_get_attempts being at least 1.
  throw *last;
}

std::string Client::send_once(const std::string& url, const char* method,
                              std::optional<std::string> body, std::string content_type) const {
  const auto token = current_token();
  Request request;
  request.method = method;
  request.url = url;
  request.accept = "application/json";
  request.body = std::move(body);
  request.content_type = std::move(content_type);
  request.cancel = token ? &*token : nullptr;

  auto out = m_exchanger->exchange(request);
  // CurlExchanger reports a cancelled request as unanswered, so that case ends here too. The size
  // check comes before the status check: an oversized 500 becomes a transport error, not a status
  // error.
  if (!out.answered || out.body_over_limit) {
    throw ClientError::transport(url, out.error);
  }
  if (!is_success(out.status)) {
    throw status_of(url, out);
  }
  if (!out.body_complete) {
    throw ClientError::transport(url, out.error);
  }
  return std::move(out.body);
}

std::string Client::post_raw(const std::string& url, const nlohmann::ordered_json& body) const {
  // Bytes that are not valid UTF-8 are replaced in the output; with the default handler dump would
  // throw on them.
  return send_once(url, "POST",
                   body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                   "application/json");
}

std::string Client::post_multipart_raw(const std::string& url, const MultipartFile& file) const {
  // Derived from the file's bytes. The same value has to appear in the body and in the header, or
  // the server cannot split the parts.
  const auto boundary = detail::multipart_boundary(file.bytes);
  return send_once(url, "POST", detail::multipart_body(boundary, file.file_name, file.bytes),
                   "multipart/form-data; boundary=" + boundary);
}

// Only the response text is dropped; failures still throw from send_once.
void Client::post_ignore(std::string_view path, const nlohmann::ordered_json& body) const {
  post_raw(m_base_url + std::string(path), body);
}

void Client::delete_ignore(std::string_view path) const {
  send_once(m_base_url + std::string(path), "DELETE", std::nullopt, "");
}

DownloadedFile Client::download(std::string_view url) const {
  auto resolved = resolve_youtrack_url(m_base_url, url);
  // The token is only for the instance itself, not for wherever a stored URL points.
  const bool same_instance = detail::same_origin(resolved, m_base_url);
  auto body = get_with_retry(resolved, "*/*", same_instance);
  return DownloadedFile{std::move(resolved), std::move(body.bytes), std::move(body.content_type)};
}

}  // namespace youtrack_client::client
