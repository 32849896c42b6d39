/*
 * Reads JSON text from m_cur up to m_end and throws a ReadError at the first syntax fault. A
 * caller peeks with peek_ws, then reads a string, key, number or whole value, or walks a list or
 * object with next_element or next_key until it returns false. The walkers leave the closing
 * bracket unread, so end_seq or end_map must follow. skip_value and read_any make the same walk,
 * one discarding the value and one building a tree. Errors get a line and column unless m_buffered
 * is set.
 */
#include <youtrack_client/json/detail/text_reader.hpp>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include <common/text.hpp>
#include <youtrack_client/json/detail/messages.hpp>

namespace youtrack_client::json::detail {
namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

int hex_value(unsigned char c) {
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

// Encodes as UTF-8: the lead byte takes the top bits and each further byte six, so U+00E9 becomes
// C3 A9. read_escape lets no lone surrogate get this far.
void append_code_point(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decimal text to double independent of the process locale.
double parse_double(const char* begin, const char* end, bool& out_of_range) {
  // Created on the first call and kept for the life of the process. Under a locale with a decimal
  // comma, plain strtod would stop at the `.`.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  std::string text(begin, end);
  errno = 0;
  const double value = strtod_l(text.c_str(), nullptr, c_locale);
  // ERANGE can also mean underflow. Asking for infinity as well lets 1e-400 through as zero, while
  // 1e400 is reported.
  out_of_range = errno == ERANGE && std::isinf(value);
  return value;
}

}  // namespace

// Lines count from 1, and the column is the number of bytes between the line start and `at`. The
// input is rescanned from its beginning, a cost paid only when an error is built.
void TextReader::position_of(const char* at, std::size_t& line, std::size_t& column) const {
  const auto index = static_cast<std::size_t>(at - m_begin);
  std::size_t start_of_line = 0;
  line = 1;
  for (std::size_t k = 0; k < index; ++k) {
    if (m_begin[k] == '\n') {
      ++line;
      start_of_line = k + 1;
    }
  }
  column = index - start_of_line;
}

void TextReader::fail_at_peek(std::string message) const {
  if (m_buffered) {
    throw ReadError(std::move(message));
  }
  std::size_t line = 0;
  std::size_t column = 0;
  // The peeked byte is not consumed yet, so one is added to place the error on it: for `[x` with
  // m_cur at `x`, column 2. At the end there is no byte to add.
  position_of(m_cur == m_end ? m_end : m_cur + 1, line, column);
  throw ReadError(std::move(message), line, column);
}

// Places the error at the last byte consumed, which is why callers step over a bad byte before
// failing this way.
ReadError TextReader::error_here(std::string message) const {
  if (m_buffered) {
    return ReadError(std::move(message));
  }
  std::size_t line = 0;
  std::size_t column = 0;
  position_of(m_cur, line, column);
  return ReadError(std::move(message), line, column);
}

void TextReader::fail_here(std::string message) const {
  throw error_here(std::move(message));
}

// An error that already has a position keeps it, so calling this again further out does not move
// it.
ReadError TextReader::placed(const ReadError& e) const {
  if (e.has_position() || m_buffered) {
    return e;
  }
  return error_here(e.message());
}

// Reads the offending value only to describe it, so broken text inside it raises its own syntax
// error instead of the type error. The contents of lists and objects are not read. Whitespace must
// already be skipped, since m_cur is looked at directly.
void TextReader::fail_invalid_type(std::string_view expected) {
  const int c = m_cur != m_end ? static_cast<unsigned char>(*m_cur) : 0;
  std::string unexpected;
  switch (c) {
    case 'n':
      eat();
      expect_ident("ull");
      unexpected = "null";
      break;
    case 't':
      eat();
      expect_ident("rue");
      unexpected = "boolean `true`";
      break;
    case 'f':
      eat();
      expect_ident("alse");
      unexpected = "boolean `false`";
      break;
    case '"': {
      eat();
      std::string text;
      scan_string(&text);
      unexpected = unexpected_string(text);
      break;
    }
    case '[':
      unexpected = "sequence";
      break;
    case '{':
      unexpected = "map";
      break;
    default:
      if (c == '-' || is_digit(c)) {
        const Number n = read_number();
        switch (n.kind) {
          case Number::Kind::Unsigned:
            unexpected = unexpected_unsigned(n.u);
            break;
          case Number::Kind::Signed:
            unexpected = unexpected_signed(n.i);
            break;
          case Number::Kind::Float:
            unexpected = unexpected_float(n.f);
            break;
        }
        break;
      }
      fail_at_peek("expected value");
  }
  fail_here(invalid_type(unexpected, expected));
}

// The caller has consumed the first letter. With `nul` the input ends early; with `nulx` the `x`
// is consumed before the failure, so the error points at it.
void TextReader::expect_ident(const char* rest) {
  for (const char* p = rest; *p != '\0'; ++p) {
    if (m_cur == m_end) {
      fail_here("EOF while parsing a value");
    }
    if (*m_cur++ != *p) {
      fail_here("expected ident");
    }
  }
}

void TextReader::parse_colon() {
  const int c = peek_ws();
  if (c == ':') {
    eat();
    return;
  }
  if (c < 0) {
    fail_at_peek("EOF while parsing an object");
  }
  fail_at_peek("expected `:`");
}

unsigned TextReader::read_hex4() {
  if (m_end - m_cur < 4) {
    // Moving to the end places the error there and not at the start of the escape.
    m_cur = m_end;
    fail_here("EOF while parsing a string");
  }
  unsigned n = 0;
  for (int k = 0; k < 4; ++k) {
    const int v = hex_value(static_cast<unsigned char>(*m_cur++));
    if (v < 0) {
      fail_here("invalid escape");
    }
    n = n * 16 + static_cast<unsigned>(v);
  }
  return n;
}

void TextReader::read_escape(std::string* out) {
  if (m_cur == m_end) {
    fail_here("EOF while parsing a string");
  }
  const char c = *m_cur++;
  char plain;
  switch (c) {
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      unsigned cp = read_hex4();
      if (cp >= 0xDC00 && cp <= 0xDFFF) {
        fail_here("lone leading surrogate in hex escape");
      }
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (m_cur == m_end || *m_cur != '\\') {
          fail_here("lone leading surrogate in hex escape");
        }
        ++m_cur;
        if (m_cur == m_end || *m_cur != 'u') {
          if (m_cur != m_end) {
            ++m_cur;
          }
          fail_here("unexpected end of hex escape");
        }
        ++m_cur;
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) {
          fail_here("lone leading surrogate in hex escape");
        }
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out != nullptr) {
        append_code_point(*out, cp);
      }
      return;
    }
    default:
      fail_here("invalid escape");
  }
  if (out != nullptr) {
    out->push_back(plain);
  }
}

