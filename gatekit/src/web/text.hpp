#pragma once
// Small text routines of the web layer; the Unicode ones are common::text.

#include <string>
#include <string_view>

namespace gatekit::web::detail {

std::string_view trim_ascii(std::string_view text);

}  // namespace gatekit::web::detail
