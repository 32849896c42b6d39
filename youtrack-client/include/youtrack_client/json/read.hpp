/*
 * Two parallel recursive walks fill a C++ value, one pulling from a TextReader and one descending
 * a parsed JSON tree. read_text and read_value choose a branch by the type of the target at
 * compile time; for records they expand the Describe table into one step per field, and each step
 * calls back into the same dispatcher. On the text side the cursor, nesting depth and buffered
 * flag of the reader are shared by the whole walk, so a function must leave the cursor just past
 * the value it read. Many errors are thrown without a position and get one in the handler of an
 * enclosing container, or at the latest in from_text. Tagged choices are scanned once for their
 * tag and then read again as the chosen alternative.
 */
#pragma once
// Reading JSON into a caller's type: a described record (describe.hpp), a tagged choice, a
// list, an optional, text, bool, u32/i64 or nlohmann::ordered_json (key order kept).
//
// from_text reads one whole document (only whitespace may follow); failures carry the
// reader's message and " at line L column C". from_value reads an already parsed value by
// the same rules, without positions. Both throw ReadError and never return a partial value.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <common/text.hpp>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/json/detail/messages.hpp>
#include <youtrack_client/json/detail/text_reader.hpp>
#include <youtrack_client/json/error.hpp>

namespace youtrack_client::json {
namespace detail {

// Builds the "expected" half of an invalid type message, so a record named Issue gives "struct
// Issue".
template <typename T>
std::string record_expected() {
  return "struct " + std::string(Describe<T>::name);
}

template <typename T>
std::string tagged_expected() {
  return "internally tagged enum " + std::string(DescribeTagged<T>::name);
}

// The name used in messages for an integer member. The assertion depends on I, so it fires only
// when an unlisted integer type is actually used.
template <typename I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::uint32_t>) {
    return "u32";
  } else if constexpr (std::is_same_v<I, std::int64_t>) {
    return "i64";
  } else if constexpr (std::is_same_v<I, std::uint64_t>) {
    return "u64";
  } else if constexpr (std::is_same_v<I, std::int32_t>) {
    return "i32";
  } else {
    static_assert(sizeof(I) == 0, "unsupported integer type");
  }
}

// An integer in range of I, or the reader's invalid type/value message.
template <typename I>
bool integer_in_range(const Number& n, I& out, std::string& message) {
  using L = std::numeric_limits<I>;
  // Unsigned input is compared as 64-bit before narrowing: 4294967296 read into a u32 exceeds
  // 4294967295 and is an invalid value. Negative input fits signed targets only, so -1 into a u32
  // is an invalid value too. A Float leaves the switch and becomes an invalid type, even for a
  // whole number such as 5.0. On failure `out` is left untouched.
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u <= static_cast<std::uint64_t>(L::max())) {
        out = static_cast<I>(n.u);
        return true;
      }
      message = invalid_value(unexpected_unsigned(n.u), integer_name<I>());
      return false;
    case Number::Kind::Signed:
      if constexpr (L::is_signed) {
        if (n.i >= static_cast<std::int64_t>(L::min())) {
          out = static_cast<I>(n.i);
          return true;
        }
      }
      message = invalid_value(unexpected_signed(n.i), integer_name<I>());
      return false;
    case Number::Kind::Float:
      break;
  }
  message = invalid_type(unexpected_float(n.f), integer_name<I>());
  return false;
}

// Declared ahead of its definition because the field and list readers below call it, while it
// calls them in turn for nested types.
template <typename T>
void read_text(TextReader& r, T& out);

template <typename T, std::size_t I>
inline constexpr std::uint64_t k_bit = std::uint64_t{1} << I;

// One field's value by its reading rule (the key, or the array slot, is present).
template <typename T, std::size_t I>
void read_field_text(TextReader& r, T& out) {
  constexpr const auto& f = field_at<T, I>;
  auto& member = out.*(f.member);
  using M = std::remove_cvref_t<decltype(member)>;
  // No other JSON value starts with 'n', so one byte is enough to commit to null, and anything but
  // "ull" after it is an error. Optional and Any only check the member type here, since read_text
  // deals with null for both of those kinds. A Defaulted text or number has no such branch, so
  // null reaches read_text and fails there.
  if constexpr (f.read == Read::NullAsEmpty) {
    if (r.peek_ws() == 'n') {
      r.eat();
      r.expect_ident("ull");
      member = M{};
      return;
    }
  } else if constexpr (f.read == Read::Optional) {
    static_assert(IsOptional<M>::value, "Read::Optional needs a std::optional member");
  } else if constexpr (f.read == Read::Any) {
    static_assert(std::is_same_v<M, nlohmann::ordered_json>, "Read::Any needs a JSON member");
  }
  read_text(r, member);
}

