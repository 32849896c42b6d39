#pragma once
// Reading JSON text into a caller's type. Records describe themselves (see models/); this
// header is the single entry point the REST client uses to decode an answer body.
// PLACEHOLDER: the full record reader replaces the body of this header.

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace youtrack_client::json {

// A failed read; what() is the reader's message (e.g. "missing field `id` at line 1 column 9").
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one JSON document (only whitespace may follow) into T. Throws ReadError.
template <typename T>
T from_text(std::string_view text);

template <>
inline nlohmann::ordered_json from_text<nlohmann::ordered_json>(std::string_view text) {
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception&) {
    throw ReadError("invalid JSON");
  }
}

}  // namespace youtrack_client::json