// After the opening quote; appends the unescaped text to `out` unless it is null.
void TextReader::scan_string(std::string* out) {
  // `run` marks the first byte not yet copied. flush has to run before m_cur passes an escape or a
  // bad byte, and `run` is reset afterwards, or the raw bytes would land in the output.
  const char* run = m_cur;
  auto flush = [&] {
    if (out != nullptr && m_cur != run) {
      out->append(run, m_cur);
    }
  };
  for (;;) {
    if (m_cur == m_end) {
      flush();
      fail_here("EOF while parsing a string");
    }
    const auto c = static_cast<unsigned char>(*m_cur);
    if (c == '"') {
      flush();
      ++m_cur;
      return;
    }
    if (c == '\\') {
      flush();
      ++m_cur;
      read_escape(out);
      run = m_cur;
      continue;
    }
    if (c < 0x20) {
      ++m_cur;
      fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      ++m_cur;
      continue;
    }
    const int n = common::text::sequence_length(reinterpret_cast<const unsigned char*>(m_cur),
                                                reinterpret_cast<const unsigned char*>(m_end));
    // Valid UTF-8 stays in the run. Otherwise -n bad bytes become one replacement, so invalid
    // encoding is repaired and not refused.
    if (n > 0) {
      m_cur += n;
      continue;
    }
    flush();
    if (out != nullptr) {
      out->append(common::text::k_replacement);
    }
    m_cur += -n;
    run = m_cur;
  }
}

void TextReader::read_string(std::string& out) {
  eat();
  // Fast path: plain ASCII up to the closing quote.
  const char* start = m_cur;
  const char* p = m_cur;
  while (p != m_end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      out.assign(start, p);
      m_cur = p + 1;
      return;
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) {
      break;
    }
    ++p;
  }
  // The fast path has not moved m_cur, so scan_string starts over from the first byte and nothing
  // is lost.
  out.clear();
  scan_string(&out);
}

// The view points into the input when the key is plain ASCII without escapes, else into `scratch`.
// The second kind lasts only until `scratch` changes, so a caller that keeps the key must copy it.
std::string_view TextReader::read_key(std::string& scratch) {
  eat();
  const char* start = m_cur;
  const char* p = m_cur;
  while (p != m_end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      m_cur = p + 1;
      return {start, static_cast<std::size_t>(p - start)};
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) {
      break;
    }
    ++p;
  }
  scratch.clear();
  scan_string(&scratch);
  return scratch;
}

