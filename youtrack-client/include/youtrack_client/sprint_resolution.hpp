#pragma once
// The choice of a board's current sprint from its sprint list.

#include <cstdint>
#include <span>
#include <string_view>

#include <youtrack_client/models/issue.hpp>

namespace youtrack_client::sprint_resolution {

// The number written by the ASCII digits that end the name; -1 when the name does not end in
// a digit or the number does not fit a signed 64-bit integer. Leading zeros are allowed.
std::int64_t trailing_number(std::string_view name);

// The first sprint flagged current; else the first whose start and finish are both set and
// positive with start <= now <= finish; else the one with the highest trailing number, then
// the latest finish (a set finish before none), then the earliest in the list.
// Returns a pointer into `sprints`, or nullptr for an empty list.
const models::Sprint* determine_current_sprint(std::span<const models::Sprint> sprints,
                                               std::int64_t now_millis);

// As above with now read from the system clock (a clock before 1970 counts as 0).
const models::Sprint* determine_current_sprint_now(std::span<const models::Sprint> sprints);

}  // namespace youtrack_client::sprint_resolution
