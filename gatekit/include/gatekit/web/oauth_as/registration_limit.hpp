#pragma once
// How many clients one address may register per hour. Open registration writes a row per
// request, so without a bound one address could fill the database.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gatekit::web::oauth_as {

class RegistrationLimiter {
 public:
  static constexpr std::uint32_t k_default_per_hour = 20;
  static constexpr std::int64_t k_window_seconds = 3600;

  explicit RegistrationLimiter(std::uint32_t per_hour = k_default_per_hour)
      : m_per_hour(per_hour) {}

  // Counts one registration of `address` at `now` (Unix seconds) when the address has room in
  // its current hour and gives 0; otherwise counts nothing and gives the seconds until it has
  // room again. Safe from any thread.
  std::int64_t try_acquire(std::string_view address, std::int64_t now);

 private:
  struct Window {
    std::int64_t started = 0;
    std::uint32_t count = 0;
  };

  std::uint32_t m_per_hour;
  std::mutex m_mutex;
  std::unordered_map<std::string, Window> m_windows;
};

}  // namespace gatekit::web::oauth_as
