#pragma once
// The compact day-hour-minute text of a duration, with a working day of 6 hours.

#include <chrono>
#include <cstdint>
#include <limits>
#include <ratio>
#include <string>
#include <type_traits>

namespace youtrack_client::duration {

// Seconds in one day of the compact text: a working day of 6 hours.
inline constexpr std::int64_t k_seconds_per_day = 21'600;

// "0m" for a zero span; otherwise "{}d", "{}h" (0..5) and "{}m" (0..59) parts joined by single
// spaces, zero parts left out (minutes kept when nothing else shows). Leftover seconds are
// dropped, so 45 seconds give "0m". A negative span shows as "0m".
std::string humanize_seconds(std::int64_t whole_seconds, bool has_sub_second);

// As humanize_seconds over any integral std::chrono duration (minutes, seconds, ms...).
// Spans too large for signed 64-bit seconds are shown as the largest such span.
template <typename Rep, typename Period>
std::string humanize_duration(std::chrono::duration<Rep, Period> span) {
  static_assert(std::is_integral_v<Rep>, "humanize_duration takes an integral duration");
  using Seconds = std::chrono::duration<std::int64_t>;
  if constexpr (std::ratio_greater_v<Period, std::ratio<1>>) {
    // Coarser than a second: scale with a saturating multiplication.
    using Factor = std::ratio_divide<Period, std::ratio<1>>;
    static_assert(Factor::den == 1, "periods coarser than a second must be whole seconds");
    const auto count = static_cast<std::int64_t>(span.count());
    constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();
    std::int64_t seconds = 0;
    if (count > k_max / Factor::num) {
      seconds = k_max;
    } else if (count < -(k_max / Factor::num)) {
      seconds = -k_max;
    } else {
      seconds = count * Factor::num;
    }
    return humanize_seconds(seconds, false);
  } else {
    const auto whole = std::chrono::duration_cast<Seconds>(span);
    const bool has_sub_second = (span - whole) != decltype(span - whole)::zero();
    return humanize_seconds(whole.count(), has_sub_second);
  }
}

}  // namespace youtrack_client::duration
