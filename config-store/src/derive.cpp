// Deriving an instance name from a base URL. The host is taken the way a browser (WHATWG URL
// rules) would see it: special schemes get IDNA mapping and lower-casing, IPv4 hosts in any of
// their numeric spellings are recognised, and other schemes keep an opaque host.

#include <youtrack_config/instances.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <unicode/uidna.h>
#include <boost/url/ipv6_address.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <common/error.hpp>
#include <common/text.hpp>
#include <common/url.hpp>

namespace youtrack_config::instances {

namespace {

// What parse_host() found. With None the text is empty; with Ip it is the normalised address, in
// brackets for IPv6.
struct Host {
  enum class Kind { None, Domain, Ip } kind = Kind::None;
  std::string text;
};

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// pass for a control character.
bool is_c0_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

using common::text::ascii_lower;

std::string clean_input(std::string_view input) {
  while (!input.empty() && is_c0_or_space(input.front())) {
    input.remove_prefix(1);
  }
  while (!input.empty() && is_c0_or_space(input.back())) {
    input.remove_suffix(1);
  }
  std::string out;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// One IPv4 part: decimal, 0x hexadecimal or 0 octal. None when it is not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) {
    return std::nullopt;
  }
  int radix = 10;
  // "0x7f" gives 7*16+15 = 127 and "0177" gives 64+56+7 = 127. A lone "0" is too short for either
  // prefix and stays decimal, while a bare "0x" leaves no digits and counts as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && is_ascii_alpha(c)) {
      char l = ascii_lower(c);
      digit = (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
    }
    if (digit < 0 || digit >= radix) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Without the cap a long run of digits could wrap around 64 bits and come out as a small,
    // valid-looking number. Once capped, each further digit lands above the limit again.
    if (value > 0xFFFFFFFFull) {
      value = 0x100000000ull;  // saturate: out of range either way
    }
  }
  return value;
}

// Keeps empty parts and returns at least one element, so callers may use back() freely: "" gives
// one empty part and "a." gives "a" and "". The views point into `host`, which must outlive them.
std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

// Decides whether a host is to be read as IPv4, by its last part alone and ignoring one trailing
// dot. "a.1" therefore counts as a number here, and parse_ipv4() then rejects it because "a" is
// not one.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  auto last = parts.back();
  // All-digit parts count even when they do not parse: "08" is bad octal, yet the host must fail
  // as an address and not pass as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

// Accepts one to four parts, where the last one fills all the bytes the others leave. Returns the
// usual dotted form of four decimal numbers.
std::string parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.size() > 1 && parts.back().empty()) {
    parts.pop_back();
  }
  if (parts.size() > 4) {
    throw common::Error("invalid IPv4 address");
  }
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) {
      throw common::Error("invalid IPv4 address");
    }
    numbers.push_back(*n);
  }
  // Every part but the last stands for exactly one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      throw common::Error("invalid IPv4 address");
    }
  }
  // The last part has 5 - n bytes to fill. For "127.1" n is 2, so the shift is 24 and the 1 must
  // be below 2^24; adding 127 << 24 gives 127.0.0.1. A single part makes the shift 32, which is
  // why the limit is computed in 64 bits.
  const unsigned shift = 8 * static_cast<unsigned>(5 - numbers.size());
  if (numbers.back() >= (std::uint64_t{1} << shift)) {
    throw common::Error("invalid IPv4 address");
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                     (address >> 8) & 0xFF, address & 0xFF);
}

