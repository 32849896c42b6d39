/*
 * Carries out requests with libcurl and reports the result as an Outcome, with network failures as
 * values instead of exceptions. exchange checks the request, takes a handle from the pool, runs
 * curl::perform and translates how it ended. Several threads may call it at once: each uses its
 * own handle, m_pool_mutex guards the idle list, and m_share_locks guard the DNS and TLS session
 * caches that the handles have in common.
 */
#include "client/http.hpp"

#include <chrono>
#include <cstring>
#include <string_view>

#include <common/error.hpp>
#include <common/text.hpp>
#include <youtrack_client/curl_api.hpp>
#include <youtrack_client/curl_transfer.hpp>

#include "client/text.hpp"

namespace youtrack_client::client {

namespace detail {
const char* const k_cancelled_message = "request was cancelled";
}  // namespace detail

namespace {

using namespace std::chrono_literals;
// Covers one exchange with all its redirects. A GET that Client tries three times can thus take
// about 31 s: three times 10 s plus 1 s of waiting.
constexpr auto k_time_limit = 10s;
// Limits the handles kept, not those in use: after 20 exchanges at once, 16 handles stay and 4 are
// closed.
constexpr std::size_t k_max_idle_handles = 16;

void wipe(std::string& s) {
  if (!s.empty()) {
    explicit_bzero(s.data(), s.size());
  }
  s.clear();
}

using common::text::ascii_lower;

std::optional<std::string> content_type_of(const std::vector<std::string>& lines) {
  for (const auto& raw : lines) {
    std::string_view line = raw;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || ascii_lower(line.substr(0, colon)) != "content-type") {
      continue;
    }
    auto value = line.substr(colon + 1);
    // Line ends go first, or they would hide trailing blanks from the last loop: " text/plain
    // \r\n" becomes "text/plain".
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
      value.remove_suffix(1);
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
      value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
      value.remove_suffix(1);
    }
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

CurlExchanger::CurlExchanger(std::string token, std::size_t max_body_bytes)
    : m_token(std::move(token)), m_max_body_bytes(max_body_bytes) {
  try {
    m_ready = curl::global_init() == CURLE_OK;
  } catch (const common::Error& e) {
    // Reported by every exchange, like any other failure to reach the server.
    for (const auto& part : e.chain()) {
      m_setup_error += m_setup_error.empty() ? part : ": " + part;
    }
  }
  if (!m_ready) {
    return;
  }
  m_share = curl::share_init();
  // Without a share object exchanges still work, each handle then keeping its own caches.
  if (m_share != nullptr) {
    curl::share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlExchanger::lock_share);
    curl::share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlExchanger::unlock_share);
    // libcurl keeps this pointer for the lock callbacks, so the object must stay at its address as
    // long as the share exists.
    curl::share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl::share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl::share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Connections stay with the pooled handles: libcurl does not support sharing its
    // connection cache between concurrent threads.
  }
}

CurlExchanger::~CurlExchanger() {
  // Handles go before the share, because libcurl refuses to free a share that a handle is still
  // attached to. No exchange may be running at this point.
  for (CURL* h : m_idle) {
    curl::easy_cleanup(h);
  }
  if (m_share != nullptr) {
    curl::share_cleanup(m_share);
  }
  wipe(m_token);
}

// One mutex for each kind of shared data. The access argument is ignored, so readers exclude each
// other as well.
void CurlExchanger::lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CurlExchanger*>(self)
      ->m_share_locks[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
      .lock();
}

