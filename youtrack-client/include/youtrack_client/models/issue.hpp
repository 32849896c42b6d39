/*
 * Holds the value types for an issue and its parts, each paired with a Describe specialization
 * that maps JSON keys to members through a tuple of member pointers. An Issue owns its custom
 * fields, sprints and tags by value, so copying one copies the whole tree and comparing two
 * compares it member by member. A new member joins the equality by itself but reaches JSON only
 * once it is added to the tuple as well.
 */
#pragma once
// Issues, their custom fields, sprints and tags.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>

namespace youtrack_client::models {

// One custom field of an issue; `value` is held exactly as YouTrack sent it.
struct CustomField {
  std::string name;
  // Null until set. Objects keep their key order and equality depends on it: {"a":1,"b":2} differs
  // from {"b":2,"a":1}.
  nlohmann::ordered_json value;

  bool operator==(const CustomField&) const = default;
};

struct Sprint {
  std::string id;
  std::string name;
  bool is_current = false;
  // Optional, so that an unset date stays distinct from 0, which is 1970-01-01 UTC.
  std::optional<std::int64_t> start;   // epoch milliseconds
  std::optional<std::int64_t> finish;  // epoch milliseconds
  bool archived = false;

  bool operator==(const Sprint&) const = default;
};

struct Tag {
  std::string id;
  std::string name;

  bool operator==(const Tag&) const = default;
};

struct Issue {
  std::string id_readable;
  std::string summary;
  std::string description;
  std::optional<std::int64_t> resolved;  // epoch milliseconds
  std::vector<CustomField> custom_fields;
  std::vector<Sprint> sprints;
  std::vector<Tag> tags;

  bool operator==(const Issue&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::CustomField> {
  using T = models::CustomField;
  static constexpr std::string_view name = "CustomField";
  // The value may have any JSON shape, so it is marked Read::Any and not tied to one C++ type.
  static constexpr auto fields = std::make_tuple(field("name", &T::name, Read::Required),
                                                 field("value", &T::value, Read::Any));
};

template <>
struct Describe<models::Sprint> {
  using T = models::Sprint;
  static constexpr std::string_view name = "Sprint";
  static constexpr auto fields =
      std::make_tuple(field("id", &T::id, Read::Required), field("name", &T::name, Read::Required),
                      field("isCurrent", &T::is_current), field("start", &T::start, Read::Optional),
                      field("finish", &T::finish, Read::Optional), field("archived", &T::archived));
};

template <>
struct Describe<models::Tag> {
  using T = models::Tag;
  static constexpr std::string_view name = "Tag";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty),
                                                 field("name", &T::name, Read::NullAsEmpty));
};

template <>
struct Describe<models::Issue> {
  using T = models::Issue;
  static constexpr std::string_view name = "Issue";
  // An unresolved issue without sprints or tags is written with idReadable, summary, description
  // and customFields only; customFields has no omit flag, so an empty list still appears.
  static constexpr auto fields =
      std::make_tuple(field("idReadable", &T::id_readable, Read::Required),
                      field("summary", &T::summary, Read::NullAsEmpty),
                      field("description", &T::description, Read::NullAsEmpty),
                      field("resolved", &T::resolved, Read::Optional, Write::OmitNone),
                      field("customFields", &T::custom_fields),
                      field("sprints", &T::sprints, Read::Defaulted, Write::OmitEmpty),
                      field("tags", &T::tags, Read::Defaulted, Write::OmitEmpty));
};

}  // namespace youtrack_client::json