// Returns false with the reader still right after the key, so the next field can be tried; returns
// true once the colon and the value are consumed. A Never field declines each key, which sends its
// name down the unknown-key path.
template <typename T, std::size_t I>
bool read_keyed_field_text(TextReader& r, T& out, std::string_view key, std::uint64_t& seen) {
  if constexpr (field_at<T, I>.read == Read::Never) {
    return false;
  } else {
    if (key != field_at<T, I>.name) {
      return false;
    }
    // A repeated key is refused before its colon and value are read, so the first value is not
    // overwritten.
    if ((seen & k_bit<T, I>) != 0) {
      throw ReadError(duplicate_field(key));
    }
    r.parse_colon();
    read_field_text<T, I>(r, out);
    seen |= k_bit<T, I>;
    return true;
  }
}

// Tests the fields in table order and throws for the first Required one whose bit is clear. With
// two of them missing, only the earlier in the table is named, wherever other keys stood in the
// input.
template <typename T, std::size_t... I>
void check_required(std::uint64_t seen, std::index_sequence<I...>) {
  auto check = [seen]<std::size_t J>(std::integral_constant<std::size_t, J>) {
    if constexpr (field_at<T, J>.read == Read::Required) {
      if ((seen & k_bit<T, J>) == 0) {
        throw ReadError(missing_field(field_at<T, J>.name));
      }
    }
  };
  (check(std::integral_constant<std::size_t, I>{}), ...);
}

// Reads the members of an object whose opening brace is already consumed, and stops before the
// closing one. Absent fields are not written at all: they keep what `out` held, so callers pass a
// freshly made record.
template <typename T, std::size_t... I>
void read_keyed_text(TextReader& r, T& out, std::index_sequence<I...> seq) {
  // The `seen` mask has 64 bits, and shifting by 64 or more would be undefined.
  static_assert(sizeof...(I) <= 64, "too many fields");
  std::uint64_t seen = 0;
  bool first = true;
  std::string scratch;
  while (r.next_key(first)) {
    const std::string_view key = r.read_key(scratch);
    // The fold stops at the first field that takes the key. If none does, the colon is still
    // unread, so it must be parsed here before the value is skipped.
    if (!(read_keyed_field_text<T, I>(r, out, key, seen) || ...)) {
      r.parse_colon();
      r.skip_value();
    }
  }
  check_required<T>(seen, seq);
}

// Reads one array slot into field I, or notes that the array has run out. Once `ended` is set,
// next_element is not called again; later non-required fields keep their initial value, and the
// first Required one throws with the number of elements read so far.
template <typename T, std::size_t I>
void read_slot_text(TextReader& r, T& out, bool& first, std::size_t& count, bool& ended) {
  if constexpr (field_at<T, I>.read != Read::Never) {
    if (!ended) {
      if (r.next_element(first)) {
        read_field_text<T, I>(r, out);
        ++count;
        return;
      }
      ended = true;
    }
    if constexpr (field_at<T, I>.read == Read::Required) {
      throw ReadError(
          invalid_length(count, struct_with_elements(Describe<T>::name, readable_count<T>())));
    }
  }
}

// The positional form's slots after the opening bracket (and any slots already taken).
template <typename T, std::size_t... I>
void read_positional_text(TextReader& r, T& out, bool& first, std::index_sequence<I...>) {
  // Counts only the slots taken here. A tag consumed earlier by the caller is not included.
  std::size_t count = 0;
  bool ended = false;
  (read_slot_text<T, I>(r, out, first, count, ended), ...);
  // In a buffered read the leftovers are counted for the message: with a two-field record, three
  // elements after the tag give count 2 and extra 1, reported as length 3 against "2 elements in
  // sequence". In a direct read they stay in place for close_container to meet.
  if (r.buffered() && !ended) {
    if (const std::size_t extra = r.skip_rest_of_list(first); extra != 0) {
      throw ReadError(invalid_length(count + extra, elements_in_sequence(count)));
    }
  }
}

// A failure inside the object or array opened by `open` is given the position after it, as the
// reader reports it; one already placed passes unchanged.
[[noreturn]] inline void rethrow_placed(TextReader& r, int open, const ReadError& e) {
  // The bare rethrow needs an exception in flight, so this function may be called only from inside
  // a catch block.
  if (e.has_position()) {
    throw;  // still the exception being handled by the caller
  }
  if (open == '{') {
    r.end_map_after_error();
  } else {
    r.end_seq_after_error();
  }
  throw r.placed(e);
}

