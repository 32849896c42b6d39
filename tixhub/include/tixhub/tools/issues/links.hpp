#pragma once
// Links between issues: the instance's link types, one issue's links, linking and unlinking.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <tixhub/mcp/rpc.hpp>
#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/issues/fields.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_client/models/links.hpp>

namespace tixhub::tools::issues {

// list_link_types: nothing to pass.
struct NoArgs {
  std::optional<bool> dry_run;

  std::string log_summary() const { return {}; }
};

// link_issues, remove_issue_link: `link_type` is a verb, or a type's name or display name.
struct LinkArgs {
  std::string issue_id;
  std::string link_type;
  std::string target_issue_id;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("issue_id", issue_id)
        .add("link_type", link_type)
        .add("target_issue_id", target_issue_id)
        .finish();
  }
};

// Linked issues per label (the verb, else the type's name), labels in byte order; link types
// without a linked issue do not appear.
mcp::Json build_linked_issue_counts(
    const std::vector<youtrack_client::models::IssueLinkSummary>& links);
// The counts of the issue as YouTrack has them now.
mcp::Json linked_issue_counts(const youtrack_client::client::Client& client,
                              std::string_view issue_id);

std::string list_link_types(const tixhub::server::ToolContext& context, NoArgs args);
// The slots that hold linked issues, as type, direction, verb and targets.
std::string list_issue_links(const tixhub::server::ToolContext& context, IssueIdArgs args);
// {"ok": true, "issue_id", "link_type", "target_issue_id", "linkedIssueCounts"}
std::string link_issues(const tixhub::server::ToolContext& context, LinkArgs args);
// As link_issues. A link type or link that is not there is an argument error (-32602).
std::string remove_issue_link(const tixhub::server::ToolContext& context, LinkArgs args);

tixhub::server::ToolRows link_rows();

}  // namespace tixhub::tools::issues

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::NoArgs> {
  using T = tixhub::tools::issues::NoArgs;
  static constexpr std::string_view name = "NoArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::LinkArgs> {
  using T = tixhub::tools::issues::LinkArgs;
  static constexpr std::string_view name = "LinkArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            "Source issue ID, either the readable ID (e.g. `PROJ-123`) or the\ndatabase ID."),
      field("link_type", &T::link_type, Read::Required, Write::Always,
            "Link type, identified by its inward/outward command verb (e.g.\n"
            "`depends on`, `parent for`, `relates to`) or the link-type display name.\n"
            "Use `list_link_types` to discover the available verbs."),
      field("target_issue_id", &T::target_issue_id, Read::Required, Write::Always,
            "Target issue ID the link points to."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
