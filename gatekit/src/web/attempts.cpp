/*
 * Limits attempts per key within a sliding time window. A claim records the attempt under its keys
 * before the outcome is known; release takes it back, and a claim that is not released counts
 * until it ages out. The map holds the attempts and the list holds the keys, latest touched first,
 * with each entry storing its place in the list. Both change together under the mutex.
 */
#include <gatekit/web/attempts.hpp>

#include <algorithm>

#include <boost/beast/core/string.hpp>

#include "text.hpp"

namespace gatekit::web {

AttemptLimiter::AttemptLimiter(Options options) : m_options(std::move(options)) {}

// An attempt exactly one window old is dropped: with a 60-second window, one made 59 seconds ago
// still counts and one made 60 seconds ago does not.
void AttemptLimiter::prune(Entry& entry, Clock::time_point now) const {
  std::erase_if(entry.attempts, [&](const Attempt& a) { return now - a.at >= m_options.window; });
}

// Finds or creates the entry and moves its key to the front of the list. The caller must hold the
// mutex. Splicing keeps the stored list iterator valid.
AttemptLimiter::Entry& AttemptLimiter::touch(const std::string& key) {
  auto found = m_entries.find(key);
  if (found != m_entries.end()) {
    m_recent.splice(m_recent.begin(), m_recent, found->second.recent);
    return found->second;
  }
  // Makes room by dropping the keys untouched for longest, along with their recorded attempts. The
  // map entry goes first because the key is read from the list.
  while (!m_recent.empty() && m_entries.size() >= m_options.max_keys) {
    m_entries.erase(m_recent.back());
    m_recent.pop_back();
  }
  m_recent.push_front(key);
  auto [inserted, ok] = m_entries.emplace(key, Entry{{}, m_recent.begin()});
  return inserted->second;
}

std::optional<AttemptLimiter::Claim> AttemptLimiter::claim(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  // Without this a key given twice would count one attempt double. The sort is needed because
  // unique drops just adjacent repeats.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::lock_guard lock(m_mutex);
  const auto now = m_options.now();
  // Checks every key before recording under any, so a refused claim leaves no new attempt behind.
  // One lock covers both passes, so two callers cannot both take the last place.
  for (const auto& key : keys) {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
      continue;
    }
    prune(found->second, now);
    // With max_failures at 5, five attempts still in the window refuse the sixth.
    if (found->second.attempts.size() >= m_options.max_failures) {
      return std::nullopt;
    }
  }
  const std::uint64_t id = m_next_claim++;
  for (const auto& key : keys) {
    touch(key).attempts.push_back({now, id});
  }
  return Claim(id, std::move(keys));
}

void AttemptLimiter::release(const Claim& claim) {
  std::lock_guard lock(m_mutex);
  for (const auto& key : claim.keys()) {
    auto found = m_entries.find(key);
    // The entry may have been evicted since the claim was made.
    if (found == m_entries.end()) {
      continue;
    }
    std::erase_if(found->second.attempts, [&](const Attempt& a) { return a.claim == claim.id(); });
    // The list node is erased first, since its iterator lives in the map entry.
    if (found->second.attempts.empty()) {
      m_recent.erase(found->second.recent);
      m_entries.erase(found);
    }
  }
}

std::string AttemptLimiter::account_key(std::int64_t account_id) {
  return "account:" + std::to_string(account_id);
}

std::string AttemptLimiter::address_key(const Request& request) {
  const auto address = client_address(request);
  if (!address) {
    return "address:local";
  }
  // Keeps the first 8 of 16 bytes, so all addresses of one /64 network share a key. Otherwise one
  // client could change its address within the network and start a fresh count. A v4-mapped
  // address is counted as its IPv4 form below.
  if (address->is_v6() && !address->to_v6().is_v4_mapped()) {
    auto bytes = address->to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return "address:" + boost::asio::ip::address_v6(bytes).to_string() + "/64";
  }
  const auto v4 = address->is_v6() ? boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped,
                                                                      address->to_v6())
                                   : address->to_v4();
  return "address:" + v4.to_string();
}

std::optional<boost::asio::ip::address> client_address(const Request& request) {
  if (!request.peer) {
    return std::nullopt;
  }
  const auto peer = *request.peer;
  // The forwarding header is believed just from a loopback peer, such as a proxy on the same host;
  // a remote client could write anything in it.
  if (!peer.is_loopback()) {
    return peer;
  }
  // Several headers count as one list, in order.
  std::string forwarded;
  for (const auto& field : request.message) {
    if (boost::beast::iequals(field.name_string(), "X-Forwarded-For")) {
      if (!forwarded.empty()) {
        forwarded += ",";
      }
      forwarded += std::string(field.value());
    }
  }
  if (forwarded.empty()) {
    return peer;
  }
  // The last item is the one the nearest proxy appended, while earlier ones may come from the
  // client. If it does not parse as an address, the peer is used.
  const auto comma = forwarded.rfind(',');
  const std::string_view last = detail::trim_ascii(
      std::string_view(forwarded).substr(comma == std::string::npos ? 0 : comma + 1));
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(std::string(last), ec);
  return ec ? peer : address;
}

}  // namespace gatekit::web
