/*
 * Turns issues into timeline entries with start, end, assignee, dependencies, children and parent.
 * build_timeline gets the ids from the selector, fetches each issue with one request, and hands it
 * to timeline_entry_from_issue, which does no requests of its own. Which custom fields and link
 * phrases carry the meaning comes from TimelineConfig. Values that are missing or of an unexpected
 * kind leave the matching part of the entry unset instead of failing the whole timeline.
 */
#include <youtrack_client/api/timeline.hpp>

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/output.hpp>

#include <youtrack_client/models/projections.hpp>
#include "api/request.hpp"

namespace youtrack_client::api {

namespace {

// The server returns just the attributes named here, so code below that reads a further one needs
// it added to this list. The estimation depends on 'minutes', and the link handling on both
// phrases and the direction.
constexpr std::string_view k_timeline_fields =
    "idReadable,summary,customFields(name,value(login,fullName,presentation,name,minutes)),"
    "links(direction,linkType(name,sourceToTarget,targetToSource),issues(idReadable))";
constexpr std::int64_t k_day_ms = 86'400'000;

// Returns the first field with exactly this name, or null if there is none. The pointer refers
// into the issue and is valid only as long as the issue is.
const nlohmann::ordered_json* field_value(const models::RawTimelineIssue& issue,
                                          std::string_view name) {
  for (const auto& field : issue.custom_fields) {
    if (field.name == name) {
      return &field.value;
    }
  }
  return nullptr;
}

// Unsigned values above the signed 64-bit maximum are refused, since converting them would change
// the number. Fractions, strings and null also give no value.
std::optional<std::int64_t> as_i64(const nlohmann::ordered_json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return v.get<std::int64_t>();
  }
  return std::nullopt;
}

// Accepts either a bare integer or an object that wraps one under 'value'. Null pointers are
// allowed, so a field_value result can be passed in unchecked.
std::optional<std::int64_t> integer_of(const nlohmann::ordered_json* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (auto direct = as_i64(*value)) {
    return direct;
  }
  if (value->is_object()) {
    auto inner = value->find("value");
    if (inner != value->end()) {
      return as_i64(*inner);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> member_integer(const nlohmann::ordered_json* value,
                                           std::string_view key) {
  if (value == nullptr || !value->is_object()) {
    return std::nullopt;
  }
  auto inner = value->find(key);
  return inner == value->end() ? std::nullopt : as_i64(*inner);
}

}  // namespace

// Given ids are returned as they are, without a request, in their order and with any duplicates. A
// query costs a paged search, and its order becomes the order of the timeline.
std::vector<std::string> resolve_timeline_ids(const client::Client& client,
                                              const TimelineSelector& selector) {
  if (const auto* ids = std::get_if<TimelineSelector::Ids>(&selector.which)) {
    return ids->ids;
  }
  const auto& query = std::get<TimelineSelector::Query>(selector.which).query;
  auto found = fetch_all_pages<models::IdOnly>(
      client, fmt::format("/api/issues?fields=idReadable&query={}", percent_encode(query)));
  std::vector<std::string> ids;
  for (auto& issue : found) {
    ids.push_back(std::move(issue.id_readable));
  }
  return ids;
}

// Entries keep the order of the ids. Errors are not caught here, so one issue that cannot be read
// ends the whole build.
models::Timeline build_timeline(const client::Client& client, const TimelineSelector& selector,
                                const models::TimelineConfig& config) {
  models::Timeline timeline;
  for (const auto& id : resolve_timeline_ids(client, selector)) {
    auto issue = request::get<models::RawTimelineIssue>(
        client, fmt::format("/api/issues/{}?fields={}", path_id(id), k_timeline_fields));
    timeline.entries.push_back(timeline_entry_from_issue(issue, config));
  }
  return timeline;
}

models::TimelineEntry timeline_entry_from_issue(const models::RawTimelineIssue& issue,
                                                const models::TimelineConfig& config) {
  models::TimelineEntry entry;
  entry.id = issue.id_readable;
  entry.summary = issue.summary;

  const auto start = integer_of(field_value(issue, config.start_date_field));
  const auto due = integer_of(field_value(issue, config.due_date_field));
  entry.estimation_minutes = member_integer(field_value(issue, config.estimation_field), "minutes");

  if (const auto* assignee = field_value(issue, config.assignee_field)) {
    auto names = output::extract_assignee_names(*assignee);
    if (!names.empty()) {
      entry.assignee = fmt::format("{}", fmt::join(names, ", "));
    }
  }

  // A stored due date wins. Only without one is the end worked out, and that takes both a start
  // and a positive estimation; otherwise it stays unset.
  std::optional<std::int64_t> end;
  if (due) {
    end = due;
    entry.end_date_stored = true;
  } else if (entry.estimation_minutes && *entry.estimation_minutes > 0 && start) {
    // A configured day of zero or fewer minutes is raised to 1 to keep the division valid.
    const auto per_day = std::max<std::int64_t>(config.minutes_per_day, 1);
    const auto minutes = *entry.estimation_minutes;
    // Rounds up to whole days: 1000 minutes at 480 per day give 2 with a remainder, so 3 days, and
    // the end is the start plus 259,200,000 ms. Testing the remainder avoids the overflow that
    // adding per_day - 1 first could cause.
    const auto days = minutes / per_day + (minutes % per_day != 0 ? 1 : 0);
    // A nonsensical estimation must not overflow; it then yields no end date.
    std::int64_t span = 0;
    std::int64_t computed = 0;
    if (!__builtin_mul_overflow(days, k_day_ms, &span) &&
        !__builtin_add_overflow(*start, span, &computed)) {
      end = computed;
      entry.end_date_stored = false;
    }
  }
  if (start) {
    entry.start_date = output::format_ymd_utc(*start);
  }
  if (end) {
    entry.end_date = output::format_ymd_utc(*end);
  }
  // Whether the end was stored only means something beside an end that can be written.
  if (!entry.end_date) {
    entry.end_date_stored.reset();
  }

  // Link phrases are compared without regard to ASCII case, so both sides are lowered, the
  // configured ones once before the loop.
  const auto dependency = common::text::ascii_lower(config.dependency_link);
  const auto aggregation = common::text::ascii_lower(config.aggregation_link);
  for (const auto& link : issue.links) {
    const auto forward = common::text::ascii_lower(link.link_type.source_to_target.value_or(""));
    const auto backward = common::text::ascii_lower(link.link_type.target_to_source.value_or(""));
    // The phrase that reads from this issue towards the targets is target_to_source for INWARD
    // links. A missing or other direction uses source_to_target.
    const bool inward = link.direction && *link.direction == "INWARD";
    const auto& own = inward ? backward : forward;
    std::vector<std::string> targets;
    for (const auto& target : link.issues) {
      targets.push_back(target.id_readable);
    }
    if (own == dependency) {
      entry.dependencies.insert(entry.dependencies.end(), targets.begin(), targets.end());
    }
    // Say aggregation_link is 'parent for' and the opposite phrase is 'subtask of'. An outward
    // link reads 'parent for' here, so its targets are children; an inward one reads 'subtask of',
    // so its target is the parent.
    if (forward == aggregation || backward == aggregation) {
      if (own == aggregation) {
        // Children pile up over several links, but for the parent the first target found is kept
        // and later ones are ignored.
        entry.children.insert(entry.children.end(), targets.begin(), targets.end());
      } else if (!entry.parent && !targets.empty()) {
        entry.parent = targets.front();
      }
    }
  }
  return entry;
}

}  // namespace youtrack_client::api