void CurlExchanger::unlock_share(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlExchanger*>(self)
      ->m_share_locks[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
      .unlock();
}

CURL* CurlExchanger::take() {
  {
    std::lock_guard lock(m_pool_mutex);
    if (!m_idle.empty()) {
      // Takes the handle returned last, whose connection is the most likely to be still open.
      CURL* h = m_idle.back();
      m_idle.pop_back();
      return h;
    }
  }
  return curl::easy_init();
}

void CurlExchanger::give_back(CURL* handle) {
  // Drops the pointers into the finished perform call before another thread can take the handle.
  // The cleanup below runs outside the lock, as closing connections may take time.
  curl::easy_reset(handle);
  {
    std::lock_guard lock(m_pool_mutex);
    if (m_idle.size() < k_max_idle_handles) {
      m_idle.push_back(handle);
      return;
    }
  }
  curl::easy_cleanup(handle);
}

Outcome CurlExchanger::exchange(const Request& request) {
  Outcome out;
  auto fail = [&](std::string message) {
    out.answered = false;
    out.error = std::move(message);
    return out;
  };
  if (request.cancel != nullptr && request.cancel->is_cancelled()) {
    out.cancelled = true;
    return fail(detail::k_cancelled_message);
  }
  if (auto problem = curl::check_url(request.url)) {
    return fail(*problem);
  }
  // Checked only when the token will be sent, so a download from another origin works even with an
  // unusable token.
  if (request.with_token && !detail::is_sendable_token(m_token)) {
    return fail("the token holds a byte that is not allowed in a header value");
  }
  if (!m_ready) {
    return fail(m_setup_error.empty() ? "the HTTP client could not be initialised" : m_setup_error);
  }
  CURL* h = take();
  if (h == nullptr) {
    return fail("the HTTP client could not be initialised");
  }
  // Gives the handle back on every way out, including an exception such as bad_alloc from perform.
  struct Return {
    CurlExchanger* self;
    CURL* h;
    ~Return() { self->give_back(h); }
  } returner{this, h};

  curl::Transfer transfer;
  transfer.method = request.method;
  transfer.url = request.url;
  transfer.body = request.body;
  transfer.deadline = std::chrono::steady_clock::now() + k_time_limit;
  transfer.path_as_is = true;
  transfer.http_1_1 = true;
  transfer.cancel = request.cancel;
  transfer.share = m_share;
  transfer.max_body_bytes = m_max_body_bytes;
  if (request.with_token) {
    // The true marks the line as a credential: perform leaves it out once the origin changes, and
    // the Transfer wipes it when destroyed.
    transfer.headers.push_back({"Authorization: Bearer " + m_token, true});
  }
  transfer.headers.push_back({"Accept: " + request.accept});
  // An empty value removes the "Expect: 100-continue" libcurl may add by itself, which can delay
  // larger bodies while it waits for the server.
  transfer.headers.push_back({"Expect:"});
  if (request.body) {
    transfer.headers.push_back({"Content-Type: " + request.content_type});
  }

  auto result = curl::perform(h, transfer);
  using Stop = curl::Result::Stop;
  switch (result.stop) {
    case Stop::Cancelled:
      out.cancelled = true;
      return fail(detail::k_cancelled_message);
    case Stop::TimedOut:
      return fail("operation timed out");
    case Stop::TooManyRedirects:
      return fail("too many redirects");
    case Stop::RedirectRefused:
      return fail("redirect refused: " + result.refusal);
    case Stop::BodyTooLarge:
      // The server did answer, so the status is kept, but the partial body is not passed on.
      // Callers must test body_over_limit before treating a 200 as success.
      out.answered = true;
      out.status = static_cast<unsigned>(result.status);
      out.body_over_limit = true;
      out.content_type = content_type_of(result.header_lines);
      out.error = curl::body_limit_message(transfer.max_body_bytes);
      return out;
    case Stop::Done:
      break;
  }
  std::string message = !result.error.empty() ? result.error : curl::easy_strerror(result.code);
  if (result.status == 0) {
    return fail(result.code == CURLE_OK ? "no answer" : message);
  }
  out.answered = true;
  out.status = static_cast<unsigned>(result.status);
  // If the connection breaks halfway through a 200, the Outcome is answered with status 200,
  // body_complete is false, the body is empty and error says why.
  out.body_complete = result.code == CURLE_OK;
  out.content_type = content_type_of(result.header_lines);
  if (out.body_complete) {
    out.body = std::move(result.body);
  } else {
    out.error = std::move(message);
  }
  return out;
}

}  // namespace youtrack_client::client
