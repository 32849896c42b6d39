/*
 * Performs a single GET over http or https and returns status, body and content type, or throws a
 * TransportError. get checks the scheme, prepares libcurl, describes the request in a
 * curl::Transfer and hands it to curl::perform. It then sorts the result: first the reasons for
 * which the transfer was stopped, then libcurl's own error code, and last the response. The stage
 * in each error tells the caller whether the request or the reading of the body failed.
 */
#include <tix/http_plain.hpp>

#include <memory>
#include <string_view>

#include <curl/curl.h>
#include <fmt/format.h>
#include <boost/beast/http/status.hpp>
#include <common/log.hpp>
#include <common/text.hpp>
#include <common/url.hpp>
#include <youtrack_client/curl_api.hpp>
#include <youtrack_client/curl_transfer.hpp>

namespace tix::http {

namespace {

namespace curl = youtrack_client::curl;
namespace beast_http = boost::beast::http;

constexpr std::string_view k_log_target = "tix::http";
constexpr int k_max_redirects = 10;

using common::text::ascii_iequals;

bool starts_with_icase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// Loads libcurl (a failure is a transport failure before any request) and initialises it once.
void global_init() {
  try {
    curl::global_init();
  } catch (const common::Error& e) {
    std::string reason;
    for (const auto& part : e.chain()) {
      // Joins the chain from first to last: the parts \"a\" and \"b\" become \"a: b\".
      reason += reason.empty() ? part : ": " + part;
    }
    throw TransportError(std::move(reason), TransportError::Stage::Request, 0);
  }
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl::easy_cleanup(c); }
};

bool is_redirect(long status) {
  return status >= 300 && status < 400;
}

// What libcurl says when it refuses to follow a redirect, word for word as its own follower did.
std::string refused_redirect_reason(const std::string& target) {
  const auto scheme =
      common::text::ascii_lower(std::string_view(target).substr(0, target.find("://")));
  return fmt::format("{}: Protocol \"{}\" not supported or disabled in libcurl",
                     curl::easy_strerror(CURLE_UNSUPPORTED_PROTOCOL), scheme);
}

}  // namespace

std::string describe_status(long status) {
  // Only three-digit codes are looked up; anything else is shown as the bare number.
  if (status < 100 || status > 999) {
    return std::to_string(status);
  }
  const auto phrase =
      beast_http::obsolete_reason(static_cast<beast_http::status>(static_cast<unsigned>(status)));
  // Beast answers an unknown code with this placeholder. So 404 becomes \"404 Not Found\", while
  // 599 stays \"599\".
  if (phrase == "<unknown-status>") {
    return std::to_string(status);
  }
  return fmt::format("{} {}", status, std::string_view(phrase.data(), phrase.size()));
}

