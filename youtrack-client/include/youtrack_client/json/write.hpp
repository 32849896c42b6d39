/*
 * Turns records, lists, optionals, scalars and tagged choices into JSON by recursion over their
 * static type, with one path to text and one to an in-memory tree. to_pretty drives write_text,
 * which sends punctuation and scalars to a PrettyWriter; to_value drives write_value, which builds
 * nested nodes and returns them. On both paths records go through their field table, and the
 * shared written() decides which members appear, which keeps the two in step. A new kind of member
 * type needs a branch in both write_text and write_value, or the build stops at a static_assert.
 */
#pragma once
// Writing described records (describe.hpp) and JSON values: as pretty text (two-space indent,
// ": " after keys) or into an nlohmann::ordered_json. Both give the same keys in the same
// order with the same omissions; keys follow the field table, JSON values keep their order.
// Text is written with non-ASCII characters raw and invalid UTF-8 replaced by U+FFFD.
// Writing cannot fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <common/text.hpp>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/json/detail/messages.hpp>

namespace youtrack_client::json {
namespace detail {

// Tracks its position with a depth and a single flag instead of a stack. One flag is enough
// because a closed child makes its parent non-empty: begin sets m_first, close clears it. Calls
// must nest, with key() or element() before each value inside a container. An object with "a"
// holding the list [1] puts "a" at two spaces, 1 at four, and the closing bracket back at two.
class PrettyWriter {
 public:
  void begin_object() {
    ++m_depth;
    m_first = true;
    m_out.push_back('{');
  }
  void end_object() { close('}'); }
  void begin_array() {
    ++m_depth;
    m_first = true;
    m_out.push_back('[');
  }
  void end_array() { close(']'); }
  // Before each array element.
  void element() { next_line(); }
  void key(std::string_view name) {
    next_line();
    append_quoted(m_out, name);
    m_out += ": ";
  }
  // A value that follows key() or element() leaves the container non-empty.
  void text(std::string_view value) {
    after();
    append_quoted(m_out, value);
  }
  void boolean(bool value) {
    after();
    m_out += value ? "true" : "false";
  }
  void unsigned_number(std::uint64_t value) {
    after();
    m_out += std::to_string(value);
  }
  void signed_number(std::int64_t value) {
    after();
    m_out += std::to_string(value);
  }
  void float_number(double value) {
    after();
    append_float(m_out, value);
  }
  void null() {
    after();
    m_out += "null";
  }
  void value(const nlohmann::ordered_json& v);

  // Moves the text out, so this is the last call on a writer.
  std::string take() { return std::move(m_out); }

 private:
  void after() { m_first = false; }
  void next_line() {
    if (!m_first) {
      m_out.push_back(',');
    }
    m_out.push_back('\n');
    m_out.append(static_cast<std::size_t>(m_depth) * 2, ' ');
  }
  void close(char bracket) {
    --m_depth;
    // An empty container skips the line break and closes at once, giving {} or [].
    if (!m_first) {
      m_out.push_back('\n');
      m_out.append(static_cast<std::size_t>(m_depth) * 2, ' ');
    }
    m_out.push_back(bracket);
    m_first = false;
  }

  std::string m_out;
  int m_depth = 0;
  bool m_first = true;
};

template <typename T>
void write_text(PrettyWriter& w, const T& v);

// Declared ahead because write_fields_value calls it before its definition. For a std::string
// member, argument-dependent lookup searches only std and would not find it here.
template <typename T>
nlohmann::ordered_json write_value(const T& v);

// OmitNone looks only at optionals and OmitEmpty only at types with empty(); any other pairing is
// written. An empty list under OmitNone therefore comes out as [], and an empty optional under
// OmitEmpty as null.
template <typename F, typename M>
bool written(const F& f, const M& m) {
  if (f.write == Write::OmitNone) {
    if constexpr (IsOptional<M>::value) {
      return m.has_value();
    }
  } else if (f.write == Write::OmitEmpty) {
    if constexpr (requires { m.empty(); }) {
      return !m.empty();
    }
  }
  return true;
}

template <typename T>
void write_fields_text(PrettyWriter& w, const T& v) {
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& member = v.*(f.member);
              if (written(f, member)) {
                w.key(f.name);
                write_text(w, member);
              }
            }(),
            ...);
      },
      Describe<T>::fields);
}

