#include <tix/http_plain.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>
#include <common/log.hpp>
#include <youtrack_client/curl_api.hpp>

namespace tix::http {

namespace {

namespace curl = youtrack_client::curl;

constexpr std::string_view k_log_target = "tix::http";
constexpr long k_max_redirects = 10;

bool starts_with_icase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Loads libcurl (a failure is a transport failure before any request), then initialises it once.
void global_init() {
  try {
    curl::api();
  } catch (const common::Error& e) {
    std::string reason;
    for (const auto& part : e.chain()) {
      reason += reason.empty() ? part : ": " + part;
    }
    throw TransportError(std::move(reason), TransportError::Stage::Request, 0);
  }
  static std::once_flag once;
  std::call_once(once, [] { curl::global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl::easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl::slist_free_all(l); }
};

struct Sink {
  std::string body;
  bool wrote = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->wrote = true;
  try {
    sink->body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;  // makes curl stop with a write error
  }
  return size * count;
}

bool is_redirect(long status) {
  return status >= 300 && status < 400;
}

}  // namespace

std::string describe_status(long status) {
  static constexpr std::pair<long, std::string_view> k_phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, phrase] : k_phrases) {
    if (code == status) {
      return fmt::format("{} {}", status, phrase);
    }
  }
  return std::to_string(status);
}

Response get(const std::string& url, const std::vector<Header>& headers) {
  if (!starts_with_icase(url, "http://") && !starts_with_icase(url, "https://")) {
    throw TransportError(fmt::format("unsupported URL {}: only http and https are allowed", url),
                         TransportError::Stage::Request, 0);
  }
  global_init();
  std::unique_ptr<CURL, EasyDeleter> easy(curl::easy_init());
  if (!easy) {
    throw TransportError("could not create an HTTP handle", TransportError::Stage::Request, 0);
  }
  CURL* c = easy.get();

  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& h : headers) {
    std::string line = fmt::format("{}: {}", h.name, h.value);
    curl_slist* next = curl::slist_append(list.get(), line.c_str());
    if (next == nullptr) {
      throw TransportError("could not build the request headers", TransportError::Stage::Request,
                           0);
    }
    static_cast<void>(list.release());
    list.reset(next);
    if (common::log::enabled(k_log_target, common::log::Level::Trace)) {
      common::log::trace(
          k_log_target, "request header",
          {{"name", std::string_view(h.name)},
           {"value", h.sensitive ? std::string_view("<redacted>") : std::string_view(h.value)}});
    }
  }

  Sink sink;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl::easy_setopt(c, CURLOPT_URL, url.c_str());
  curl::easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl::easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https request never follows a redirect down to plain http: what it fetches may be
  // installed and run.
  curl::easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                    starts_with_icase(url, "https://") ? "https" : "http,https");
  curl::easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl::easy_setopt(c, CURLOPT_MAXREDIRS, k_max_redirects);
  curl::easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl::easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl::easy_setopt(c, CURLOPT_WRITEFUNCTION, &write_body);
  curl::easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (list) {
    curl::easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  }

  common::log::debug(k_log_target, "GET", {{"url", std::string_view(url)}});
  CURLcode rc = curl::easy_perform(c);
  long status = 0;
  curl::easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK) {
    std::string reason = errbuf[0] != '\0' ? fmt::format("{}: {}", curl::easy_strerror(rc), errbuf)
                                           : std::string(curl::easy_strerror(rc));
    // Once a final answer has arrived, what failed is the reading of its body.
    bool in_body = sink.wrote || (status >= 200 && !is_redirect(status));
    throw TransportError(std::move(reason),
                         in_body ? TransportError::Stage::Body : TransportError::Stage::Request,
                         in_body ? status : 0);
  }

  Response response;
  response.status = status;
  response.body = std::move(sink.body);
  char* content_type = nullptr;
  if (curl::easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK &&
      content_type != nullptr) {
    response.content_type = content_type;
  }
  common::log::debug(k_log_target, "response",
                     {{"url", std::string_view(url)}, {"status", status}});
  return response;
}

}  // namespace tix::http
