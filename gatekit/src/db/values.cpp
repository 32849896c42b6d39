#include <gatekit/db/values.hpp>

#include <chrono>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace gatekit::db {

std::int64_t now_unix() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since).count();
}

std::string normalize_email(std::string_view email) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(email.data(), static_cast<std::int32_t>(email.size())));
  std::int32_t start = 0;
  std::int32_t end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) {
    start = u.moveIndex32(start, 1);
  }
  while (end > start) {
    std::int32_t before = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(before))) {
      break;
    }
    end = before;
  }
  icu::UnicodeString trimmed(u, start, end - start);
  trimmed.toLower(icu::Locale::getRoot());
  std::string out;
  trimmed.toUTF8String(out);
  return out;
}

}  // namespace gatekit::db
