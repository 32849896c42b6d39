/*
 * Chooses the sprint to treat as current. A sprint flagged as current wins, then one whose dates
 * contain the given time, then the best by trailing number and finish date. The result points into
 * the caller's span, so it must not outlive those sprints; an empty span gives null.
 */
#include <youtrack_client/sprint_resolution.hpp>

#include <charconv>
#include <chrono>
#include <optional>

namespace youtrack_client::sprint_resolution {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// True when a ranks before b in the fallback order (equal ranks keep list order).
bool ranks_before(const models::Sprint& a, std::int64_t a_number, const models::Sprint& b,
                  std::int64_t b_number) {
  if (a_number != b_number) {
    return a_number > b_number;
  }
  // With equal numbers, a sprint that has a finish date goes before one without.
  if (a.finish.has_value() != b.finish.has_value()) {
    return a.finish.has_value();
  }
  if (a.finish.has_value()) {
    return *a.finish > *b.finish;
  }
  return false;
}

}  // namespace

// "Sprint 12" gives 12. A name without trailing digits, or with more than 64 bits can hold, gives
// -1 and so ranks below "Sprint 0".
std::int64_t trailing_number(std::string_view name) {
  std::size_t begin = name.size();
  while (begin > 0 && is_ascii_digit(name[begin - 1])) {
    --begin;
  }
  const std::string_view digits = name.substr(begin);
  if (digits.empty()) {
    return -1;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    return -1;
  }
  return value;
}

const models::Sprint* determine_current_sprint(std::span<const models::Sprint> sprints,
                                               std::int64_t now_millis) {
  if (sprints.empty()) {
    return nullptr;
  }
  for (const auto& sprint : sprints) {
    if (sprint.is_current) {
      return &sprint;
    }
  }
  for (const auto& sprint : sprints) {
    // Both ends are inclusive, and a date of zero or less counts as unset.
    if (sprint.start && sprint.finish && *sprint.start > 0 && *sprint.finish > 0 &&
        *sprint.start <= now_millis && now_millis <= *sprint.finish) {
      return &sprint;
    }
  }
  const models::Sprint* best = &sprints.front();
  std::int64_t best_number = trailing_number(best->name);
  for (const auto& sprint : sprints.subspan(1)) {
    const std::int64_t number = trailing_number(sprint.name);
    // Only a strictly better sprint replaces the best, so the earlier one wins a tie.
    if (ranks_before(sprint, number, *best, best_number)) {
      best = &sprint;
      best_number = number;
    }
  }
  return best;
}

const models::Sprint* determine_current_sprint_now(std::span<const models::Sprint> sprints) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return determine_current_sprint(sprints, millis < 0 ? 0 : millis);
}

}  // namespace youtrack_client::sprint_resolution