// Maps a UTF-8 host to its lower-case ASCII form, with non-ASCII labels turned into "xn--" ones.
std::string domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna =
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                      &status);
  if (U_FAILURE(status)) {
    throw common::Error(fmt::format("IDNA unavailable: {}", u_errorName(status)));
  }
  // A generous guess at the output size. Should it be too small, ICU reports a buffer overflow
  // through `status`, which ends in the exception below and not in a truncated name.
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  auto length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                             static_cast<int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  // Hyphen placement and DNS lengths are not checked for URLs.
  constexpr std::uint32_t k_ignored = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                      UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                      UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  // ICU reports in two places: `status` for a failed call, `info.errors` for faults in the name
  // itself. Both have to be looked at before `length` is used.
  if (U_FAILURE(status) || (info.errors & ~k_ignored) != 0) {
    throw common::Error("invalid international domain name");
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Runs on the decoded and mapped name, because decoding can bring out characters the URL parser
// saw only in escaped form: "%2F" in a host becomes "/".
bool has_forbidden_domain_char(std::string_view domain) {
  for (char ch : domain) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '%' ||
        std::string_view("#/:<>?@[\\]^|").find(ch) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The host of an absolute URL; throws common::Error when the text is not one.
Host parse_host(std::string_view raw) {
  const std::string input = clean_input(raw);
  auto colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !is_ascii_alpha(input[0])) {
    throw common::Error("relative URL without a base");
  }
  std::string scheme;
  for (char c : std::string_view(input).substr(0, colon)) {
    if (!is_ascii_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      throw common::Error("relative URL without a base");
    }
    scheme.push_back(ascii_lower(c));
  }
  const bool is_file = scheme == "file";
  const bool special = is_file || scheme == "http" || scheme == "https" || scheme == "ws" ||
                       scheme == "wss" || scheme == "ftp";

  std::string_view rest = std::string_view(input).substr(colon + 1);
  // In special schemes a backslash counts as a slash, so it ends the authority as well.
  std::string_view stops = special ? "/\\?#" : "/?#";
  if (special && !is_file) {
    // Browsers take any run of slashes (or none) as the authority marker.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
      rest.remove_prefix(1);
    }
  } else if (rest.size() >= 2 && (rest[0] == '/' || (is_file && rest[0] == '\\')) &&
             (rest[1] == '/' || (is_file && rest[1] == '\\'))) {
    rest.remove_prefix(2);
  } else {
    // No authority marker means no host. "acme.example.com:8080" ends up here: the part before the
    // colon is a well-formed scheme, and "8080" does not start with two slashes.
    return {};
  }
  std::string_view authority = rest.substr(0, rest.find_first_of(stops));

  // The view points into this text, so it has to outlive `url`.
  // Non-ASCII bytes are percent-encoded as a browser does; host() decodes them again.
  std::string rebuilt = scheme + "://";
  for (char ch : authority) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      rebuilt += fmt::format("%{:02X}", c);
    } else {
      rebuilt.push_back(ch);
    }
  }
  // Only the scheme and authority are parsed, so odd characters in the path or query cannot make
  // the call fail.
  auto parsed = boost::urls::parse_uri(rebuilt);
  if (!parsed) {
    throw common::Error(parsed.error().message());
  }
  const boost::urls::url_view& url = *parsed;
  if (url.has_port() && special) {
    auto port = url.port();
    if (port.size() > 5 || (!port.empty() && std::stoul(std::string(port)) > 65535)) {
      throw common::Error("invalid port number");
    }
  }
  switch (url.host_type()) {
    case boost::urls::host_type::ipv6:
      return {Host::Kind::Ip, fmt::format("[{}]", url.host_ipv6_address().to_string())};
    case boost::urls::host_type::ipvfuture:
      throw common::Error("invalid IPv6 address");
    default:
      break;
  }
  if (!special) {
    std::string opaque(url.encoded_host());
    if (opaque.empty()) {
      return {};
    }
    return {Host::Kind::Domain, opaque};
  }
  std::string domain = domain_to_ascii(url.host());
  // A file URL may lack a host, and "localhost" means the same there; for the other special
  // schemes an empty host is an error.
  if (is_file && (domain.empty() || domain == "localhost")) {
    return {};
  }
  if (domain.empty()) {
    throw common::Error("empty host");
  }
  if (has_forbidden_domain_char(domain)) {
    throw common::Error("invalid domain character");
  }
  // Tested after the IDNA mapping, which turns full-width digits into plain ones that must also be
  // recognised as an address.
  if (ends_in_number(domain)) {
    return {Host::Kind::Ip, parse_ipv4(domain)};
  }
  return {Host::Kind::Domain, domain};
}

}  // namespace

std::string derive_instance_from_url(std::string_view url) {
  // The error text carries the redacted URL, not the raw one, since a URL can hold a user name and
  // password.
  const Host host = common::with_context_lazy(
      [&] { return fmt::format("parse URL {}", common::url::redact(url)); },
      [&] { return parse_host(url); });
  switch (host.kind) {
    case Host::Kind::None:
      common::fail("URL has no host: {}", common::url::redact(url));
    case Host::Kind::Ip:
      common::fail("cannot derive instance name from IP address {}; pass --instance <name>",
                   host.text);
    case Host::Kind::Domain:
      break;
  }
  const auto dot = host.text.find('.');
  const std::string label = host.text.substr(0, dot);
  // A host without a dot, such as "localhost", has no subdomain to take a name from, and
  // ".example.com" has an empty one.
  if (dot == std::string::npos || label.empty()) {
    common::fail("cannot derive instance name from single-label host {}; pass --instance <name>",
                 host.text);
  }
  // Hosts of special schemes are lower case already; opaque hosts of other schemes still have the
  // case they were typed in.
  std::string name;
  for (char c : label) {
    name.push_back(ascii_lower(c));
  }
  // A valid host label can still break the naming rules: "3d.example.com" fails because the name
  // would start with a digit. "bücher.example.com" passes, as its label arrives as
  // "xn--bcher-kva".
  common::with_context_lazy(
      [&] { return fmt::format("subdomain {} is not a valid instance name", label); },
      [&] { validate_instance_name(name); });
  return name;
}

}  // namespace youtrack_config::instances