// Undoes the enter() made at the opening bracket and consumes the closing one. It runs on success
// only; after an error the depth stays raised, as the exception abandons the read.
inline void close_container(TextReader& r, int open) {
  r.leave();
  if (open == '{') {
    r.end_map();
  } else {
    r.end_seq();
  }
}

template <typename T>
void read_record_text(TextReader& r, T& out) {
  const int c = r.peek_ws();
  if (c != '{' && c != '[') {
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type(record_expected<T>());
  }
  // The depth is counted while the bracket is still unread, so exceeding the limit is reported at
  // that bracket.
  r.enter();
  r.eat();
  constexpr auto seq = std::make_index_sequence<field_count<T>>{};
  try {
    // Errors thrown in either branch usually lack a position. The handler adds one here, at the
    // innermost record, before outer containers see the exception.
    if (c == '{') {
      read_keyed_text(r, out, seq);
    } else {
      bool first = true;
      read_positional_text(r, out, first, seq);
    }
  } catch (const ReadError& e) {
    rethrow_placed(r, c, e);
  }
  close_container(r, c);
}

// The alternatives of a tagged choice: 0..N-1 by tag, N the catch-all.
template <typename T>
inline constexpr std::size_t k_tag_count = DescribeTagged<T>::tags.size();

// Turns the run-time index into a compile-time alternative: the fold compares each A and
// default-constructs the one that matches. This also discards the old content, so the fields start
// out empty.
template <typename T, std::size_t... A>
void emplace_alternative(T& out, std::size_t index, std::index_sequence<A...>) {
  ((index == A ? (void)out.template emplace<A>() : void()), ...);
}

// An exact, case-sensitive search. With three tags, a match gives 0 to 2 and any other text gives
// 3, the index of the catch-all.
template <typename T>
std::size_t tag_index(std::string_view tag) {
  const auto& tags = DescribeTagged<T>::tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == tag) {
      return i;
    }
  }
  return tags.size();
}

inline void read_tag_text(TextReader& r, std::string& tag) {
  const int c = r.peek_ws();
  if (c == '"') {
    r.read_string(tag);
    return;
  }
  if (c < 0) {
    r.fail_at_peek("EOF while parsing a value");
  }
  r.fail_invalid_type("variant identifier");
}

// Re-reads a tagged object or array (already checked) as alternative A; `r` is buffered.
template <typename T, std::size_t A>
void read_alternative_text(TextReader& r, T& out, bool keyed) {
  // Valid only after emplace_alternative has made A the active alternative; std::get would throw
  // otherwise.
  auto& record = std::get<A>(out);
  using R = std::remove_cvref_t<decltype(record)>;
  if constexpr (A == k_tag_count<T>) {
    // The catch-all keeps nothing; in the array form it takes no slots.
    if (!keyed) {
      r.enter();
      r.eat();
      bool first = true;
      r.next_element(first);
      r.skip_value();
      if (const std::size_t extra = r.skip_rest_of_list(first); extra != 0) {
        throw ReadError(invalid_length(extra, elements_in_sequence(0)));
      }
      r.leave();
    }
  } else if (keyed) {
    read_record_text(r, record);
  } else {
    r.enter();
    r.eat();
    bool first = true;
    // The first pass already found a tag in slot 0, so the result needs no check. The tag is
    // stepped over and the fields begin at the second element. The closing bracket is not
    // consumed, because the caller moves the cursor past the whole value.
    r.next_element(first);
    r.skip_value();
    read_positional_text(r, record, first, std::make_index_sequence<field_count<R>>{});
    r.leave();
  }
}

template <typename T, std::size_t... A>
void read_alternatives_text(TextReader& r, T& out, std::size_t index, bool keyed,
                            std::index_sequence<A...>) {
  ((index == A ? read_alternative_text<T, A>(r, out, keyed) : void()), ...);
}