// Needs at least one byte left at m_cur. Whole numbers that fit give Unsigned or Signed; a
// fraction, an exponent or an overflow gives Float. What follows the number is left for the caller
// to judge.
Number TextReader::read_number() {
  const char* start = m_cur;
  bool positive = true;
  if (*m_cur == '-') {
    ++m_cur;
    positive = false;
  }
  if (m_cur == m_end) {
    fail_here("EOF while parsing a value");
  }
  const char first = *m_cur++;
  std::uint64_t significand = 0;
  bool as_float = false;
  if (first == '0') {
    // JSON allows no leading zeros, so `01` fails at the `1`.
    if (m_cur != m_end && is_digit(*m_cur)) {
      fail_at_peek("invalid number");
    }
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (m_cur != m_end && is_digit(*m_cur)) {
      const auto digit = static_cast<std::uint64_t>(*m_cur - '0');
      if (!as_float) {
        // Tested before multiplying, as the product would wrap. 18446744073709551615 still fits:
        // its last digit 5 gives the limit 1844674407370955161, equal to the value so far. A last
        // digit 6 lowers the limit by one and makes the number a float.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          as_float = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
      ++m_cur;
    }
  } else {
    fail_here("invalid number");
  }
  if (m_cur != m_end && *m_cur == '.') {
    as_float = true;
    ++m_cur;
    if (m_cur == m_end) {
      fail_at_peek("EOF while parsing a value");
    }
    if (!is_digit(*m_cur)) {
      fail_at_peek("invalid number");
    }
    while (m_cur != m_end && is_digit(*m_cur)) {
      ++m_cur;
    }
  }
  if (m_cur != m_end && (*m_cur == 'e' || *m_cur == 'E')) {
    as_float = true;
    ++m_cur;
    if (m_cur != m_end && (*m_cur == '+' || *m_cur == '-')) {
      ++m_cur;
    }
    if (m_cur == m_end) {
      fail_here("EOF while parsing a value");
    }
    // The byte is stepped over even when it is wrong, so the error lands on it.
    if (!is_digit(*m_cur++)) {
      fail_here("invalid number");
    }
    while (m_cur != m_end && is_digit(*m_cur)) {
      ++m_cur;
    }
  }
  Number n;
  if (!as_float) {
    if (positive) {
      n.kind = Number::Kind::Unsigned;
      n.u = significand;
      return n;
    }
    // `-0` is left out because an integer would lose its sign; it becomes the float -0.0.
    // Magnitudes above 2^63 become floats too.
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      n.kind = Number::Kind::Signed;
      // Negates in unsigned arithmetic, because the magnitude of -9223372036854775808 does not fit
      // in an int64.
      n.i = static_cast<std::int64_t>(~significand + 1);
      return n;
    }
    n.kind = Number::Kind::Float;
    n.f = -static_cast<double>(significand);
    return n;
  }
  bool out_of_range = false;
  n.kind = Number::Kind::Float;
  n.f = parse_double(start, m_cur, out_of_range);
  if (out_of_range) {
    fail_here("number out of range");
  }
  return n;
}

namespace {

// Steps over the `,` between members of a list or an object: nullopt when `close` ends the walk,
// else the first byte of the next member (still `close` after a trailing comma, -1 at the end).
std::optional<int> member_start(TextReader& r, bool& first, int close, const char* eof_message,
                                const char* expected_message) {
  const int c = r.peek_ws();
  if (c == close) {
    return std::nullopt;
  }
  // A comma right after the opening bracket is not stepped over but returned as a member's first
  // byte. `{,` is then refused by next_key, and `[,` by the read of the element.
  if (c == ',' && !first) {
    r.eat();
    return r.peek_ws();
  }
  if (c < 0) {
    r.fail_at_peek(eof_message);
  }
  if (!first) {
    r.fail_at_peek(expected_message);
  }
  first = false;
  return c;
}

}  // namespace

// On true the reader stands at the first byte of an element, which the caller must read before the
// next call. On false the `]` is still unread.
bool TextReader::next_element(bool& first) {
  const auto c = member_start(*this, first, ']', "EOF while parsing a list", "expected `,` or `]`");
  if (!c) {
    return false;
  }
  if (*c == ']') {
    fail_at_peek("trailing comma");
  }
  if (*c < 0) {
    fail_at_peek("EOF while parsing a value");
  }
  return true;
}

bool TextReader::next_key(bool& first) {
  const auto c =
      member_start(*this, first, '}', "EOF while parsing an object", "expected `,` or `}`");
  if (!c) {
    return false;
  }
  // The opening quote stays unread, as read_key expects to step over it.
  if (*c == '"') {
    return true;
  }
  if (*c == '}') {
    fail_at_peek("trailing comma");
  }
  if (*c < 0) {
    fail_at_peek("EOF while parsing a value");
  }
  fail_at_peek("key must be a string");
}

// Closes a list after the caller has read the elements it wants. More elements give "trailing
// characters"; the comma is eaten first so that the error is placed on what follows it.
void TextReader::end_seq() {
  const int c = peek_ws();
  if (c == ']') {
    eat();
    return;
  }
  if (c == ',') {
    eat();
    if (peek_ws() == ']') {
      fail_at_peek("trailing comma");
    }
    fail_at_peek("trailing characters");
  }
  if (c < 0) {
    fail_at_peek("EOF while parsing a list");
  }
  fail_at_peek("trailing characters");
}

