/*
 * Runs one HTTP request through libcurl and walks redirects itself instead of letting libcurl
 * follow them. For each hop perform resets the handle and sets its options afresh, so proxy,
 * remaining time and credentials are decided for the URL at hand. The callbacks gather that hop's
 * headers and body in a Sink, and only the last hop's body reaches the Result. The stop value
 * tells why a walk was cut short, while libcurl's own failures show in code and error.
 */
#include <youtrack_client/curl_transfer.hpp>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <common/text.hpp>
#include <youtrack_client/curl_api.hpp>

#include "client/ca_bundle.hpp"
#include "client/origin.hpp"

namespace youtrack_client::curl {

namespace {

constexpr const char* k_allowed_protocols = "http,https";

using common::text::ascii_lower;

bool is_https(std::string_view url) {
  return url.size() >= 8 && ascii_lower(url.substr(0, 8)) == "https://";
}

// A variable that is set but empty counts as unset, so an empty https_proxy falls through to
// HTTPS_PROXY. The pointer refers to the environment itself, not to a copy.
const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

bool is_followed(Follow follow, long status) {
  if (follow == Follow::AnyWithTarget) {
    return status >= 300 && status <= 399;
  }
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one request of the walk collects.
struct Sink {
  std::string body;
  bool wrote = false;
  std::size_t max_body = k_max_body_bytes;
  bool too_large = false;
  std::vector<std::string> header_lines;  // of the latest response only
  const common::CancellationToken* cancel = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->wrote = true;
  // Written as a subtraction so the sum cannot overflow. It cannot go below zero either, because a
  // chunk is appended only when it fits. With a limit of 10 and 7 bytes held, a chunk of 3 is
  // taken and one of 4 is refused.
  if (size * count > sink->max_body - sink->body.size()) {
    sink->too_large = true;
    return 0;  // libcurl stops with a write error
  }
  try {
    sink->body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;  // libcurl stops with a write error
  }
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::string_view line(data, size * count);
  // A status line opens a new response. Clearing here drops the lines of an interim 100 response
  // or a proxy's CONNECT answer, which libcurl delivers through the same callback.
  if (line.starts_with("HTTP/")) {
    sink->header_lines.clear();
  }
  // The callers of this function are C frames in libcurl, so an exception must not leave it; a
  // short return count aborts the transfer instead.
  try {
    sink->header_lines.emplace_back(line);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<Sink*>(user)->cancel;
  return (cancel != nullptr && cancel->is_cancelled()) ? 1 : 0;
}

void wipe(std::string& s) {
  if (!s.empty()) {
    explicit_bzero(s.data(), s.size());
  }
  s.clear();
}

// A header list whose lines are wiped when it goes: some hold credentials.
class Headers {
 public:
  Headers() = default;
  Headers(const Headers&) = delete;
  Headers& operator=(const Headers&) = delete;
  ~Headers() {
    for (auto* node = m_list; node != nullptr; node = node->next) {
      explicit_bzero(node->data, std::strlen(node->data));
    }
    slist_free_all(m_list);
  }
  void add(const std::string& line) {
    // Kept apart from m_list because a failed append returns null while the old list stays valid;
    // overwriting m_list would leak it and skip the wiping.
    auto* next = slist_append(m_list, line.c_str());
    if (next == nullptr) {
      throw std::bad_alloc();
    }
    m_list = next;
  }
  curl_slist* get() const { return m_list; }

 private:
  curl_slist* m_list = nullptr;
};

}  // namespace

// api() can throw, so it runs before call_once: a failed load can be tried again by a later call.
// The result of libcurl's own initialisation is kept for the life of the process.
CURLcode global_init() {
  api();
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = api().global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

std::string proxy_for(std::string_view url) {
  const char* p = nullptr;
  if (is_https(url)) {
    p = env_value("https_proxy");
    if (p == nullptr) {
      p = env_value("HTTPS_PROXY");
    }
  } else {
    p = env_value("http_proxy");
    // Under CGI a request's Proxy header shows up as HTTP_PROXY, and REQUEST_METHOD is set there.
    // The uppercase name is therefore ignored in that case, while the lowercase one still counts.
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

std::optional<std::string> redirect_refusal(std::string_view from, std::string_view to,
                                            bool keep_https) {
  if (auto problem = check_url(to)) {
    return problem;
  }
  if (keep_https && is_https(from) && !is_https(to)) {
    return "redirect from https to http";
  }
  return std::nullopt;
}

std::string body_limit_message(std::size_t max_body_bytes) {
  constexpr std::size_t k_mib = 1024 * 1024;
  if (max_body_bytes % k_mib == 0) {
    return "response body is larger than the " + std::to_string(max_body_bytes / k_mib) +
           " MiB limit";
  }
  return "response body is larger than the " + std::to_string(max_body_bytes) + "-byte limit";
}

Transfer::~Transfer() {
  for (auto& h : headers) {
    if (h.credential) {
      wipe(h.text);
    }
  }
}

// Borrows the handle, which must not be in use elsewhere. On return it still refers to locals of
// this function, such as the error buffer and the header list, so the caller has to reset it
// before using it again.
Result perform(CURL* h, const Transfer& transfer) {
  Result out;
  std::string url = transfer.url;
  std::string method = transfer.method;
  std::optional<std::string> body = transfer.body;
  bool with_credentials = true;
  const auto ca = client::detail::ca_bundle();
  const char* no_proxy = env_value("no_proxy");
  if (no_proxy == nullptr) {
    no_proxy = env_value("NO_PROXY");
  }

  // Counts the redirects followed so far. With max_redirects at 3, up to four requests go out and
  // a fourth redirect stops the walk.
  for (int redirects = 0;; ++redirects) {
    long timeout_ms = 0;
    if (transfer.deadline) {
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          *transfer.deadline - std::chrono::steady_clock::now());
      // The deadline covers the whole walk, so each hop gets only what is left. Less than one
      // millisecond rounds down to 0 and must end here, because libcurl takes a timeout of 0 as no
      // limit.
      if (remaining.count() <= 0) {
        out.stop = Result::Stop::TimedOut;
        return out;
      }
      timeout_ms = static_cast<long>(remaining.count());
    }
    // Clears the options of the previous hop, such as a POST body or a proxy, but keeps live
    // connections and cached sessions, so the next hop can reuse them.
    easy_reset(h);
    Sink sink;
    sink.cancel = transfer.cancel;
    sink.max_body = transfer.max_body_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {0};

    Headers headers;
    for (const auto& line : transfer.headers) {
      if (with_credentials || !line.credential) {
        headers.add(line.text);
      }
    }

    curl_blob ca_blob{const_cast<char*>(ca.data()), ca.size(), CURL_BLOB_NOCOPY};
    const std::string proxy = proxy_for(url);

    easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which does not work with several threads.
    easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (transfer.path_as_is) {
      easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    }
    if (transfer.http_1_1) {
      easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    }
    if (timeout_ms > 0) {
      easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    }
    if (transfer.connect_timeout) {
      easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(transfer.connect_timeout->count()));
    }
    if (transfer.stall_limit) {
      easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, transfer.stall_limit->bytes_per_second);
      easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                  static_cast<long>(transfer.stall_limit->period.count()));
    }
    easy_setopt(h, CURLOPT_PROTOCOLS_STR, k_allowed_protocols);
    easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, k_allowed_protocols);
    easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Clears the certificate paths libcurl was built with, so that the embedded bundle set below
    // is the only source of roots.
    easy_setopt(h, CURLOPT_CAINFO, nullptr);
    easy_setopt(h, CURLOPT_CAPATH, nullptr);
    easy_setopt(h, CURLOPT_PROXY_CAINFO, nullptr);
    easy_setopt(h, CURLOPT_PROXY_CAPATH, nullptr);
    // Handing libcurl the roots costs a copy of the whole bundle per request: only TLS needs them.
    if (is_https(url)) {
      easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca_blob);
    }
    if (is_https(proxy)) {
      easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &ca_blob);
    }
    // Set even when empty: an empty string turns proxies off, while leaving the option alone would
    // make libcurl read the environment by its own rules.
    easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (no_proxy != nullptr) {
      easy_setopt(h, CURLOPT_NOPROXY, no_proxy);
    }
    if (transfer.share != nullptr) {
      easy_setopt(h, CURLOPT_SHARE, transfer.share);
    }
    if (headers.get() != nullptr) {
      easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }
    easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    easy_setopt(h, CURLOPT_HEADERDATA, &sink);
    if (transfer.cancel != nullptr) {
      easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
      easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
      easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (method == "POST") {
      easy_setopt(h, CURLOPT_POST, 1L);
      // The explicit size lets the body contain zero bytes. libcurl does not copy the data behind
      // POSTFIELDS, so body must stay unchanged until easy_perform returns.
      easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      easy_setopt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
    } else if (method == "GET") {
      easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    out.code = easy_perform(h);
    out.error = error_buffer;
    out.status = 0;
    easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    // Checked before anyone looks at the code, since an abort from on_progress would otherwise
    // pass for an ordinary libcurl error. A transfer that finished just before the cancellation is
    // dropped as well.
    if (transfer.cancel != nullptr && transfer.cancel->is_cancelled()) {
      out.stop = Result::Stop::Cancelled;
      return out;
    }
    if (sink.too_large) {
      out.stop = Result::Stop::BodyTooLarge;
      out.header_lines = std::move(sink.header_lines);
      return out;
    }

    char* location = nullptr;
    if (out.status != 0) {
      easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    }
    if (location != nullptr && is_followed(transfer.follow, out.status)) {
      if (redirects == transfer.max_redirects) {
        out.stop = Result::Stop::TooManyRedirects;
        return out;
      }
      // The handle owns location, and the easy_reset of the next pass would invalidate it, hence
      // the copy.
      std::string next = location;
      if (auto problem = redirect_refusal(url, next, transfer.keep_https)) {
        out.stop = Result::Stop::RedirectRefused;
        out.refused_url = std::move(next);
        out.refusal = std::move(*problem);
        return out;
      }
      if (transfer.redirect_rule) {
        if (auto problem = transfer.redirect_rule(next)) {
          out.stop = Result::Stop::RedirectRefused;
          out.refused_url = std::move(next);
          out.refusal = std::move(*problem);
          out.refused_by_rule = true;
          return out;
        }
      }
      // Credentials stay with the origin they were given for, also when a later hop comes back.
      if (with_credentials && !client::detail::same_origin(url, next)) {
        with_credentials = false;
      }
      // Only 307 and 308 repeat the method and body. After a 302, for example, a POST or DELETE
      // goes on as a GET without a body.
      if (out.status != 307 && out.status != 308 && method != "GET") {
        method = "GET";
        body.reset();
      }
      url = std::move(next);
      continue;
    }

    // Also reached when libcurl failed, so the caller must look at code and status before relying
    // on the body.
    out.body_arrived = sink.wrote;
    out.body = std::move(sink.body);
    out.header_lines = std::move(sink.header_lines);
    return out;
  }
}

}  // namespace youtrack_client::curl
