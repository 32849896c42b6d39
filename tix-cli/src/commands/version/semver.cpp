/*
 * Parses, prints and orders semantic versions. Parsing cuts the build part off first, then the
 * pre-release part, and requires exactly three numbers in what remains; any violation gives an
 * empty optional, never a partly filled version. Ordering goes through major, minor, patch,
 * pre-release and finally build, and the two identifier lists share one comparison routine.
 */
#include <tix/commands/version/semver.hpp>

#include <algorithm>
#include <charconv>
#include <vector>

namespace tix::commands::version {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), is_digit);
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
  // "0" is valid but "01" and "" are not. A number too large for 64 bits, such as
  // 18446744073709551616, is rejected by from_chars below instead of wrapping.
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    return std::nullopt;
  }
  return value;
}

// Empty parts are kept, so "a..b" gives three parts and "" gives one empty part. The validators
// rely on this to notice stray dots.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

// The flag is set for pre-release text only: "rc.01" is refused there, while "01" is allowed as
// build text. An empty string fails, so a version ending in a bare "-" or "+" does not parse.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (auto id : split_dots(s)) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_ident_char)) {
      return false;
    }
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') {
      return false;
    }
  }
  return true;
}

// Numeric identifiers compare by value (ties broken by length, so "01" follows "1"), they rank
// below alphanumeric ones, which compare as ASCII text; a shorter list that is a prefix ranks
// lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  auto left = split_dots(a);
  auto right = split_dots(b);
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    auto x = left[i];
    auto y = right[i];
    bool xn = all_digits(x);
    bool yn = all_digits(y);
    if (xn && yn) {
      // Strips leading zeros, with min turning npos into the full length when the text is all
      // zeros. The longer remainder is then the larger number, and equal lengths compare as text,
      // so identifiers of any length are compared without integer overflow: "10" beats "9" by
      // length.
      auto xv = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      auto yv = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (auto c = xv.size() <=> yv.size(); c != 0) {
        return c;
      }
      if (auto c = xv.compare(yv) <=> 0; c != 0) {
        return c;
      }
      if (auto c = x.size() <=> y.size(); c != 0) {
        return c;
      }
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y) <=> 0; c != 0) {
      return c;
    }
  }
  return left.size() <=> right.size();
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The build part goes first because it may itself contain hyphens: in "1.2.3+a-b" the hyphen
  // must not start a pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(v.build, false)) {
      return std::nullopt;
    }
  }
  // Only the first hyphen separates, so "1.0.0-a-b" has the pre-release "a-b".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(v.pre, true)) {
      return std::nullopt;
    }
  }
  auto numbers = split_dots(core);
  if (numbers.size() != 3) {
    return std::nullopt;
  }
  auto major = parse_number(numbers[0]);
  auto minor = parse_number(numbers[1]);
  auto patch = parse_number(numbers[2]);
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) {
    out += "-" + pre;
  }
  if (!build.empty()) {
    out += "+" + build;
  }
  return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) {
    return c;
  }
  if (auto c = a.minor <=> b.minor; c != 0) {
    return c;
  }
  if (auto c = a.patch <=> b.patch; c != 0) {
    return c;
  }
  // A version with a pre-release ranks below the plain one: 1.0.0-rc.1 comes before 1.0.0.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (!a.pre.empty()) {
    if (auto c = compare_identifiers(a.pre, b.pre); c != 0) {
      return c;
    }
  }
  // Build text takes part in the order, although the Semantic Versioning standard ignores it for
  // precedence. So 1.0.0+1 ranks above 1.0.0, and an update check sees it as newer.
  if (a.build.empty() != b.build.empty()) {
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.build.empty() ? std::strong_ordering::equal : compare_identifiers(a.build, b.build);
}

}  // namespace tix::commands::version
