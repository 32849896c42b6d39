#pragma once
// How a record describes itself to the generic JSON reader and writer: one table of fields.
//
//   template <> struct Describe<Tag> {
//     static constexpr std::string_view name = "Tag";
//     static constexpr auto fields = std::make_tuple(
//         field("id", &Tag::id, Read::NullAsEmpty),
//         field("name", &Tag::name, Read::NullAsEmpty));
//   };
//
// The table order is the written key order and the order of the positional (array) form.
// Member kinds: std::string, bool, std::uint32_t, std::int64_t, std::vector of a kind,
// std::optional of a kind, a described record, a described tagged choice, or
// nlohmann::ordered_json (any JSON value).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace youtrack_client::json {

// What reading does with a field. Absent key / JSON null / wrong JSON type:
//   Required:    "missing field" / fails / fails
//   Defaulted:   empty value / fails / fails
//   NullAsEmpty: empty value / empty value / fails
//   Optional:    none / none / fails (member is std::optional)
//   Any:         JSON null / kept / kept (member is nlohmann::ordered_json)
//   Never:       the key is skipped like an unknown one and the field is not positional
enum class Read { Required, Defaulted, NullAsEmpty, Optional, Any, Never };

// When writing emits a field: always, not when the optional is none, not when the text or
// list is empty.
enum class Write { Always, OmitNone, OmitEmpty };

template <typename Owner, typename Member>
struct Field {
  using owner_type = Owner;
  using member_type = Member;
  std::string_view name;  // the JSON name, matched and written byte for byte
  Member Owner::*member;
  Read read;
  Write write;
  std::string_view doc;  // description text for generated schemas; may be empty
};

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(std::string_view name, Member Owner::*member,
                                     Read read = Read::Defaulted, Write write = Write::Always,
                                     std::string_view doc = {}) {
  return Field<Owner, Member>{name, member, read, write, doc};
}

// Specialised per record: `name` (as in "struct Issue") and `fields` (a tuple of Field).
template <typename T>
struct Describe;

// Specialised per `$type`-tagged choice, a std::variant whose alternatives 0..N-1 are the
// records selected by `tags[i]` and whose last alternative is the empty catch-all, which
// takes any other tag and is written as "Unknown".
template <typename T>
struct DescribeTagged;

template <typename T>
concept Record = requires {
  Describe<T>::name;
  Describe<T>::fields;
};

template <typename T>
concept TaggedChoice = requires {
  DescribeTagged<T>::name;
  DescribeTagged<T>::tags;
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::decay_t<decltype(Describe<T>::fields)>>;

template <typename T, std::size_t I>
inline constexpr const auto& field_at = std::get<I>(Describe<T>::fields);

// Fields that reading knows (all but Read::Never): the positional form's length.
template <typename T>
constexpr std::size_t readable_count() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return ((field_at<T, I>.read != Read::Never ? std::size_t{1} : std::size_t{0}) + ... + 0);
  }
  (std::make_index_sequence<field_count<T>>{});
}

}  // namespace detail
}  // namespace youtrack_client::json
