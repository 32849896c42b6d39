#pragma once
// The root certificates built into the binary (PEM), generated from the build host's bundle.

#include <string_view>

namespace youtrack_client::client::detail {

std::string_view ca_bundle();

}  // namespace youtrack_client::client::detail
