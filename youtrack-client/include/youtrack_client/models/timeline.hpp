#pragma once
// The issue timeline: the issue as read for it, its settings, and the plan it prints.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/links.hpp>

namespace youtrack_client::models {

// The names of the custom fields and link types the timeline looks at.
struct TimelineConfig {
  std::string start_date_field = "Start date";
  std::string estimation_field = "Estimation";
  std::string due_date_field = "Due date";
  std::string assignee_field = "Assignee";
  std::string dependency_link = "depends on";
  std::string aggregation_link = "parent for";
  std::int64_t minutes_per_day = 480;

  bool operator==(const TimelineConfig&) const = default;
};

// One issue of the plan; written only.
struct TimelineEntry {
  std::string id;
  std::string summary;
  std::optional<std::string> start_date;  // YYYY-MM-DD (UTC)
  std::optional<std::int64_t> estimation_minutes;
  std::optional<std::string> end_date;
  std::optional<bool> end_date_stored;  // true: the stored due date; false: derived
  std::optional<std::string> assignee;
  std::vector<std::string> dependencies;
  std::optional<std::string> parent;
  std::vector<std::string> children;

  bool operator==(const TimelineEntry&) const = default;
};

struct Timeline {
  std::vector<TimelineEntry> entries;

  bool operator==(const Timeline&) const = default;
};

// An issue as the timeline reads it; read only.
struct RawTimelineIssue {
  std::string id_readable;
  std::string summary;
  std::vector<CustomField> custom_fields;
  std::vector<IssueLink> links;

  bool operator==(const RawTimelineIssue&) const = default;
};

}  // namespace youtrack_client::models

namespace youtrack_client::json {

template <>
struct Describe<models::TimelineEntry> {
  using T = models::TimelineEntry;
  static constexpr std::string_view name = "TimelineEntry";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("summary", &T::summary),
      field("start_date", &T::start_date, Read::Optional, Write::OmitNone),
      field("estimation_minutes", &T::estimation_minutes, Read::Optional, Write::OmitNone),
      field("end_date", &T::end_date, Read::Optional, Write::OmitNone),
      field("end_date_stored", &T::end_date_stored, Read::Optional, Write::OmitNone),
      field("assignee", &T::assignee, Read::Optional, Write::OmitNone),
      field("dependencies", &T::dependencies),
      field("parent", &T::parent, Read::Optional, Write::OmitNone),
      field("children", &T::children));
};

template <>
struct Describe<models::Timeline> {
  using T = models::Timeline;
  static constexpr std::string_view name = "Timeline";
  static constexpr auto fields = std::make_tuple(field("entries", &T::entries));
};

template <>
struct Describe<models::RawTimelineIssue> {
  using T = models::RawTimelineIssue;
  static constexpr std::string_view name = "RawTimelineIssue";
  static constexpr auto fields = std::make_tuple(
      field("idReadable", &T::id_readable, Read::Required), field("summary", &T::summary),
      field("customFields", &T::custom_fields), field("links", &T::links));
};

}  // namespace youtrack_client::json
