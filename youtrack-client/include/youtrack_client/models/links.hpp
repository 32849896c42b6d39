#pragma once
// Issue links and link types, issue history (activities) and the command preview.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::models {

struct IssueLinkType {
  std::string name;
  std::optional<std::string> localized_name;
  std::optional<std::string> source_to_target;  // the verb seen from the source issue
  std::optional<std::string> target_to_source;  // the verb seen from the target issue
  bool directed = false;

  bool operator==(const IssueLinkType&) const = default;
};

// One link slot of an issue: a link type with the issues at the other end.
struct IssueLink {
  std::string id;
  std::optional<std::string> direction;  // "OUTWARD", "INWARD" or "BOTH"
  IssueLinkType link_type;
  std::optional<std::string> verb;  // never read; filled by the inspection
  std::vector<Issue> issues;

  // The link type's verb for this direction: targetToSource for exactly "INWARD", else
  // sourceToTarget. Either may be none.
  std::optional<std::string> resolve_verb() const;

  bool operator==(const IssueLink&) const = default;
};

// The condensed link the MCP server writes; never read.
struct IssueLinkSummary {
  std::string link_type;
  std::string direction;
  std::optional<std::string> verb;
  std::vector<std::string> targets;

  bool operator==(const IssueLinkSummary&) const = default;
};

struct ActivityCustomFieldRef {
  std::string name;

  bool operator==(const ActivityCustomFieldRef&) const = default;
};

struct ActivityField {
  std::string name;
  std::optional<ActivityCustomFieldRef> custom_field;

  bool operator==(const ActivityField&) const = default;
};

struct ActivityCategory {
  std::string id;

  bool operator==(const ActivityCategory&) const = default;
};

// One entry of an issue's history.
struct Activity {
  std::string id;
  std::int64_t timestamp = 0;  // epoch milliseconds
  Author author;
  ActivityCategory category;
  std::optional<ActivityField> field;
  nlohmann::ordered_json added;  // as YouTrack sent it
  nlohmann::ordered_json removed;

  bool operator==(const Activity&) const = default;
};

// One command YouTrack recognised in a previewed command text.
struct ParsedCommand {
  std::string description;  // may hold markup
  bool error = false;
  bool delete_ = false;

  // The description with every <...> tag dropped; nothing else changes.
  std::string description_text() const;

  bool operator==(const ParsedCommand&) const = default;
};

// The answer of the command preview.
struct CommandAssist {
  std::vector<ParsedCommand> commands;
  std::optional<std::string> comment;

  bool has_errors() const;

  bool operator==(const CommandAssist&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::IssueLinkType> {
  using T = models::IssueLinkType;
  static constexpr std::string_view name = "IssueLinkType";
  static constexpr auto fields = std::make_tuple(
      field("name", &T::name, Read::NullAsEmpty),
      field("localizedName", &T::localized_name, Read::Optional, Write::OmitNone),
      field("sourceToTarget", &T::source_to_target, Read::Optional, Write::OmitNone),
      field("targetToSource", &T::target_to_source, Read::Optional, Write::OmitNone),
      field("directed", &T::directed, Read::NullAsEmpty));
};

template <>
struct Describe<models::IssueLink> {
  using T = models::IssueLink;
  static constexpr std::string_view name = "IssueLink";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Defaulted, Write::OmitEmpty),
      field("direction", &T::direction, Read::Optional, Write::OmitNone),
      field("linkType", &T::link_type), field("verb", &T::verb, Read::Never, Write::OmitNone),
      field("issues", &T::issues));
};

template <>
struct Describe<models::IssueLinkSummary> {
  using T = models::IssueLinkSummary;
  static constexpr std::string_view name = "IssueLinkSummary";
  static constexpr auto fields = std::make_tuple(
      field("link_type", &T::link_type), field("direction", &T::direction),
      field("verb", &T::verb, Read::Optional, Write::OmitNone), field("targets", &T::targets));
};

template <>
struct Describe<models::ActivityCustomFieldRef> {
  using T = models::ActivityCustomFieldRef;
  static constexpr std::string_view name = "ActivityCustomFieldRef";
  static constexpr auto fields = std::make_tuple(field("name", &T::name, Read::NullAsEmpty));
};

template <>
struct Describe<models::ActivityField> {
  using T = models::ActivityField;
  static constexpr std::string_view name = "ActivityField";
  static constexpr auto fields =
      std::make_tuple(field("name", &T::name, Read::NullAsEmpty),
                      field("customField", &T::custom_field, Read::Optional));
};

template <>
struct Describe<models::ActivityCategory> {
  using T = models::ActivityCategory;
  static constexpr std::string_view name = "ActivityCategory";
  static constexpr auto fields = std::make_tuple(field("id", &T::id, Read::NullAsEmpty));
};

template <>
struct Describe<models::Activity> {
  using T = models::Activity;
  static constexpr std::string_view name = "Activity";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id, Read::Required), field("timestamp", &T::timestamp),
      field("author", &T::author), field("category", &T::category),
      field("field", &T::field, Read::Optional), field("added", &T::added, Read::Any),
      field("removed", &T::removed, Read::Any));
};

template <>
struct Describe<models::ParsedCommand> {
  using T = models::ParsedCommand;
  static constexpr std::string_view name = "ParsedCommand";
  static constexpr auto fields =
      std::make_tuple(field("description", &T::description, Read::NullAsEmpty),
                      field("error", &T::error), field("delete", &T::delete_));
};

template <>
struct Describe<models::CommandAssist> {
  using T = models::CommandAssist;
  static constexpr std::string_view name = "CommandAssist";
  static constexpr auto fields = std::make_tuple(field("commands", &T::commands),
                                                 field("comment", &T::comment, Read::Optional));
};

}  // namespace youtrack_client::json
