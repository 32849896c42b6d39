#pragma once
// The libcurl exchanger of the client: a pool of easy handles, each keeping its own keep-alive
// connections, over one share of DNS and TLS sessions; one exchange = one request with its
// redirects followed (youtrack_client/curl_transfer.hpp).

#include <youtrack_client/client.hpp>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <youtrack_client/curl_transfer.hpp>

namespace youtrack_client::client {

namespace detail {
extern const char* const k_cancelled_message;
}  // namespace detail

class CurlExchanger final : public Exchanger {
 public:
  // `max_body_bytes` is lowered only by tests, which need not stream the real cap.
  explicit CurlExchanger(std::string token, std::size_t max_body_bytes = curl::k_max_body_bytes);
  ~CurlExchanger() override;
  CurlExchanger(const CurlExchanger&) = delete;
  CurlExchanger& operator=(const CurlExchanger&) = delete;

  Outcome exchange(const Request& request) override;

 private:
  CURL* take();
  void give_back(CURL* handle);
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock_share(CURL*, curl_lock_data data, void* self);

  std::string m_token;  // wiped on destruction
  std::size_t m_max_body_bytes;
  bool m_ready = false;
  std::string m_setup_error;  // why libcurl could not be loaded, if it could not
  CURLSH* m_share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_share_locks;
  std::mutex m_pool_mutex;
  std::vector<CURL*> m_idle;
};

}  // namespace youtrack_client::client
