#pragma once
// A pull reader over JSON text that mirrors the grammar, messages and positions of the JSON
// reader the records follow. The generic record reader (read.hpp) drives it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <youtrack_client/json/error.hpp>

namespace youtrack_client::json::detail {

struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;  // Signed holds negatives only
  double f = 0;
};

class TextReader {
 public:
  explicit TextReader(std::string_view text)
      : m_begin(text.data()), m_cur(text.data()), m_end(text.data() + text.size()) {}

  // Skips whitespace; the next byte, or -1 at the end of the input.
  int peek_ws() {
    while (m_cur != m_end) {
      const auto c = static_cast<unsigned char>(*m_cur);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
        return c;
      }
      ++m_cur;
    }
    return -1;
  }
  void eat() { ++m_cur; }

  // Nesting of arrays and objects; the 128th level fails.
  void enter() {
    if (--m_remaining_depth == 0) {
      fail_at_peek("recursion limit exceeded");
    }
  }
  void leave() { ++m_remaining_depth; }

  // Errors at the next byte / after the last consumed byte (no position while re-reading a
  // buffered value, whose enclosing record places the error).
  [[noreturn]] void fail_at_peek(std::string message) const;
  [[noreturn]] void fail_here(std::string message) const;
  ReadError error_here(std::string message) const;
  // `e` placed after the last consumed byte when it has no position yet.
  ReadError placed(const ReadError& e) const;
  // Wrong JSON type at the next value: consumes a scalar to name it, as the reference reader.
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  void expect_ident(const char* rest);  // after the first letter of null/true/false
  void parse_colon();
  void read_string(std::string& out);  // at the opening quote
  // At the opening quote; a view into the input, or into `scratch` when unescaped.
  std::string_view read_key(std::string& scratch);
  Number read_number();  // at '-' or a digit
  void skip_value();
  nlohmann::ordered_json read_any();

  // The list and object walk: true when an element / a key (at its quote) follows.
  bool next_element(bool& first);
  bool next_key(bool& first);
  void end_seq();
  void end_map();
  // After a failure inside: consume the closing bracket the way the reference reader does
  // before it places the error.
  void end_seq_after_error();
  void end_map_after_error();
  // Re-reading a buffered value: skips and counts the elements left in a list.
  std::size_t skip_rest_of_list(bool& first);

  // Only whitespace may follow the value.
  void finish();

  const char* cursor() const { return m_cur; }
  void set_cursor(const char* at) { m_cur = at; }
  bool buffered() const { return m_buffered; }
  void set_buffered(bool on) { m_buffered = on; }

 private:
  void position_of(const char* at, std::size_t& line, std::size_t& column) const;
  void scan_string(std::string* out);
  void read_escape(std::string* out);
  unsigned read_hex4();
  nlohmann::ordered_json read_any_at(int c);

  const char* m_begin;
  const char* m_cur;
  const char* m_end;
  int m_remaining_depth = 128;
  bool m_buffered = false;
};

}  // namespace youtrack_client::json::detail
