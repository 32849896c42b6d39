#pragma once
// The YAML subset the store reads and writes: one flat mapping of text values.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace youtrack_config::detail {

// Values of the known keys of a mapping, in the order of `keys`; absent keys stay nullopt and
// a null value reads as empty text. Unknown keys are skipped whatever their value.
// Throws common::Error on malformed YAML, a document that is not a mapping, more than one
// document, a repeated known key ("duplicate field `<key>`") or a known key with a nested value.
// An empty document (nothing, comments, or an empty `---`) gives all nullopt.
std::vector<std::optional<std::string>> read_flat_mapping(
    std::string_view text, const std::vector<std::string_view>& keys);

// One `key: "value"` line with the value double-quoted and escaped.
void append_entry(std::string& out, std::string_view key, std::string_view value);

}  // namespace youtrack_config::detail
