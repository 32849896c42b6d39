#pragma once
// The reader's message texts and the rendering of an offending value in them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace youtrack_client::json::detail {

// "integer `5`", "floating point `1.5`", "string \"abc\"", "boolean `true`", "null",
// "sequence", "map".
std::string unexpected_unsigned(std::uint64_t value);
std::string unexpected_signed(std::int64_t value);
std::string unexpected_float(double value);
std::string unexpected_string(std::string_view value);
std::string unexpected_of(const nlohmann::ordered_json& value);

std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
// "struct Issue with 7 elements"
std::string struct_with_elements(std::string_view name, std::size_t count);
// "1 element in sequence", "4 elements in sequence"
std::string elements_in_sequence(std::size_t count);

// Shortest text that reads back as `value`, in the style of the ryu formatter
// ("1.5", "2.0", "1e20", "0.0001", "-0.0").
void append_float(std::string& out, double value);

// Appends `text` as a JSON string: quotes, escapes for '"', '\\' and controls, UTF-8 kept,
// invalid UTF-8 replaced by U+FFFD.
void append_quoted(std::string& out, std::string_view text);

}  // namespace youtrack_client::json::detail
