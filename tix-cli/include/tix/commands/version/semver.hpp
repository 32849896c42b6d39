#pragma once
// Semantic versions (major.minor.patch[-pre.release][+build.meta]) with the usual precedence:
// numbers first, then a version with a pre-release below the same version without one, then
// the pre-release identifiers in turn; build metadata decides last, so the order is total.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tix::commands::version {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers, "" when none
  std::string build;  // dot-separated identifiers, "" when none

  // Strict parse: no leading "v", no leading zeros in numbers, no empty identifiers.
  static std::optional<SemVer> parse(std::string_view text);

  std::string to_string() const;

  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace tix::commands::version
