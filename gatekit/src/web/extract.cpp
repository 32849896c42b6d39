/*
 * Turns the raw text of a request into values that handlers can use. Form data is split into pairs
 * and then decoded, integers are read strictly, and JSON is parsed with a watch for repeated
 * top-level keys. The content-type tests let a caller choose the right parser first. Malformed
 * input is reported as an error instead of being replaced by a default.
 */
#include <gatekit/web/extract.hpp>

#include <cctype>
#include <charconv>
#include <set>

#include <boost/beast/http/field.hpp>

#include <common/text.hpp>

#include "text.hpp"

namespace gatekit::web {

namespace {

// Gives -1 for anything that is not a hex digit, which decode_component uses as its test.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Decodes one name or value: "a%20b+c%zz" becomes "a b c%zz".
std::string decode_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // The bounds test comes first, so a cut-off escape such as "%4" at the end is copied as it
      // stands.
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      // A "%" without two hex digits stands for itself, as browsers send it.
      out.push_back(c);
    }
  }
  // Checked on the decoded bytes because one character may be spread over several escapes, as in
  // "%C3%A9".
  if (!common::text::is_valid_utf8(out)) {
    common::fail("invalid UTF-8 in the encoded data");
  }
  return out;
}

// The media type of the Content-Type header, lower-cased, without parameters.
std::optional<std::string> media_type(const Request& request) {
  const auto value = request.header("Content-Type");
  if (!value) {
    return std::nullopt;
  }
  // Without a semicolon find gives npos and the whole value is kept. "Application/JSON;
  // charset=utf-8" becomes "application/json".
  std::string_view type = value->substr(0, value->find(';'));
  return common::text::ascii_lower(detail::trim_ascii(type));
}

}  // namespace

// Splits before decoding, so an escaped "&" or "=" stays part of its value. Order and repeated
// names are kept, which lets callers detect duplicates. "a=1&&b&c=x=y" gives a with "1", b with an
// empty value and c with "x=y".
std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The loop ends because start moves past the last separator: for "a=1" the end is 3 and start
  // becomes 4. Empty text takes one pass and adds nothing.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      std::string name = decode_component(piece.substr(0, eq));
      std::string value =
          eq == std::string_view::npos ? std::string() : decode_component(piece.substr(eq + 1));
      pairs.emplace_back(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return pairs;
}

namespace detail {

std::int64_t parse_integer(std::string_view field, std::string_view text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars does not accept a leading plus, so it is skipped by hand.
  if (!text.empty() && text.front() == '+') {
    ++begin;
  }
  const auto [stop, ec] = std::from_chars(begin, end, value);
  // The whole text must be used: "+42" gives 42, while "42x", a lone "+" and a number beyond 64
  // bits fail.
  if (text.empty() || ec != std::errc() || stop != end) {
    common::fail("field `{}`: expected an integer", field);
  }
  return value;
}

ParsedJson parse_json(std::string_view text) {
  ParsedJson parsed;
  std::set<std::string> keys;
  // The parser itself keeps the last value of a repeated key without complaint, so the callback
  // notes the first repeat. Depth 1 means the keys of the outermost object; the same name in a
  // nested object does not count.
  parsed.value = nlohmann::json::parse(
      text.begin(), text.end(),
      [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && !parsed.repeated_key) {
          std::string key = value.get<std::string>();
          if (!keys.insert(key).second) {
            parsed.repeated_key = std::move(key);
          }
        }
        // Returning true keeps the element in the result, so the callback observes without
        // filtering.
        return true;
      });
  return parsed;
}

bool is_form_content(const Request& request) {
  // A missing header gives an empty optional, which compares unequal to the text.
  return media_type(request) == "application/x-www-form-urlencoded";
}

bool is_json_content(const Request& request) {
  const auto type = media_type(request);
  if (!type) {
    return false;
  }
  // The suffix test admits types such as "application/problem+json".
  return *type == "application/json" ||
         (type->starts_with("application/") && type->ends_with("+json"));
}

}  // namespace detail

}  // namespace gatekit::web
