/*
 * Limits registrations per address with a counting window that opens at the first one. A mutex
 * guards the whole call.
 */
#include <gatekit/web/oauth_as/registration_limit.hpp>

#include <iterator>

namespace gatekit::web::oauth_as {

namespace {

// Past this many addresses, the windows that have ended are dropped.
constexpr std::size_t k_prune_above = 4096;

}  // namespace

std::int64_t RegistrationLimiter::try_acquire(std::string_view address, std::int64_t now) {
  std::lock_guard lock(m_mutex);
  if (m_windows.size() > k_prune_above) {
    for (auto it = m_windows.begin(); it != m_windows.end();) {
      it = now - it->second.started >= k_window_seconds ? m_windows.erase(it) : std::next(it);
    }
  }
  Window& window = m_windows[std::string(address)];
  // A count of 0 marks an entry just created by operator[], whose start time means nothing yet.
  if (window.count == 0 || now - window.started >= k_window_seconds) {
    window = Window{now, 0};
  }
  if (window.count >= m_per_hour) {
    // Positive, because an ended window was reset above. Refused calls aren't counted and don't
    // prolong the wait.
    return window.started + k_window_seconds - now;
  }
  ++window.count;
  return 0;
}

}  // namespace gatekit::web::oauth_as
