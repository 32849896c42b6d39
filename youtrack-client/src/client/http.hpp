#pragma once
// The libcurl side of the client: a pool of easy handles, each keeping its own keep-alive
// connections, over one share of DNS and TLS sessions; one exchange = one request with its
// redirects followed by hand.

#include <youtrack_client/client.hpp>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace youtrack_client::client {

namespace detail {

struct Request {
  const char* method = "GET";  // "GET", "POST" or "DELETE"
  std::string url;
  std::string accept;
  std::optional<std::string> body;  // POST only
  std::string content_type;         // of the body
  bool with_token = true;
  const CancellationToken* cancel = nullptr;
};

struct Outcome {
  bool answered = false;  // a final status line arrived
  bool cancelled = false;
  unsigned status = 0;
  bool body_complete = false;
  std::string body;
  std::optional<std::string> content_type;  // raw value, first Content-Type header
  std::string error;  // the HTTP client's message when !answered or !body_complete
};

extern const char* const k_cancelled_message;

}  // namespace detail

struct Client::Http {
  explicit Http(std::string token);
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  detail::Outcome exchange(const detail::Request& request);

 private:
  CURL* take();
  void give_back(CURL* handle);
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock_share(CURL*, curl_lock_data data, void* self);

  std::string m_token;  // wiped on destruction
  bool m_ready = false;
  std::string m_setup_error;  // why libcurl could not be loaded, if it could not
  CURLSH* m_share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_share_locks;
  std::mutex m_pool_mutex;
  std::vector<CURL*> m_idle;
};

}  // namespace youtrack_client::client
