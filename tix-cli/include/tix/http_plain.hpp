#pragma once
// A plain HTTP GET for the few requests that do not go through the YouTrack REST client (the
// token check of `auth login`, the update check and self-update), over the program's one libcurl
// setup (youtrack_client/curl_transfer.hpp): no retries, and the limits below. Redirects are
// followed; only http and https are allowed, for the first request and for every redirect.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <youtrack_client/curl_transfer.hpp>

namespace tix::http {

using namespace std::chrono_literals;

// libcurl would wait five minutes for a connection; a registry or YouTrack that accepts none in
// half a minute is down, and the user should hear so.
inline constexpr std::chrono::milliseconds k_connect_timeout = 30s;
// A response that moves less than a byte a second for a minute has stalled.
inline constexpr youtrack_client::curl::StallLimit k_stall_limit{1, std::chrono::seconds(60)};
// The whole exchange, redirects included. The token check and the version list take a second;
// the build download of a few tens of MiB takes under ten minutes even at 1 Mbit/s, while a
// server that trickles bytes forever is still cut off.
inline constexpr std::chrono::milliseconds k_time_limit = 10min;

struct GetOptions {
  std::chrono::milliseconds time_limit = k_time_limit;
  std::chrono::milliseconds connect_timeout = k_connect_timeout;
  youtrack_client::curl::StallLimit stall_limit = k_stall_limit;
  std::size_t max_body_bytes = youtrack_client::curl::k_max_body_bytes;
  // Asked about every redirect target, after the scheme rules; its reason ends the request.
  youtrack_client::curl::RedirectRule redirect_rule;
};

struct Header {
  std::string name;
  std::string value;
  bool sensitive = false;  // the value never reaches a log line
};

struct Response {
  long status = 0;
  std::string body;
  std::string content_type;  // "" when the server sent none
};

// A failed exchange. The chain holds only the reason; callers add their own context
// ("GET <url>", "read body from <url>"). stage() tells whether the failure came before any
// final answer arrived or while its body was read; status() is that answer's status (0 if none).
class TransportError : public common::Error {
 public:
  enum class Stage { Request, Body };

  TransportError(std::string reason, Stage stage, long status)
      : common::Error(std::move(reason)), m_stage(stage), m_status(status) {}

  Stage stage() const noexcept { return m_stage; }
  long status() const noexcept { return m_status; }

 private:
  Stage m_stage;
  long m_status;
};

// "404 Not Found": the status number and its standard reason phrase (the number alone when
// the status has no standard phrase).
std::string describe_status(long status);

// Sends one GET. Any HTTP status is an answer (no status is turned into an error here); a URL
// that is not http or https, a refused redirect, a passed limit or a transport failure throws
// TransportError.
Response get(const std::string& url, const std::vector<Header>& headers = {},
             const GetOptions& options = {});

}  // namespace tix::http
