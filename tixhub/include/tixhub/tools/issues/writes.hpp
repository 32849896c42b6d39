/*
 * Declares four calls that change YouTrack issues, each with its own argument record. A record is
 * tied to its JSON keys by a Describe specialization, is condensed to one line by log_summary, and
 * is then handed by value to its function, which answers with text. Because the functions take the
 * records by value, a caller that moves a record in has to take its log_summary first. Each record
 * carries an optional dry_run, which no summary here mentions, so a trial run and a real one log
 * the same line.
 */
#pragma once
// Creating, changing and deleting issues, and YouTrack commands.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::issues {

// create_issue. The summary and description never reach the summary line.
struct CreateIssueArgs {
  std::string project_short_name;
  std::string summary;
  std::optional<std::string> description;
  std::optional<std::string> issue_type;
  std::optional<std::string> assignee;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // The type and assignee are logged as given, while a description shows up only as a flag. The
    // project is logged under the key "project", not under the JSON key project_short_name.
    return util::Summary()
        .add("project", project_short_name)
        .opt("issue_type", issue_type)
        .opt("assignee", assignee)
        .flag("has_description", description.has_value())
        .finish();
  }
};

// update_issue: only the members given are written.
struct UpdateIssueArgs {
  std::string issue_id;
  // Being optional keeps "not given" apart from "given as an empty string"; a plain string would
  // lose that difference, and an update could no longer tell which members to write.
  std::optional<std::string> summary;
  std::optional<std::string> description;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // The flags tell which texts were given without showing them: a call with only a new summary
    // logs has_summary true and has_description false. An empty string still counts as given.
    return util::Summary()
        .add("issue_id", issue_id)
        .flag("has_summary", summary.has_value())
        .flag("has_description", description.has_value())
        .finish();
  }
};

// delete_issue
struct DeleteIssueArgs {
  std::string issue_id;
  std::optional<bool> dry_run;

  // The id is the only trace of the target in this line, and it is logged in the form the caller
  // used, be it readable, database or draft.
  std::string log_summary() const { return util::Summary().add("issue_id", issue_id).finish(); }
};

// apply_command: the command is shown in full, it is what the call does.
struct ApplyCommandArgs {
  std::string issue_id;
  std::string command;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    // Unlike the texts of a created or updated issue, the command is logged word for word, so
    // whatever a caller writes into it ends up in the summary.
    return util::Summary().add("issue_id", issue_id).add("command", command).finish();
  }
};

// The created issue as YouTrack answers it.
std::string create_issue(const tixhub::server::ToolContext& context, CreateIssueArgs args);
// The updated issue as YouTrack answers it.
std::string update_issue(const tixhub::server::ToolContext& context, UpdateIssueArgs args);
// {"ok": true, "deleted_issue_id"}
std::string delete_issue(const tixhub::server::ToolContext& context, DeleteIssueArgs args);
// {"ok": true, "issue_id", "command"}; under dry_run the envelope with YouTrack's own parse of
// the command as the preview, and nothing applied.
std::string apply_command(const tixhub::server::ToolContext& context, ApplyCommandArgs args);

tixhub::server::ToolRows write_rows();

}  // namespace tixhub::tools::issues

// An explicit specialization has to be declared before the first use that would instantiate
// Describe for this record, which is why it sits in the same header as the struct.
template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::CreateIssueArgs> {
  using T = tixhub::tools::issues::CreateIssueArgs;
  static constexpr std::string_view name = "CreateIssueArgs";
  // Only the project and the summary are required, matching the two plain string members; the
  // optional keys map to std::optional members and stay empty when left out.
  static constexpr auto fields = std::make_tuple(
      field("project_short_name", &T::project_short_name, Read::Required, Write::Always,
            "Project short name the issue belongs to (e.g. `PROJ`)."),
      field("summary", &T::summary, Read::Required, Write::Always, "Issue summary (title)."),
      field("description", &T::description, Read::Optional, Write::Always,
            "Issue description (Markdown)."),
      field("issue_type", &T::issue_type, Read::Optional, Write::Always,
            "Optional issue Type (e.g. `Bug`, `Task`)."),
      field("assignee", &T::assignee, Read::Optional, Write::Always, "Optional assignee login."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::UpdateIssueArgs> {
  using T = tixhub::tools::issues::UpdateIssueArgs;
  static constexpr std::string_view name = "UpdateIssueArgs";
  // Only the issue id is required here, so a call that names neither a summary nor a description
  // still fits this description of the record.
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("summary", &T::summary, Read::Optional, Write::Always, "New summary (title)."),
      field("description", &T::description, Read::Optional, Write::Always,
            "New description (Markdown)."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::DeleteIssueArgs> {
  using T = tixhub::tools::issues::DeleteIssueArgs;
  static constexpr std::string_view name = "DeleteIssueArgs";
  // The id has its own text instead of the shared k_issue_id_doc, because this call also takes
  // draft IDs and the caller has to be told that deletion cannot be undone.
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            "Issue ID to delete: a readable ID (e.g. `PROJ-123`), a database ID, or a\n"
            "draft ID (e.g. `3-22`). Deletion is IRREVERSIBLE."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::issues::ApplyCommandArgs> {
  using T = tixhub::tools::issues::ApplyCommandArgs;
  static constexpr std::string_view name = "ApplyCommandArgs";
  static constexpr auto fields = std::make_tuple(
      field("issue_id", &T::issue_id, Read::Required, Write::Always,
            tixhub::tools::util::k_issue_id_doc),
      field("command", &T::command, Read::Required, Write::Always,
            "The YouTrack command to apply, e.g. `State Fixed`, `Assignee me`,\n"
            "`Priority Critical tag regression`, `Estimation 2h`. This is the way to\n"
            "change state, assignee, priority, type, estimation, tags, and links."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
