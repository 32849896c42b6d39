#pragma once
// The comments of one issue.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::comments {

// list_comments
struct ListCommentsArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// add_comment. The text itself stays out of the summary.
struct AddCommentArgs {
  std::string issue_id;
  std::string text;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).flag("has_text", !text.empty()).finish();
  }
};

// The issue's comments in YouTrack's order. A comment read that fails fails the call: an empty
// list would claim the issue has none.
std::string list_comments(const tixhub::server::ToolContext& context, ListCommentsArgs args);
// {"ok": true, "issue_id"}
std::string add_comment(const tixhub::server::ToolContext& context, AddCommentArgs args);

tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::comments

template <>
struct youtrack_client::json::Describe<tixhub::tools::comments::ListCommentsArgs> {
  using T = tixhub::tools::comments::ListCommentsArgs;
  static constexpr std::string_view name = "ListCommentsArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::comments::AddCommentArgs> {
  using T = tixhub::tools::comments::AddCommentArgs;
  static constexpr std::string_view name = "AddCommentArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("text", &T::text, Read::Required, Write::Always, "Comment text (Markdown)."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
