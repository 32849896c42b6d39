/*
 * Thin adapters over the library's text routines, adding just trim_start and a case-blind
 * comparison.
 */
#include "api/text.hpp"

#include <youtrack_client/text.hpp>

namespace youtrack_client::api::text {

std::string_view trim(std::string_view s) {
  return ::youtrack_client::text::trim_unicode(s);
}

// Relies on trim returning a view into s: the pointer distance is the number of leading bytes to
// drop, so '  ab ' gives 2 and 'ab '. Blank input yields an empty view at the end of s.
std::string_view trim_start(std::string_view s) {
  auto trimmed = trim(s);
  if (trimmed.empty()) {
    return s.substr(s.size());
  }
  return s.substr(static_cast<std::size_t>(trimmed.data() - s.data()));
}

std::string ascii_lower(std::string_view s) {
  return ::youtrack_client::text::ascii_lower(s);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

std::string unicode_lower(std::string_view s) {
  return ::youtrack_client::text::to_lower_unicode(s);
}

}  // namespace youtrack_client::api::text