template <typename T>
void read_tagged_text(TextReader& r, T& out) {
  const int c = r.peek_ws();
  if (c != '{' && c != '[') {
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type(tagged_expected<T>());
  }
  // Taken after peek_ws, so it points at the opening bracket itself, where the second pass starts.
  const char* start = r.cursor();
  r.enter();
  r.eat();
  std::string tag;
  bool have_tag = false;
  try {
    bool first = true;
    if (c == '{') {
      std::string scratch;
      // The tag may stand anywhere in an object, so the walk goes through to the end even after
      // finding it. This also detects a second "$type" and checks the syntax of the other values
      // before any alternative is chosen.
      while (r.next_key(first)) {
        if (r.read_key(scratch) == "$type") {
          if (have_tag) {
            throw ReadError(duplicate_field("$type"));
          }
          r.parse_colon();
          read_tag_text(r, tag);
          have_tag = true;
        } else {
          r.parse_colon();
          r.skip_value();
        }
      }
    } else if (r.next_element(first)) {
      // In the array form the tag must be the first element; an empty array therefore ends up as a
      // missing "$type".
      read_tag_text(r, tag);
      have_tag = true;
      r.skip_rest_of_list(first);
    }
    if (!have_tag) {
      throw ReadError(missing_field("$type"));
    }
  } catch (const ReadError& e) {
    rethrow_placed(r, c, e);
  }
  close_container(r, c);
  // The variant's own fields are read from the buffered value; its failures are placed by
  // the enclosing record.
  const char* end = r.cursor();
  // A tagged choice can sit inside the variant of another one, so the earlier mode is put back
  // rather than simply switched off.
  const bool was_buffered = r.buffered();
  const std::size_t index = tag_index<T>(tag);
  constexpr auto alternatives = std::make_index_sequence<k_tag_count<T> + 1>{};
  emplace_alternative(out, index, alternatives);
  r.set_cursor(start);
  r.set_buffered(true);
  try {
    read_alternatives_text(r, out, index, c == '{', alternatives);
  } catch (...) {
    // The cursor goes back to the end of the whole value even on failure, so an enclosing
    // container looks for its own closing bracket from the right place instead of from the middle
    // of this value.
    r.set_cursor(end);
    r.set_buffered(was_buffered);
    throw;
  }
  r.set_cursor(end);
  r.set_buffered(was_buffered);
}

template <typename T>
void read_list_text(TextReader& r, std::vector<T>& out) {
  const int c = r.peek_ws();
  if (c != '[') {
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type("a sequence");
  }
  r.enter();
  r.eat();
  out.clear();
  try {
    bool first = true;
    while (r.next_element(first)) {
      // Each element is created empty in place and then filled, so fields absent from one element
      // cannot pick up data from another.
      read_text(r, out.emplace_back());
    }
  } catch (const ReadError& e) {
    if (e.has_position()) {
      throw;
    }
    r.end_seq_after_error();
    throw r.placed(e);
  }
  r.leave();
  r.end_seq();
}

template <typename T>
void read_text(TextReader& r, T& out) {
  // The order of the branches matters: bool is an integral type in C++, so it has to be handled
  // before the integer branch.
  if constexpr (std::is_same_v<T, std::string>) {
    const int c = r.peek_ws();
    if (c == '"') {
      r.read_string(out);
      return;
    }
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type("a string");
  } else if constexpr (std::is_same_v<T, bool>) {
    const int c = r.peek_ws();
    if (c == 't' || c == 'f') {
      r.eat();
      r.expect_ident(c == 't' ? "rue" : "alse");
      out = c == 't';
      return;
    }
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type("a boolean");
  } else if constexpr (std::is_integral_v<T>) {
    const int c = r.peek_ws();
    if (c == '-' || (c >= '0' && c <= '9')) {
      const Number n = r.read_number();
      std::string message;
      if (!integer_in_range(n, out, message)) {
        // The number is already consumed, so the error is placed after its last digit, unlike a
        // wrong type, which is found from the first byte.
        r.fail_here(std::move(message));
      }
      return;
    }
    if (c < 0) {
      r.fail_at_peek("EOF while parsing a value");
    }
    r.fail_invalid_type(integer_name<T>());
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    out = r.read_any();
  } else if constexpr (IsOptional<T>::value) {
    if (r.peek_ws() == 'n') {
      r.eat();
      r.expect_ident("ull");
      out.reset();
      return;
    }
    // The contained value is created first and filled in place, which lets an optional hold any
    // kind this function can read.
    read_text(r, out.emplace());
  } else if constexpr (IsVector<T>::value) {
    read_list_text(r, out);
  } else if constexpr (Record<T>) {
    read_record_text(r, out);
  } else if constexpr (TaggedChoice<T>) {
    read_tagged_text(r, out);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON description");
  }
}

// ---- from an already parsed value ----

