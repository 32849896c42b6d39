#pragma once
// Small text routines of the web layer.

#include <string>
#include <string_view>

namespace gatekit::web::detail {

std::string ascii_lower(std::string_view text);
std::string_view trim_ascii(std::string_view text);

}  // namespace gatekit::web::detail
