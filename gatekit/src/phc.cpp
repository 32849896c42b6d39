/*
 * Splits a PHC string at its "$" signs and checks each field before storing it. Fields are
 * consumed from left to right by one index: the identifier is required, and the version and
 * parameters are recognised by their form and may be absent. Whatever follows is taken as salt and
 * then hash, and anything left over is an error. The result holds views into the input, so the
 * input must outlive it.
 */
#include "phc.hpp"

#include <vector>

#include <common/error.hpp>

namespace gatekit::password::detail {

namespace {

constexpr std::size_t k_max_symbol = 32;

bool is_symbol_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_value_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '+' || c == '.' || c == '-';
}

bool is_b64_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '+';
}

void check_symbol(std::string_view s, std::string_view what) {
  if (s.empty() || s.size() > k_max_symbol) {
    common::fail("{} must be 1 to {} characters", what, k_max_symbol);
  }
  for (char c : s) {
    if (!is_symbol_char(c)) {
      common::fail("{} may hold only a-z, 0-9 and \"-\"", what);
    }
  }
}

void check_value(std::string_view s, std::string_view what) {
  if (s.empty()) {
    common::fail("{} is empty", what);
  }
  for (char c : s) {
    if (!is_value_char(c)) {
      common::fail("{} holds a character outside the PHC alphabet", what);
    }
  }
}

// Walks "m=19456,t=2" as two pairs, cut at the comma and then at the first "=". A second "=" lands
// in the value and is refused there, and a trailing comma fails as an empty pair.
void check_params(std::string_view field) {
  std::size_t start = 0;
  while (true) {
    std::size_t comma = field.find(',', start);
    std::string_view pair = field.substr(start, comma - start);
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      common::fail("parameter without \"=\"");
    }
    check_symbol(pair.substr(0, eq), "parameter name");
    check_value(pair.substr(eq + 1), "parameter value");
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
}

void check_hash(std::string_view s) {
  if (s.empty()) {
    common::fail("hash is empty");
  }
  for (char c : s) {
    if (!is_b64_char(c)) {
      common::fail("hash is not unpadded base64");
    }
  }
  // Four base64 characters carry three bytes, and a remainder of one carries only six bits, less
  // than a byte. A length of 43 leaves 3 and passes; 45 leaves 1 and fails.
  if (s.size() % 4 == 1) {
    common::fail("hash is not unpadded base64");
  }
}

}  // namespace

PhcString parse_phc(std::string_view text) {
  if (text.empty() || text.front() != '$') {
    common::fail("a PHC string begins with \"$\"");
  }
  std::vector<std::string_view> fields;
  std::size_t start = 1;
  while (true) {
    std::size_t dollar = text.find('$', start);
    // There is at least one field, possibly empty, so fields[0] below is valid. A trailing "$"
    // adds an empty field, which then fails its own check.
    fields.push_back(text.substr(start, dollar - start));
    if (dollar == std::string_view::npos) {
      break;
    }
    start = dollar + 1;
  }
  PhcString phc;
  std::size_t i = 0;
  phc.id = fields[i++];
  check_symbol(phc.id, "algorithm identifier");
  if (i < fields.size() && fields[i].starts_with("v=")) {
    std::string_view v = fields[i++].substr(2);
    if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) {
      common::fail("version is not a decimal number");
    }
    phc.version = v;
  }
  // An "=" marks parameters, since neither a salt nor a hash may contain one.
  if (i < fields.size() && fields[i].find('=') != std::string_view::npos) {
    phc.params = fields[i++];
    check_params(phc.params);
  }
  if (i < fields.size()) {
    phc.salt = fields[i++];
    check_value(*phc.salt, "salt");
  }
  if (i < fields.size()) {
    phc.hash = fields[i++];
    check_hash(*phc.hash);
  }
  if (i < fields.size()) {
    common::fail("too many fields");
  }
  return phc;
}

}  // namespace gatekit::password::detail
