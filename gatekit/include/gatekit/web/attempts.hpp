#pragma once
// Limits guessing: failed password and code checks are counted per account and per client
// address over a sliding window, and a key that reached the limit is refused without a check.
//
// An attempt claims its keys before the check runs and counts as a failure until released, so
// a burst of parallel guesses cannot slip past the limit while the first ones are still being
// checked:
//
//     auto claim = state->attempts->claim({AttemptLimiter::address_key(request), ...});
//     if (!claim) { /* the failure page, without checking */ }
//     if (check passed) { state->attempts->release(*claim); }

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gatekit/web/http.hpp>

namespace gatekit::web {

class AttemptLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::size_t max_failures = 10;
    Clock::duration window = std::chrono::minutes(15);
    // Keys remembered at most; past this the least recently used one is forgotten.
    std::size_t max_keys = 65536;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
  };

  class Claim {
   public:
    std::uint64_t id() const { return m_id; }
    const std::vector<std::string>& keys() const { return m_keys; }

   private:
    friend class AttemptLimiter;
    Claim(std::uint64_t id, std::vector<std::string> keys) : m_id(id), m_keys(std::move(keys)) {}
    std::uint64_t m_id;
    std::vector<std::string> m_keys;
  };

  AttemptLimiter() : AttemptLimiter(Options{}) {}
  explicit AttemptLimiter(Options options);

  // One attempt for every key, or nothing (and nothing recorded) when any key already has
  // max_failures failures or unreleased claims within the window.
  std::optional<Claim> claim(std::vector<std::string> keys);
  // The check passed: the claim no longer counts.
  void release(const Claim& claim);

  static std::string account_key(std::int64_t account_id);
  // The client's address (client_address), IPv6 by its /64 network, since one host usually
  // holds a whole one.
  static std::string address_key(const Request& request);

 private:
  struct Attempt {
    Clock::time_point at;
    std::uint64_t claim;
  };
  struct Entry {
    std::vector<Attempt> attempts;
    std::list<std::string>::iterator recent;
  };

  void prune(Entry& entry, Clock::time_point now) const;
  Entry& touch(const std::string& key);

  Options m_options;
  std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
  std::list<std::string> m_recent;  // most recently used first
  std::uint64_t m_next_claim = 1;
};

// The address a request came from: the connection's peer, or, when that peer is a loopback
// address (a reverse proxy on the same host), the last address the proxy appended to
// X-Forwarded-For. Nothing for requests made in process.
std::optional<boost::asio::ip::address> client_address(const Request& request);

}  // namespace gatekit::web