void TextReader::end_map() {
  const int c = peek_ws();
  if (c == '}') {
    eat();
    return;
  }
  // Unlike end_seq, this reports a comma as trailing without looking at what comes after it.
  if (c == ',') {
    fail_at_peek("trailing comma");
  }
  if (c < 0) {
    fail_at_peek("EOF while parsing an object");
  }
  fail_at_peek("trailing characters");
}

// Steps past a `]`, or past a comma and the whitespace after it, but unlike end_seq raises no
// error when neither is there.
void TextReader::end_seq_after_error() {
  const int c = peek_ws();
  if (c == ']') {
    eat();
  } else if (c == ',') {
    eat();
    peek_ws();
  }
}

void TextReader::end_map_after_error() {
  if (peek_ws() == '}') {
    eat();
  }
}

// Goes on with a walk already begun, so `first` must be the caller's own flag. Only the elements
// skipped here are counted, and the `]` is left for end_seq.
std::size_t TextReader::skip_rest_of_list(bool& first) {
  std::size_t count = 0;
  while (next_element(first)) {
    skip_value();
    ++count;
  }
  return count;
}

void TextReader::finish() {
  if (peek_ws() >= 0) {
    fail_at_peek("trailing characters");
  }
}

// Checks the syntax of a whole value without storing it. Numbers are still converted, so `1e400`
// fails here as well.
void TextReader::skip_value() {
  const int c = peek_ws();
  switch (c) {
    case -1:
      fail_at_peek("EOF while parsing a value");
    case 'n':
      eat();
      expect_ident("ull");
      return;
    case 't':
      eat();
      expect_ident("rue");
      return;
    case 'f':
      eat();
      expect_ident("alse");
      return;
    case '"':
      eat();
      scan_string(nullptr);
      return;
    case '[': {
      enter();
      eat();
      bool first = true;
      while (next_element(first)) {
        skip_value();
      }
      leave();
      end_seq();
      return;
    }
    case '{': {
      enter();
      eat();
      bool first = true;
      while (next_key(first)) {
        eat();
        scan_string(nullptr);
        parse_colon();
        skip_value();
      }
      leave();
      end_map();
      return;
    }
    default:
      if (c == '-' || is_digit(c)) {
        read_number();
        return;
      }
      fail_at_peek("expected value");
  }
}

nlohmann::ordered_json TextReader::read_any() {
  return read_any_at(peek_ws());
}

// `c` must be the byte at m_cur as peek_ws returned it. Elements and member values come back
// through here, one call deeper per level of nesting.
nlohmann::ordered_json TextReader::read_any_at(int c) {
  using nlohmann::ordered_json;
  switch (c) {
    case -1:
      fail_at_peek("EOF while parsing a value");
    case 'n':
      eat();
      expect_ident("ull");
      return nullptr;
    case 't':
      eat();
      expect_ident("rue");
      return true;
    case 'f':
      eat();
      expect_ident("alse");
      return false;
    case '"': {
      std::string text;
      read_string(text);
      return ordered_json(std::move(text));
    }
    case '[': {
      enter();
      eat();
      ordered_json array = ordered_json::array();
      auto& elements = array.get_ref<ordered_json::array_t&>();
      bool first = true;
      while (next_element(first)) {
        elements.push_back(read_any_at(peek_ws()));
      }
      leave();
      end_seq();
      return array;
    }
    case '{': {
      enter();
      eat();
      ordered_json object = ordered_json::object();
      auto& members = object.get_ref<ordered_json::object_t&>();
      bool first = true;
      std::string scratch;
      while (next_key(first)) {
        // Copied at once, because the view may point into `scratch`, which the next key can
        // overwrite.
        std::string key(read_key(scratch));
        parse_colon();
        ordered_json value = read_any_at(peek_ws());
        // A repeated key keeps its first place and its last value.
        auto [it, inserted] = members.emplace(std::move(key), std::move(value));
        // emplace leaves `value` untouched when the key exists, so it can still be moved from
        // here: `{"a":1,"b":2,"a":3}` gives a = 3, then b = 2.
        if (!inserted) {
          it->second = std::move(value);
        }
      }
      leave();
      end_map();
      return object;
    }
    default:
      if (c == '-' || is_digit(c)) {
        const Number n = read_number();
        switch (n.kind) {
          case Number::Kind::Unsigned:
            return ordered_json(n.u);
          case Number::Kind::Signed:
            return ordered_json(n.i);
          case Number::Kind::Float:
            return ordered_json(n.f);
        }
      }
      fail_at_peek("expected value");
  }
}

}  // namespace youtrack_client::json::detail