// `buffered`: reading a tagged choice's variant, where an over-long array names the count
// read ("N elements in sequence") rather than "fewer elements in array".
template <typename T>
void read_value(const nlohmann::ordered_json& v, T& out, bool buffered);

// Only NullAsEmpty needs a case of its own; null for the other rules is accepted or refused by
// read_value according to the member type.
template <typename T, std::size_t I>
void read_field_value(const nlohmann::ordered_json& v, T& out, bool buffered) {
  constexpr const auto& f = field_at<T, I>;
  auto& member = out.*(f.member);
  using M = std::remove_cvref_t<decltype(member)>;
  if constexpr (f.read == Read::NullAsEmpty) {
    if (v.is_null()) {
      member = M{};
      return;
    }
  }
  read_value(v, member, buffered);
}

template <typename T, std::size_t I>
bool read_keyed_field_value(const nlohmann::ordered_json& v, T& out, std::string_view key,
                            std::uint64_t& seen, bool buffered) {
  if constexpr (field_at<T, I>.read == Read::Never) {
    return false;
  } else {
    if (key != field_at<T, I>.name) {
      return false;
    }
    if ((seen & k_bit<T, I>) != 0) {
      throw ReadError(duplicate_field(key));
    }
    read_field_value<T, I>(v, out, buffered);
    seen |= k_bit<T, I>;
    return true;
  }
}

// Here `next` is both the array index and the progress marker. It moves only when an element is
// used, so a Never field takes no slot and the following field gets the same element.
template <typename T, std::size_t I>
void read_slot_value(const nlohmann::ordered_json::array_t& a, std::size_t& next, T& out,
                     bool buffered) {
  if constexpr (field_at<T, I>.read != Read::Never) {
    if (next < a.size()) {
      read_field_value<T, I>(a[next], out, buffered);
      ++next;
      return;
    }
    if constexpr (field_at<T, I>.read == Read::Required) {
      throw ReadError(
          invalid_length(next, struct_with_elements(Describe<T>::name, readable_count<T>())));
    }
  }
}

template <typename T, std::size_t... I>
void read_positional_value(const nlohmann::ordered_json::array_t& a, std::size_t next, T& out,
                           bool buffered, std::index_sequence<I...>) {
  // The caller's starting index, 1 when a tag occupies the first slot and 0 otherwise. For a
  // tagged array of 4 elements and a two-field record, `next` ends at 3, so the message gives
  // length 4 - 1 = 3 against 3 - 1 = 2 elements. An untagged record reports the full array size
  // instead.
  const std::size_t skipped = next;
  (read_slot_value<T, I>(a, next, out, buffered), ...);
  if (next < a.size()) {
    if (buffered) {
      throw ReadError(invalid_length(a.size() - skipped, elements_in_sequence(next - skipped)));
    }
    throw ReadError(invalid_length(a.size(), "fewer elements in array"));
  }
}

template <typename T, std::size_t... I>
void read_record_value(const nlohmann::ordered_json& v, T& out, bool buffered,
                       std::index_sequence<I...> seq) {
  if (v.is_object()) {
    std::uint64_t seen = 0;
    // The result of the fold is dropped on purpose: a key that no field takes is ignored, as the
    // text reader does by skipping it.
    for (const auto& [key, value] : v.items()) {
      (read_keyed_field_value<T, I>(value, out, key, seen, buffered) || ...);
    }
    check_required<T>(seen, seq);
  } else if (v.is_array()) {
    read_positional_value(v.get_ref<const nlohmann::ordered_json::array_t&>(), 0, out, buffered,
                          seq);
  } else {
    throw ReadError(invalid_type(unexpected_of(v), record_expected<T>()));
  }
}

template <typename T, std::size_t A>
void read_alternative_value(const nlohmann::ordered_json& v, T& out) {
  auto& record = std::get<A>(out);
  using R = std::remove_cvref_t<decltype(record)>;
  if constexpr (A == k_tag_count<T>) {
    // The catch-all accepts an object with any members, but an array only when it holds nothing
    // besides the tag.
    if (v.is_array() && v.size() > 1) {
      throw ReadError(invalid_length(v.size() - 1, elements_in_sequence(0)));
    }
  } else if (v.is_object()) {
    read_record_value(v, record, true, std::make_index_sequence<field_count<R>>{});
  } else {
    // read_tagged_value has already refused anything but an object or array, so this must be an
    // array, and get_ref relies on that. Reading starts at index 1, after the tag.
    read_positional_value(v.get_ref<const nlohmann::ordered_json::array_t&>(), 1, record, true,
                          std::make_index_sequence<field_count<R>>{});
  }
}

