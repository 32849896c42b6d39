/*
 * Computes a timeline for a set of issues chosen by a query or by a list of ids. The arguments are
 * first reduced to one selector, then optional overrides are laid over the default configuration,
 * and the client builds the timeline from both. A bad selection is refused before the client is
 * called.
 */
#include <tixhub/tools/issues/timeline.hpp>

#include <array>

#include <common/text.hpp>
#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/timeline.hpp>
#include <youtrack_client/models/timeline.hpp>

namespace tixhub::tools::issues {

namespace api = youtrack_client::api;

namespace {

constexpr std::string_view k_nothing_selected = "provide a non-empty query or issue_ids";

// Being `[[noreturn]]`, a call ends the branch it stands in, so the optionals dereferenced after
// the checks in `selector_of` are known to hold a value.
[[noreturn]] void refuse(std::string_view message) {
  throw mcp::RpcError(mcp::error_code::k_invalid_params, std::string(message));
}

// Moves the query or the id list out of `args`, so neither may be read afterwards; the other
// fields are left alone for the caller.
api::TimelineSelector selector_of(TimelineArgs& args) {
  // Tested first, so giving both is refused even when one of them is empty.
  if (args.query && args.issue_ids) {
    refuse("provide either query or issue_ids, not both");
  }
  if (args.issue_ids) {
    if (args.issue_ids->empty()) {
      refuse(k_nothing_selected);
    }
    // The first malformed id rejects the whole list, and the error names the argument `issue_ids`.
    for (const auto& id : *args.issue_ids) {
      util::path_argument("issue_ids", id);
    }
    return api::TimelineSelector::from_ids(std::move(*args.issue_ids));
  }
  // A query of blanks counts as none. Trimming serves this test only; the query is passed on as
  // typed.
  if (!args.query || common::text::trim(*args.query).empty()) {
    refuse(k_nothing_selected);
  }
  return api::TimelineSelector::from_query(std::move(*args.query));
}

}  // namespace

std::string get_issue_timeline(const tixhub::server::ToolContext& context, TimelineArgs args) {
  auto selector = selector_of(args);
  youtrack_client::models::TimelineConfig config;
  // Leaves the default in place where the caller gave nothing. Generic parameters let one lambda
  // serve every override below, whatever its type.
  auto take = [](auto& setting, auto& given) {
    if (given) {
      setting = std::move(*given);
    }
  };
  take(config.start_date_field, args.start_date_field);
  take(config.estimation_field, args.estimation_field);
  take(config.due_date_field, args.due_date_field);
  take(config.assignee_field, args.assignee_field);
  take(config.dependency_link, args.dependency_link);
  take(config.aggregation_link, args.aggregation_link);
  take(config.minutes_per_day, args.minutes_per_day);
  return util::json(api::build_timeline(context.client, selector, config));
}

tixhub::server::ToolRows timeline_rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<TimelineArgs, &get_issue_timeline>(
          "get_issue_timeline",
          "Read a computed Gantt-style timeline for a set of issues, selected by a YouTrack "
          "`query` or an explicit `issue_ids` list (provide exactly one). Each entry carries the "
          "resolved start/end dates, estimation, assignee, and dependency/parent/child "
          "relationships. YouTrack has no Gantt REST resource, so the timeline is computed from "
          "issue primitives; the start-date/estimation/due-date/assignee fields and the "
          "dependency/aggregation link verbs are overridable."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::issues
