/*
 * Trims ASCII whitespace from both ends without copying; the result points into the caller's text,
 * and all-space input gives an empty view.
 */
#include "text.hpp"

namespace gatekit::web::detail {

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view k_space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(k_space);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(k_space) - first + 1);
}

}  // namespace gatekit::web::detail