template <typename T, std::size_t... A>
void read_alternatives_value(const nlohmann::ordered_json& v, T& out, std::size_t index,
                             std::index_sequence<A...>) {
  ((index == A ? read_alternative_value<T, A>(v, out) : void()), ...);
}

template <typename T>
void read_tagged_value(const nlohmann::ordered_json& v, T& out) {
  // Points into `v` rather than copying. It stays null for an object without "$type" and for an
  // empty array, and both are reported as a missing field.
  const nlohmann::ordered_json* tag = nullptr;
  if (v.is_object()) {
    if (auto it = v.find("$type"); it != v.end()) {
      tag = &*it;
    }
  } else if (v.is_array()) {
    if (!v.empty()) {
      tag = &v[0];
    }
  } else {
    throw ReadError(invalid_type(unexpected_of(v), tagged_expected<T>()));
  }
  if (tag == nullptr) {
    throw ReadError(missing_field("$type"));
  }
  if (!tag->is_string()) {
    throw ReadError(invalid_type(unexpected_of(*tag), "variant identifier"));
  }
  const std::size_t index = tag_index<T>(tag->get_ref<const std::string&>());
  constexpr auto alternatives = std::make_index_sequence<k_tag_count<T> + 1>{};
  emplace_alternative(out, index, alternatives);
  read_alternatives_value(v, out, index, alternatives);
}

template <typename T>
void read_value(const nlohmann::ordered_json& v, T& out, bool buffered) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) {
      throw ReadError(invalid_type(unexpected_of(v), "a string"));
    }
    out = common::text::utf8_lossy(v.get_ref<const std::string&>());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) {
      throw ReadError(invalid_type(unexpected_of(v), "a boolean"));
    }
    out = v.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    Number n;
    // The unsigned test comes first because is_number_integer is also true for unsigned values. A
    // signed value that is not negative is moved to the Unsigned kind, since Number keeps only
    // negatives as Signed; a stored signed 5 is thus range-checked like an unsigned 5.
    if (v.is_number_unsigned()) {
      n.u = v.get<std::uint64_t>();
    } else if (v.is_number_integer()) {
      const auto i = v.get<std::int64_t>();
      if (i >= 0) {
        n.u = static_cast<std::uint64_t>(i);
      } else {
        n.kind = Number::Kind::Signed;
        n.i = i;
      }
    } else if (v.is_number_float()) {
      n.kind = Number::Kind::Float;
      n.f = v.get<double>();
    } else {
      throw ReadError(invalid_type(unexpected_of(v), integer_name<T>()));
    }
    std::string message;
    if (!integer_in_range(n, out, message)) {
      throw ReadError(std::move(message));
    }
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    out = v;
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    // The `buffered` flag is handed down through optionals, lists and records, so over-long arrays
    // nested inside a variant are worded like the variant's own.
    read_value(v, out.emplace(), buffered);
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) {
      throw ReadError(invalid_type(unexpected_of(v), "a sequence"));
    }
    out.clear();
    out.reserve(v.size());
    for (const auto& element : v) {
      read_value(element, out.emplace_back(), buffered);
    }
  } else if constexpr (Record<T>) {
    read_record_value(v, out, buffered, std::make_index_sequence<field_count<T>>{});
  } else if constexpr (TaggedChoice<T>) {
    read_tagged_value(v, out);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON description");
  }
}

}  // namespace detail

// Reads one JSON document (only whitespace may follow) into T. Throws ReadError.
template <typename T>
T from_text(std::string_view text) {
  detail::TextReader reader(text);
  // Value-initialised so that plain members such as bool and integers, which are not written when
  // their key is absent, start as false or zero unless the type sets its own defaults.
  T out{};
  try {
    detail::read_text(reader, out);
  } catch (const ReadError& e) {
    if (e.has_position()) {
      throw;
    }
    // Reached by errors raised outside any container's handler, such as too many slots in a tagged
    // array at the root of the document.
    throw reader.placed(e);
  }
  // Runs only after a successful read, so an error inside the value is reported in preference to
  // trailing text.
  reader.finish();
  return out;
}

// Reads an already parsed JSON value into T by the same rules. Throws ReadError.
template <typename T>
T from_value(const nlohmann::ordered_json& value) {
  T out{};
  // The root is not part of a variant, so `buffered` starts false; read_alternative_value switches
  // it on below a tagged choice.
  detail::read_value(value, out, false);
  return out;
}

}  // namespace youtrack_client::json
