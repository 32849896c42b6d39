#include "client/http.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <common/error.hpp>
#include <youtrack_client/curl_api.hpp>
#include <youtrack_client/text.hpp>

#include "client/ca_bundle.hpp"
#include "client/origin.hpp"
#include "client/text.hpp"

namespace youtrack_client::client {

namespace detail {
const char* const k_cancelled_message = "request was cancelled";
}  // namespace detail

namespace {

using namespace std::chrono_literals;
constexpr auto k_time_limit = 10s;
constexpr int k_max_redirects = 10;
constexpr std::size_t k_max_idle_handles = 16;
constexpr const char* k_allowed_protocols = "http,https";

// Loads libcurl first (throwing common::Error if it cannot), then initialises it once.
CURLcode global_init() {
  curl::api();
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl::global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

void wipe(std::string& s) {
  if (!s.empty()) {
    explicit_bzero(s.data(), s.size());
  }
  s.clear();
}

using youtrack_client::text::ascii_lower;

// Only absolute http and https URLs go out; libcurl would otherwise guess a scheme.
std::optional<std::string> check_url(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) {
    return "relative URL without a base";
  }
  auto scheme = ascii_lower(url.substr(0, colon));
  for (char c : scheme) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
      return "relative URL without a base";
    }
  }
  if (scheme != "http" && scheme != "https") {
    return "URL scheme \"" + scheme + "\" is not allowed";
  }
  return std::nullopt;
}

bool is_https(std::string_view url) {
  return url.size() >= 8 && ascii_lower(url.substr(0, 8)) == "https://";
}

const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// The proxy for a URL from the environment, lower case first. Upper-case HTTP_PROXY is skipped
// under CGI, where a client's "Proxy:" header would arrive as that variable.
std::string proxy_for(std::string_view url) {
  const char* p = nullptr;
  if (is_https(url)) {
    p = env_value("https_proxy");
    if (p == nullptr) {
      p = env_value("HTTPS_PROXY");
    }
  } else {
    p = env_value("http_proxy");
    if (p == nullptr && env_value("REQUEST_METHOD") == nullptr) {
      p = env_value("HTTP_PROXY");
    }
  }
  if (p == nullptr) {
    p = env_value("all_proxy");
  }
  if (p == nullptr) {
    p = env_value("ALL_PROXY");
  }
  return p != nullptr ? p : "";
}

struct Transfer {
  std::string body;
  std::vector<std::string> header_lines;  // of the latest response only
  const CancellationToken* cancel = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->header_lines.clear();
  }
  t->header_lines.emplace_back(line);
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return (t->cancel != nullptr && t->cancel->is_cancelled()) ? 1 : 0;
}