Response get(const std::string& url, const std::vector<Header>& headers,
             const GetOptions& options) {
  if (!starts_with_icase(url, "http://") && !starts_with_icase(url, "https://")) {
    throw TransportError(fmt::format("unsupported URL {}: only http and https are allowed",
                                     common::url::redact(url)),
                         TransportError::Stage::Request, 0);
  }
  global_init();
  // The handle is owned here, so every throw below still cleans it up.
  std::unique_ptr<CURL, EasyDeleter> easy(curl::easy_init());
  if (!easy) {
    throw TransportError("could not create an HTTP handle", TransportError::Stage::Request, 0);
  }
  CURL* c = easy.get();

  curl::Transfer transfer;
  transfer.url = url;
  // Followed like libcurl's own follower would, except that credentials stay with their origin;
  // an https request never follows a redirect down to plain http: what it fetches may be
  // installed and run.
  transfer.follow = curl::Follow::AnyWithTarget;
  transfer.max_redirects = k_max_redirects;
  transfer.keep_https = starts_with_icase(url, "https://");
  transfer.redirect_rule = options.redirect_rule;
  // A fixed point on the steady clock, so changing the system time neither shortens nor extends
  // the limit.
  transfer.deadline = std::chrono::steady_clock::now() + options.time_limit;
  transfer.connect_timeout = options.connect_timeout;
  transfer.stall_limit = options.stall_limit;
  transfer.max_body_bytes = options.max_body_bytes;
  for (const auto& h : headers) {
    // A header counts as a credential if the caller marked it or if its name is one of these two,
    // in any case. The flag travels with the header so that a redirect to another origin can leave
    // it out.
    const bool credential =
        h.sensitive || ascii_iequals(h.name, "Authorization") || ascii_iequals(h.name, "Cookie");
    transfer.headers.push_back({fmt::format("{}: {}", h.name, h.value), credential});
    if (common::log::enabled(k_log_target, common::log::Level::Trace)) {
      common::log::trace(
          k_log_target, "request header",
          {{"name", std::string_view(h.name)},
           {"value", h.sensitive ? std::string_view("<redacted>") : std::string_view(h.value)}});
    }
  }

  common::log::debug(k_log_target, "GET", {{"url", common::log::Value(common::url::redact(url))}});
  auto result = curl::perform(c, transfer);
  using Stop = curl::Result::Stop;
  if (result.stop == Stop::TimedOut) {
    throw TransportError(
        fmt::format("{}: the {} ms limit passed", curl::easy_strerror(CURLE_OPERATION_TIMEDOUT),
                    options.time_limit.count()),
        TransportError::Stage::Request, 0);
  }
  // The answer had already begun, so unlike the other stops this one carries the Body stage and
  // the real status.
  if (result.stop == Stop::BodyTooLarge) {
    throw TransportError(curl::body_limit_message(options.max_body_bytes),
                         TransportError::Stage::Body, result.status);
  }
  // Must come before the general RedirectRefused case below: both share one stop value, and only
  // this one has a reason from the caller's rule to show.
  if (result.stop == Stop::RedirectRefused && result.refused_by_rule) {
    throw TransportError(fmt::format("refusing the redirect to {}: {}",
                                     common::url::redact(result.refused_url), result.refusal),
                         TransportError::Stage::Request, 0);
  }
  if (result.stop == Stop::TooManyRedirects) {
    throw TransportError(
        fmt::format("{}: Maximum ({}) redirects followed",
                    curl::easy_strerror(CURLE_TOO_MANY_REDIRECTS), k_max_redirects),
        TransportError::Stage::Request, 0);
  }
  if (result.stop == Stop::RedirectRefused) {
    throw TransportError(refused_redirect_reason(result.refused_url),
                         TransportError::Stage::Request, 0);
  }
  const long status = result.status;
  // The stops handled above have their own messages; what is left here is judged by libcurl's code
  // alone.
  if (result.code != CURLE_OK) {
    // The detailed text may quote the URL, so it is redacted; when it is empty, the general text
    // for the code stands alone.
    std::string reason = !result.error.empty()
                             ? fmt::format("{}: {}", curl::easy_strerror(result.code),
                                           common::url::redact_in(result.error))
                             : std::string(curl::easy_strerror(result.code));
    // Once a final answer has arrived, what failed is the reading of its body.
    bool in_body = result.body_arrived || (status >= 200 && !is_redirect(status));
    // A connection lost after status 200 gives Body with 200. One lost after a 302 with no body
    // arrived gives Request with 0, since no final answer was seen.
    throw TransportError(std::move(reason),
                         in_body ? TransportError::Stage::Body : TransportError::Stage::Request,
                         in_body ? status : 0);
  }

  Response response;
  // An error status such as 404 is returned like any other and does not throw; judging it is up to
  // the caller.
  response.status = status;
  response.body = std::move(result.body);
  char* content_type = nullptr;
  // The pointer is null when the server sent no such header. The string belongs to the handle, so
  // it is copied before easy is destroyed.
  if (curl::easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK &&
      content_type != nullptr) {
    response.content_type = content_type;
  }
  common::log::debug(k_log_target, "response",
                     {{"url", common::log::Value(common::url::redact(url))}, {"status", status}});
  return response;
}

}  // namespace tix::http
