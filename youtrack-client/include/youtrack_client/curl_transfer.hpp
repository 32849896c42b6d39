#pragma once
// One libcurl setup under every HTTP client of the program (the REST client and the command
// line's plain GET): the handle's options, proxies from the environment, the root certificates
// built into the binary, and a redirect walk done here rather than by libcurl, so that a
// credential never follows a redirect to another origin.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <common/cancellation.hpp>

namespace youtrack_client::curl {

// Loads libcurl (throwing common::Error naming it when it cannot) and initialises it once;
// returns what the initialisation answered.
CURLcode global_init();

// The proxy for a URL from the environment, "" for none: https_proxy, then HTTPS_PROXY for https;
// http_proxy, then HTTP_PROXY for http (skipped under CGI, where a client's "Proxy:" header would
// arrive as that variable); then all_proxy, then ALL_PROXY.
std::string proxy_for(std::string_view url);

// Why `url` is not an absolute http or https URL ("relative URL without a base", "URL scheme
// \"ftp\" is not allowed"), or nullopt when it is one. libcurl would otherwise guess a scheme.
std::optional<std::string> check_url(std::string_view url);

// Why a redirect from `from` to `to` is not followed, or nullopt when it is: `to` fails
// check_url, or `keep_https` holds and it leads from https down to http.
std::optional<std::string> redirect_refusal(std::string_view from, std::string_view to,
                                            bool keep_https);

// The largest response body either client reads into memory. YouTrack answers a page of 100
// records in a few MiB and takes uploads of at most 25 MiB; our own release binary is a few tens
// of MiB. Ten times the upload cap still holds any real attachment and build, while a server
// that streams without end is stopped long before it exhausts memory (each concurrent MCP call
// could otherwise grow by gigabytes within its time limit).
inline constexpr std::size_t k_max_body_bytes = std::size_t{256} * 1024 * 1024;

// Whether the walk may go on to a redirect target: nullopt to follow, else why not.
using RedirectRule = std::function<std::optional<std::string>(std::string_view to)>;

// A transfer slower than `bytes_per_second` for `period` is given up (libcurl's low-speed
// limit): it catches a server that stalls, where an overall limit alone would wait it out.
struct StallLimit {
  long bytes_per_second = 1;
  std::chrono::seconds period{60};
};

struct HeaderLine {
  std::string text;         // "Name: value"; "Name:" removes a header libcurl would add
  bool credential = false;  // dropped once a redirect leaves the origin; wiped when done
};

enum class Follow {
  Standard,       // 301, 302, 303, 307 and 308
  AnyWithTarget,  // any 3xx with a Location, as libcurl's own follower does
};

struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();  // wipes the credential lines

  std::string method = "GET";  // GET and POST by their options, any other verb as given
  std::string url;
  std::vector<HeaderLine> headers;
  std::optional<std::string> body;                                // POST
  std::optional<std::chrono::steady_clock::time_point> deadline;  // of the whole walk
  Follow follow = Follow::Standard;
  int max_redirects = 10;
  bool keep_https = false;     // refuse a redirect from https down to http
  RedirectRule redirect_rule;  // asked about every hop after the schemes are checked
  std::optional<std::chrono::milliseconds> connect_timeout;  // per request of the walk
  std::optional<StallLimit> stall_limit;
  std::size_t max_body_bytes = k_max_body_bytes;      // per response, redirect bodies included
  bool path_as_is = false;                            // send dot segments as they are
  bool http_1_1 = false;                              // never negotiate HTTP/2
  const common::CancellationToken* cancel = nullptr;  // checked while the transfer runs
  CURLSH* share = nullptr;
};

struct Result {
  enum class Stop {
    Done,              // the last request ended, well or not: see code and status
    Cancelled,         // the token was cancelled
    TimedOut,          // the deadline passed between two requests
    TooManyRedirects,  // one more than max_redirects
    RedirectRefused,   // see refused_url and refusal
    BodyTooLarge,      // the body passed max_body_bytes; status holds the response's
  };
  Stop stop = Stop::Done;
  CURLcode code = CURLE_OK;   // of the last request sent
  std::string error;          // libcurl's own words on that request, "" when it gave none
  long status = 0;            // of the last response, 0 when no status line arrived
  bool body_arrived = false;  // bytes of that response reached the body
  std::string body;
  std::vector<std::string> header_lines;  // of that response, as received
  std::string refused_url;
  std::string refusal;           // redirect_refusal's or the rule's reason
  bool refused_by_rule = false;  // the transfer's redirect_rule refused, not the scheme checks
};

// "response body is larger than the 256 MiB limit", for the stop BodyTooLarge.
std::string body_limit_message(std::size_t max_body_bytes);

// Sends the transfer on `handle`, which is reset first and afterwards holds what libcurl knows
// of the last response. A redirect other than 307 and 308 turns any other method into a GET
// without a body.
Result perform(CURL* handle, const Transfer& transfer);

}  // namespace youtrack_client::curl
