/*
 * Builds the wording of JSON read errors, and writes floats and strings as JSON text. The
 * unexpected_* functions describe the value that was found, and invalid_type and invalid_value put
 * that description in front of what was expected. unexpected_of picks the description for an
 * already parsed value. append_float and append_quoted add to the end of the caller's string;
 * append_float also supplies the number in unexpected_float.
 */
#include <youtrack_client/json/detail/messages.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include <common/text.hpp>

namespace youtrack_client::json::detail {

std::string unexpected_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string unexpected_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string unexpected_float(double value) {
  std::string out = "floating point `";
  append_float(out, value);
  out += '`';
  return out;
}

// Debug-style quoting: quotes, backslashes and control characters escaped.
std::string unexpected_string(std::string_view value) {
  std::string out = "string \"";
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += '"';
  return out;
}

std::string unexpected_of(const nlohmann::ordered_json& value) {
  using nlohmann::ordered_json;
  switch (value.type()) {
    case ordered_json::value_t::null:
      return "null";
    case ordered_json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case ordered_json::value_t::number_unsigned:
      return unexpected_unsigned(value.get<std::uint64_t>());
    case ordered_json::value_t::number_integer: {
      const auto v = value.get<std::int64_t>();
      return v >= 0 ? unexpected_unsigned(static_cast<std::uint64_t>(v)) : unexpected_signed(v);
    }
    case ordered_json::value_t::number_float:
      return unexpected_float(value.get<double>());
    case ordered_json::value_t::string:
      return unexpected_string(value.get_ref<const std::string&>());
    case ordered_json::value_t::array:
      return "sequence";
    case ordered_json::value_t::object:
      return "map";
    default:
      return "byte array";
  }
}

namespace {

std::string unexpected_message(std::string_view kind, std::string_view unexpected,
                               std::string_view expected) {
  std::string out(kind);
  out += unexpected;
  out += ", expected ";
  out += expected;
  return out;
}

}  // namespace

std::string invalid_type(std::string_view unexpected, std::string_view expected) {
  return unexpected_message("invalid type: ", unexpected, expected);
}

std::string invalid_value(std::string_view unexpected, std::string_view expected) {
  return unexpected_message("invalid value: ", unexpected, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(length) + ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view name) {
  std::string out = "missing field `";
  out += name;
  out += '`';
  return out;
}

std::string duplicate_field(std::string_view name) {
  std::string out = "duplicate field `";
  out += name;
  out += '`';
  return out;
}

std::string struct_with_elements(std::string_view name, std::size_t count) {
  std::string out = "struct ";
  out += name;
  out += " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
  return out;
}

std::string elements_in_sequence(std::size_t count) {
  if (count == 1) {
    return "1 element in sequence";
  }
  return std::to_string(count) + " elements in sequence";
}

// Takes the shortest digits that read back to the same double and places the point itself: plain
// notation for decimal exponents from -5 to 15, `e` notation beyond. In plain notation a whole
// number ends in `.0`, so it still reads back as a float.
void append_float(std::string& out, double value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The comparison holds for -0.0 as well, so the sign has to come from signbit.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[40];
  // With no precision given, to_chars yields the shortest round-trip form, 24 characters at most,
  // as in `-1.7976931348623157e+308`.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_pos)) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  int exponent = 0;
  // from_chars does not accept a leading `+`, so it is skipped along with the `e`; a `-` is kept.
  std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                  exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // where the decimal point falls within the digits
  // 150 is `1.5e+02`: digits `15` and kk 3, so one zero is added to give `150.0`.
  if (kk >= length && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // 12.5 has digits `125` and kk 2, so the point goes after `12`.
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.00015 has digits `15` and kk -3, so three zeros follow the point.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // 1e16 has kk 17 and 1e-6 has kk -5, so both end up here, as `1e16` and `1e-6`.
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
}

// Plain bytes are copied in runs: `run` marks the first byte not yet written and `p` the one being
// looked at. An escape or a replacement first writes the run before it, then restarts the run
// after itself.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;
  auto flush = [&] {
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
  };
  while (p != end) {
    const unsigned char c = *p;
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      // A positive result is the length of a valid UTF-8 sequence, which stays in the run; a
      // negative one gives the number of bad bytes to swap for one replacement.
      const int n = common::text::sequence_length(p, end);
      if (n > 0) {
        p += n;
        continue;
      }
      flush();
      out += common::text::k_replacement;
      p += -n;
      run = p;
      continue;
    }
    flush();
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(k_hex[c >> 4]);
        out.push_back(k_hex[c & 0xF]);
    }
    ++p;
    run = p;
  }
  flush();
  out.push_back('"');
}

}  // namespace youtrack_client::json::detail
