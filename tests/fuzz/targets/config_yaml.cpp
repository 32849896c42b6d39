// The instance files and the default pointer are YAML the user may edit by hand. Whatever they
// hold, reading either refuses it with common::Error or gives a record that writes back to a
// text reading as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <common/error.hpp>
#include <youtrack_config/config.hpp>
#include <youtrack_config/instances.hpp>

namespace {

template <typename T>
void round_trip(std::string_view text) {
  T first;
  try {
    first = T::from_yaml(text);
  } catch (const common::Error&) {
    return;
  }
  if (T::from_yaml(first.to_yaml()) != first) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip<youtrack_config::Config>(text);
  round_trip<youtrack_config::instances::DefaultPointer>(text);
  return 0;
}
