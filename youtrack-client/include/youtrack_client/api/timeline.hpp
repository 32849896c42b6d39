#pragma once
// Timeline (Gantt) entries built from issues: start, end, estimation, assignees and links.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <youtrack_client/client.hpp>
#include <youtrack_client/models/timeline.hpp>

namespace youtrack_client::api {

// Which issues to chart: explicit ids (in the caller's order) or a search query.
struct TimelineSelector {
  struct Ids {
    std::vector<std::string> ids;
  };
  struct Query {
    std::string query;
  };
  std::variant<Ids, Query> which;

  static TimelineSelector from_ids(std::vector<std::string> ids) { return {Ids{std::move(ids)}}; }
  static TimelineSelector from_query(std::string query) { return {Query{std::move(query)}}; }
};

// One read per issue, strictly in order; the first failure ends the whole operation.
models::Timeline build_timeline(const client::Client& client, const TimelineSelector& selector,
                                const models::TimelineConfig& config);
// Ids unchanged, or the readable ids the query finds, in server order.
std::vector<std::string> resolve_timeline_ids(const client::Client& client,
                                              const TimelineSelector& selector);
// Never fails: unusable field values leave the member absent.
models::TimelineEntry timeline_entry_from_issue(const models::RawTimelineIssue& issue,
                                                const models::TimelineConfig& config);

}  // namespace youtrack_client::api
