#pragma once
// A plain HTTP GET for the few requests that do not go through the YouTrack REST client (the
// token check of `auth login`, the update check and self-update), over the program's one libcurl
// setup (youtrack_client/curl_transfer.hpp): no request timeout, no retries. Redirects are
// followed; only http and https are allowed, for the first request and for every redirect.

#include <string>
#include <vector>

#include <common/error.hpp>

namespace tix::http {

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
// that is not http or https, or a transport failure, throws TransportError.
Response get(const std::string& url, const std::vector<Header>& headers = {});

}  // namespace tix::http