std::optional<std::string> content_type_of(const std::vector<std::string>& lines) {
  for (const auto& raw : lines) {
    std::string_view line = raw;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || ascii_lower(line.substr(0, colon)) != "content-type") {
      continue;
    }
    auto value = line.substr(colon + 1);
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

// Header list that wipes its credential line when done.
class Headers {
 public:
  ~Headers() {
    for (auto* node = m_list; node != nullptr; node = node->next) {
      if (std::strncmp(node->data, "Authorization:", 14) == 0) {
        explicit_bzero(node->data, std::strlen(node->data));
      }
    }
    curl::slist_free_all(m_list);
  }
  void add(const std::string& line) {
    auto* next = curl::slist_append(m_list, line.c_str());
    if (next == nullptr) {
      throw std::bad_alloc();
    }
    m_list = next;
  }
  curl_slist* get() const { return m_list; }

 private:
  curl_slist* m_list = nullptr;
};

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Client::Http::Http(std::string token) : m_token(std::move(token)) {
  try {
    m_ready = global_init() == CURLE_OK;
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
  if (m_share != nullptr) {
    curl::share_setopt(m_share, CURLSHOPT_LOCKFUNC, &Http::lock_share);
    curl::share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &Http::unlock_share);
    curl::share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl::share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl::share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Connections stay with the pooled handles: libcurl does not support sharing its
    // connection cache between concurrent threads.
  }
}

Client::Http::~Http() {
  for (CURL* h : m_idle) {
    curl::easy_cleanup(h);
  }
  if (m_share != nullptr) {
    curl::share_cleanup(m_share);
  }
  wipe(m_token);
}

void Client::Http::lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<Http*>(self)
      ->m_share_locks[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
      .lock();
}

void Client::Http::unlock_share(CURL*, curl_lock_data data, void* self) {
  static_cast<Http*>(self)
      ->m_share_locks[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
      .unlock();
}

CURL* Client::Http::take() {
  {
    std::lock_guard lock(m_pool_mutex);
    if (!m_idle.empty()) {
      CURL* h = m_idle.back();
      m_idle.pop_back();
      return h;
    }
  }
  return curl::easy_init();
}

void Client::Http::give_back(CURL* handle) {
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

detail::Outcome Client::Http::exchange(const detail::Request& request) {
  detail::Outcome out;
  auto fail = [&](std::string message) {
    out.answered = false;
    out.error = std::move(message);
    return out;
  };
  if (request.cancel != nullptr && request.cancel->is_cancelled()) {
    out.cancelled = true;
    return fail(detail::k_cancelled_message);
  }
  if (auto problem = check_url(request.url)) {
    return fail(*problem);
  }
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
  struct Return {
    Http* self;
    CURL* h;
    ~Return() { self->give_back(h); }
  } returner{this, h};

  const auto deadline = std::chrono::steady_clock::now() + k_time_limit;
  std::string url = request.url;
  std::string method = request.method;
  std::optional<std::string> body = request.body;
  bool with_token = request.with_token;
  const auto ca = detail::ca_bundle();

  for (int redirects = 0;; ++redirects) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
      return fail("operation timed out");
    }
    curl::easy_reset(h);
    Transfer transfer;
    transfer.cancel = request.cancel;
    char error_buffer[CURL_ERROR_SIZE] = {0};

    Headers headers;
    if (with_token) {
      std::string auth = "Authorization: Bearer " + m_token;
      headers.add(auth);
      wipe(auth);
    }
    headers.add("Accept: " + request.accept);
    headers.add("Expect:");
    if (body) {
      headers.add("Content-Type: " + request.content_type);
    }

    curl_blob ca_blob{const_cast<char*>(ca.data()), ca.size(), CURL_BLOB_NOCOPY};
    const std::string proxy = proxy_for(url);
    const char* no_proxy = env_value("no_proxy");
    if (no_proxy == nullptr) {
      no_proxy = env_value("NO_PROXY");
    }

    curl::easy_setopt(h, CURLOPT_URL, url.c_str());
    curl::easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl::easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl::easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl::easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl::easy_setopt(h, CURLOPT_PROTOCOLS_STR, k_allowed_protocols);
    curl::easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, k_allowed_protocols);
    curl::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl::easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl::easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl::easy_setopt(h, CURLOPT_PROXY_CAINFO, nullptr);
    curl::easy_setopt(h, CURLOPT_PROXY_CAPATH, nullptr);
    // Handing libcurl the roots costs a copy of the whole bundle per request: only TLS needs them.
    if (is_https(url)) {
      curl::easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca_blob);
    }
    if (is_https(proxy)) {
      curl::easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &ca_blob);
    }
    curl::easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (no_proxy != nullptr) {
      curl::easy_setopt(h, CURLOPT_NOPROXY, no_proxy);
    }
    if (m_share != nullptr) {
      curl::easy_setopt(h, CURLOPT_SHARE, m_share);
    }
    curl::easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl::easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl::easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl::easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl::easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl::easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl::easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl::easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl::easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (method == "POST") {
      curl::easy_setopt(h, CURLOPT_POST, 1L);
      curl::easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                        static_cast<curl_off_t>(body ? body->size() : 0));
      curl::easy_setopt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
    } else if (method == "GET") {
      curl::easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      curl::easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode rc = curl::easy_perform(h);
    long status = 0;
    curl::easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (request.cancel != nullptr && request.cancel->is_cancelled()) {
      out.cancelled = true;
      return fail(detail::k_cancelled_message);
    }
    std::string message = error_buffer[0] != '\0' ? error_buffer : curl::easy_strerror(rc);
    if (status == 0) {
      return fail(rc == CURLE_OK ? "no answer" : message);
    }

    char* location = nullptr;
    curl::easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (is_followed_redirect(status) && location != nullptr) {
      if (redirects == k_max_redirects) {
        return fail("too many redirects");
      }
      std::string next = location;
      if (auto problem = check_url(next)) {
        return fail("redirect refused: " + *problem);
      }
      // Credentials stay with the origin they were given for.
      if (with_token && !detail::same_origin(url, next)) {
        with_token = false;
      }
      if (status != 307 && status != 308 && method != "GET") {
        method = "GET";
        body.reset();
      }
      url = std::move(next);
      continue;
    }

    out.answered = true;
    out.status = static_cast<unsigned>(status);
    out.body_complete = rc == CURLE_OK;
    out.body = std::move(transfer.body);
    out.content_type = content_type_of(transfer.header_lines);
    if (!out.body_complete) {
      out.error = message;
      out.body.clear();
    }
    return out;
  }
}

}  // namespace youtrack_client::client
