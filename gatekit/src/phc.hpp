#pragma once
// The PHC string format: $id[$v=version][$param=value(,param=value)*][$salt[$hash]].

#include <optional>
#include <string>
#include <string_view>

namespace gatekit::password::detail {

struct PhcString {
  std::string_view id;
  std::optional<std::string_view> version;
  std::string_view params;  // the raw "name=value,..." field, empty when absent
  std::optional<std::string_view> salt;
  std::optional<std::string_view> hash;
};

// Throws common::Error naming the first defect.
PhcString parse_phc(std::string_view text);

}  // namespace gatekit::password::detail
