#pragma once
// Finding issues and reading one whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

// search_issues: every field optional; no query searches everything visible.
struct SearchIssuesArgs {
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  std::optional<std::uint32_t> skip;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().opt("query", query).opt("top", top).opt("skip", skip).finish();
  }
};

// get_issue
struct GetIssueArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// One search page as YouTrack orders it, each issue with its custom fields and sprints.
std::string search_issues(const tixhub::server::ToolContext& context, SearchIssuesArgs args);
// The dossier: the issue, comments, work items, sprints, links and the warnings of the reads
// that failed.
std::string get_issue(const tixhub::server::ToolContext& context, GetIssueArgs args);

tixhub::server::ToolRows search_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::SearchIssuesArgs> {
  using T = tixhub::tools::issues::SearchIssuesArgs;
  static constexpr std::string_view name = "SearchIssuesArgs";
  static constexpr auto fields = std::make_tuple(
      field("query", &T::query, Read::Optional, Write::Always,
            "YouTrack search query, e.g. `project: PROJ State: Open #Unresolved`.\n"
            "Defaults to all visible issues when empty."),
      field("top", &T::top, Read::Optional, Write::Always, "Maximum number of issues to return."),
      field("skip", &T::skip, Read::Optional, Write::Always,
            "Number of issues to skip (for paging)."),
      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::GetIssueArgs> {
  using T = tixhub::tools::issues::GetIssueArgs;
  static constexpr std::string_view name = "GetIssueArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};
