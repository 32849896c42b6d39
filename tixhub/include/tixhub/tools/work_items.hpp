/*
 * Pairs each argument record of the three work item tools with a field table that ties its JSON
 * keys to its members. The reader fills a record through that table, a tool function takes the
 * filled record by value, and log_summary() gives the text that stands for the call in a dry-run
 * answer. A member added to a record needs an entry in its table too, or the reader has no key for
 * it.
 */
#pragma once
// The time-tracking work items of one issue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::work_items {

// list_work_items
struct ListWorkItemsArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  // Leaves dry_run out, as LogArgs demands. For issue PROJ-7 the text is `issue_id=PROJ-7`.
  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// add_work_item. The description stays out of the summary.
struct AddWorkItemArgs {
  std::string issue_id;
  // Unsigned, so zero is the one non-positive value this member can hold.
  std::uint32_t minutes = 0;
  std::string description;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // The flag tells whether a description was given without showing free text. PROJ-7 with 30
    // minutes and an empty description gives `issue_id=PROJ-7 minutes=30 has_description=false`.
    return util::Summary()
        .add("issue_id", issue_id)
        .add("minutes", minutes)
        .flag("has_description", !description.empty())
        .finish();
  }
};

// delete_work_item
struct DeleteWorkItemArgs {
  std::string issue_id;
  std::string work_item_id;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // Both ids are plain identifiers, so they may appear in full.
    return util::Summary().add("issue_id", issue_id).add("work_item_id", work_item_id).finish();
  }
};

// Every work item of the issue, with its id, in YouTrack's order.
std::string list_work_items(const tixhub::server::ToolContext& context, ListWorkItemsArgs args);
// {"ok": true, "issue_id", "minutes"}
std::string add_work_item(const tixhub::server::ToolContext& context, AddWorkItemArgs args);
// {"ok": true, "deleted_work_item_id"}
std::string delete_work_item(const tixhub::server::ToolContext& context, DeleteWorkItemArgs args);

tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::work_items

// Stands outside the tool namespace because a specialisation must be declared in a namespace that
// encloses the primary template.
template <>
struct youtrack_client::json::Describe<tixhub::tools::work_items::ListWorkItemsArgs> {
  using T = tixhub::tools::work_items::ListWorkItemsArgs;
  static constexpr std::string_view name = "ListWorkItemsArgs";
  // dry_run has no description here: k_dry_run_doc speaks of a skipped write, and this tool only
  // reads.
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::work_items::AddWorkItemArgs> {
  using T = tixhub::tools::work_items::AddWorkItemArgs;
  static constexpr std::string_view name = "AddWorkItemArgs";
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("minutes", &T::minutes, Read::Required, Write::Always,
                            "Duration of the work in minutes (must be positive)."),
                      field("description", &T::description, Read::Required, Write::Always,
                            "Description of the work performed (required by YouTrack)."),
                      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
                            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::work_items::DeleteWorkItemArgs> {
  using T = tixhub::tools::work_items::DeleteWorkItemArgs;
  static constexpr std::string_view name = "DeleteWorkItemArgs";
  // Deleting is a write, so dry_run carries the shared description.
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("work_item_id", &T::work_item_id, Read::Required, Write::Always, "The work item's ID."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