template <typename T>
void write_fields_value(nlohmann::ordered_json& out, const T& v) {
  // Appends straight to the underlying vector of pairs, without the key search operator[] does.
  // Names in a field table must therefore be unique, and out must already be an object or get_ref
  // throws.
  auto& members = out.get_ref<nlohmann::ordered_json::object_t&>();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& member = v.*(f.member);
              if (written(f, member)) {
                members.emplace_back(std::string(f.name), write_value(member));
              }
            }(),
            ...);
      },
      Describe<T>::fields);
}

template <typename T>
void write_text(PrettyWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.text(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    // bool is tested ahead of the integer branches because it is itself an unsigned integral type
    // and would print as 1 or 0.
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    w.unsigned_number(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.signed_number(v);
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    w.value(v);
  } else if constexpr (IsOptional<T>::value) {
    if (v.has_value()) {
      write_text(w, *v);
    } else {
      w.null();
    }
  } else if constexpr (IsVector<T>::value) {
    w.begin_array();
    for (const auto& element : v) {
      w.element();
      write_text(w, element);
    }
    w.end_array();
  } else if constexpr (Record<T>) {
    w.begin_object();
    write_fields_text(w, v);
    w.end_object();
  } else if constexpr (TaggedChoice<T>) {
    w.begin_object();
    const std::size_t index = v.index();
    const auto& tags = DescribeTagged<T>::tags;
    w.key("$type");
    // tags runs parallel to the variant's alternatives. With two tags and three alternatives,
    // index 1 gives tags[1] and index 2 falls through to "Unknown".
    w.text(index < tags.size() ? tags[index] : std::string_view("Unknown"));
    std::visit(
        [&](const auto& record) {
          if constexpr (Record<std::remove_cvref_t<decltype(record)>>) {
            write_fields_text(w, record);
          }
        },
        v);
    w.end_object();
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON description");
  }
}

nlohmann::ordered_json sanitized(const nlohmann::ordered_json& v);

template <typename T>
nlohmann::ordered_json write_value(const T& v) {
  using nlohmann::ordered_json;
  if constexpr (std::is_same_v<T, std::string>) {
    // The bytes are repaired here because nlohmann's dump() throws on invalid UTF-8 by default.
    return ordered_json(common::text::utf8_lossy(v));
  } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
    return ordered_json(v);
  } else if constexpr (std::is_same_v<T, ordered_json>) {
    return sanitized(v);
  } else if constexpr (IsOptional<T>::value) {
    return v.has_value() ? write_value(*v) : ordered_json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    // Starts as an explicit array: a default-constructed value is null, so an empty list would not
    // come out as [] and get_ref below would throw.
    ordered_json out = ordered_json::array();
    auto& elements = out.get_ref<ordered_json::array_t&>();
    elements.reserve(v.size());
    for (const auto& element : v) {
      elements.push_back(write_value(element));
    }
    return out;
  } else if constexpr (Record<T>) {
    ordered_json out = ordered_json::object();
    write_fields_value(out, v);
    return out;
  } else if constexpr (TaggedChoice<T>) {
    ordered_json out = ordered_json::object();
    const std::size_t index = v.index();
    const auto& tags = DescribeTagged<T>::tags;
    out.get_ref<ordered_json::object_t&>().emplace_back(
        "$type", std::string(index < tags.size() ? tags[index] : std::string_view("Unknown")));
    std::visit(
        [&](const auto& record) {
          if constexpr (Record<std::remove_cvref_t<decltype(record)>>) {
            write_fields_value(out, record);
          }
        },
        v);
    return out;
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON description");
  }
}

}  // namespace detail

// Pretty JSON text: two-space indent, ": " after keys, no final line break.
template <typename T>
std::string to_pretty(const T& value) {
  detail::PrettyWriter w;
  detail::write_text(w, value);
  return w.take();
}

// The same JSON as an in-memory value with ordered keys.
template <typename T>
nlohmann::ordered_json to_value(const T& value) {
  return detail::write_value(value);
}

}  // namespace youtrack_client::json
