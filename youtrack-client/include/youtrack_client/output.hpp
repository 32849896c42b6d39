#pragma once
// Display forms of YouTrack values: epoch-millisecond timestamps (always UTC), dates typed by
// a user, people and custom-field values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <initializer_list>

#include <nlohmann/json.hpp>

#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::output {

// "YYYY-MM-DD HH:MM" in UTC, seconds truncated; "unknown-date" for 0 or less and from the
// year 10000 on.
std::string format_millis(std::int64_t millis);

// "YYYY-MM-DD" in UTC (the second rounded down, so -1 ms is 1969-12-31); none outside the
// years -9999..9999. Years before 1 are written with a leading '-' and four digits.
std::optional<std::string> format_ymd_utc(std::int64_t millis);

// Midnight UTC of a strictly written "YYYY-MM-DD" day that exists in the proleptic Gregorian
// calendar, in epoch milliseconds. Nothing may stand before or after the date.
// Throws common::Error "expected YYYY-MM-DD, got `<text>`".
std::int64_t parse_ymd_to_ms_utc(std::string_view text);

// The full name, else the login, else "unknown".
std::string author_name(const models::Author& author);

// One JSON value as a person reads it: null gives "", a string itself, an object its non-empty
// "presentation" or else its string "name"; anything else its compact JSON text.
std::string presentation(const nlohmann::ordered_json& value);

// The non-empty "fullName" strings of a user object or of the user objects of an array.
std::vector<std::string> extract_assignee_names(const nlohmann::ordered_json& value);

// The field's assignee names joined by ", " when it holds any, else presentation(value).
std::string custom_field_value_presentation(const models::CustomField& field);

// The value text of the first preferred name (in preference order, exact comparison) that
// names one of the fields; the first field of that name counts. Empty when none matches.
std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::span<const std::string_view> preferred_names);
std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::initializer_list<std::string_view> preferred_names);
std::string custom_field_presentation(std::span<const models::CustomField> fields,
                                      std::span<const std::string> preferred_names);

}  // namespace youtrack_client::output
