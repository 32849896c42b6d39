#pragma once
// Issue tags: the instance's tags, one issue's tags, attaching and detaching by name or id.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::tags {

// list_tags: nothing to pass.
struct ListTagsArgs {
  std::optional<bool> dry_run;

  std::string log_summary() const { return {}; }
};

// list_issue_tags
struct IssueTagsArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// add_issue_tag: `tag` is a name, trimmed before use; shown untrimmed.
struct AddIssueTagArgs {
  std::string issue_id;
  std::string tag;
  std::optional<bool> create;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).add("tag", tag).opt("create", create).finish();
  }
};

// remove_issue_tag: `tag` is an id or a name of a tag the issue carries, taken as given.
struct RemoveIssueTagArgs {
  std::string issue_id;
  std::string tag;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().add("issue_id", issue_id).add("tag", tag).finish();
  }
};

std::string list_tags(const tixhub::server::ToolContext& context, ListTagsArgs args);
std::string list_issue_tags(const tixhub::server::ToolContext& context, IssueTagsArgs args);
// {"issue_id", "tag": as the attach answered, "created"}. A tag created before a failed attach
// stays.
std::string add_issue_tag(const tixhub::server::ToolContext& context, AddIssueTagArgs args);
// {"issue_id", "tag": as the issue carried it, "removed": true}, after a re-read shows it gone.
std::string remove_issue_tag(const tixhub::server::ToolContext& context, RemoveIssueTagArgs args);

tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::tags

template <>
struct youtrack_client::json::Describe<tixhub::tools::tags::ListTagsArgs> {
  using T = tixhub::tools::tags::ListTagsArgs;
  static constexpr std::string_view name = "ListTagsArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::tags::IssueTagsArgs> {
  using T = tixhub::tools::tags::IssueTagsArgs;
  static constexpr std::string_view name = "IssueTagsArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::tags::AddIssueTagArgs> {
  using T = tixhub::tools::tags::AddIssueTagArgs;
  static constexpr std::string_view name = "AddIssueTagArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("tag", &T::tag, Read::Required, Write::Always,
            "Exact name of an existing tag, as `list_tags` reports it."),
      field("create", &T::create, Read::Optional, Write::Always,
            "Create the instance-wide tag when no tag of that name exists. Without\n"
            "this the call fails and names the near matches."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::tags::RemoveIssueTagArgs> {
  using T = tixhub::tools::tags::RemoveIssueTagArgs;
  static constexpr std::string_view name = "RemoveIssueTagArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("tag", &T::tag, Read::Required, Write::Always,
            "Tag name or tag id, resolved against the tags attached to this issue."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
