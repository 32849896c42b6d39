/*
 * Gives the current time in whole Unix seconds and a trimmed, lower-case form of an email address.
 */
#include <gatekit/db/values.hpp>

#include <chrono>

#include <common/text.hpp>

namespace gatekit::db {

std::int64_t now_unix() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since).count();
}

std::string normalize_email(std::string_view email) {
  return common::text::to_lower(common::text::trim(email));
}

}  // namespace gatekit::db
