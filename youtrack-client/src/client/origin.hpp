#pragma once
// URL origins as browsers serialize them (scheme "://" host [":" port], default ports left out).

#include <optional>
#include <string>
#include <string_view>

namespace youtrack_client::client::detail {

struct ParsedBase {
  std::string origin;     // "null" for a scheme without a host-based origin
  std::string base_path;  // the path, less every trailing "/"
};

// nullopt when `url` is not an absolute URL.
std::optional<ParsedBase> parse_base(std::string_view url);

// True when both URLs parse and share a host-based origin.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace youtrack_client::client::detail
