#pragma once
// `tix issue`: reading and changing issues one command at a time.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/dossier.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/links.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::issue {

// The group's table of subcommands.
cli::Row row();

namespace create {
struct IssueCreateArgs {
  std::string project;
  std::string summary;
  std::optional<std::string> description;
  std::optional<std::string> description_file;  // "-": standard input
  std::optional<std::string> issue_type;
  std::optional<std::string> assignee;
  bool json = false;
  friend bool operator==(const IssueCreateArgs&, const IssueCreateArgs&) = default;
};
cli::Row row();
void run(const IssueCreateArgs& args, Context& context);
}  // namespace create

namespace update {
struct IssueUpdateArgs {
  std::string issue_id;
  std::optional<std::string> summary;
  std::optional<std::string> description;
  std::optional<std::string> description_file;  // "-": standard input
  std::optional<std::string> state;
  std::optional<std::string> priority;
  std::optional<std::string> issue_type;
  std::optional<std::string> assignee;
  bool json = false;
  friend bool operator==(const IssueUpdateArgs&, const IssueUpdateArgs&) = default;
};
cli::Row row();
void run(const IssueUpdateArgs& args, Context& context);
// "state <s> priority <p> type <t> for <a>", each phrase only for a non-empty value, the
// values inserted verbatim; empty when there is none.
std::string build_field_command(const IssueUpdateArgs& args);
}  // namespace update

namespace delete_cmd {
struct IssueDeleteArgs {
  std::string issue_id;
  bool yes = false;
  friend bool operator==(const IssueDeleteArgs&, const IssueDeleteArgs&) = default;
};
cli::Row row();
void run(const IssueDeleteArgs& args, Context& context);
}  // namespace delete_cmd

namespace comment {
struct IssueCommentArgs {
  std::string issue_id;
  std::vector<std::string> text;            // words, joined with single spaces
  std::optional<std::string> comment_file;  // "-": standard input
  bool json = false;
  friend bool operator==(const IssueCommentArgs&, const IssueCommentArgs&) = default;
};
cli::Row row();
void run(const IssueCommentArgs& args, Context& context);
}  // namespace comment

namespace inspect {
struct IssueInspectArgs {
  std::string issue_id;
  bool json = false;
  friend bool operator==(const IssueInspectArgs&, const IssueInspectArgs&) = default;
};
cli::Row row();
void run(const IssueInspectArgs& args, Context& context);
// The text report: header, description, seven field lines, sprints, the last five comments
// and work items, links, and the warnings when there are any.
void render(const youtrack_client::models::IssueInspect& inspect, std::ostream& out);
}  // namespace inspect

namespace history {
struct IssueHistoryArgs {
  std::string issue_id;
  std::vector<std::string> categories;  // none: the default set
  std::optional<std::string> since;     // YYYY-MM-DD, inclusive
  std::optional<std::string> until;     // YYYY-MM-DD, exclusive
  std::uint64_t limit = 100;
  bool json = false;
  friend bool operator==(const IssueHistoryArgs&, const IssueHistoryArgs&) = default;
};
cli::Row row();
void run(const IssueHistoryArgs& args, Context& context);
// One aligned line per activity, or the no-activities line.
void render(std::string_view issue_id,
            const std::vector<youtrack_client::models::Activity>& activities, std::ostream& out);
// An activity's added or removed value on one line of at most 60 bytes; "-" for nothing.
std::string summarize(const nlohmann::ordered_json& value);
// One changed item: its short name, localized name, name or text, else its presentation.
std::string summarize_one(const nlohmann::ordered_json& value);
}  // namespace history

namespace sprint {
cli::Row row();

namespace show {
struct IssueSprintShowArgs {
  std::string issue_id;
  bool json = false;
  friend bool operator==(const IssueSprintShowArgs&, const IssueSprintShowArgs&) = default;
};
cli::Row row();
void run(const IssueSprintShowArgs& args, Context& context);
void render(std::string_view issue_id, const std::vector<youtrack_client::models::Sprint>& sprints,
            std::ostream& out);
}  // namespace show

namespace set {
struct IssueSprintSetArgs {
  std::vector<std::string> issue_ids;
  std::optional<std::string> board;   // else the configured board
  std::optional<std::string> sprint;  // else the configured sprint, else the current one
  bool json = false;
  friend bool operator==(const IssueSprintSetArgs&, const IssueSprintSetArgs&) = default;
};
cli::Row row();
void run(const IssueSprintSetArgs& args, Context& context);
// --board unless blank, else the configured board; neither fails.
std::string pick_board(const youtrack_config::Config& config,
                       const std::optional<std::string>& board);
// --sprint unless blank, else the configured sprint, else the board's current sprint (read).
std::string resolve_sprint(const youtrack_client::client::Client& client, const std::string& board,
                           const std::optional<std::string>& sprint,
                           const youtrack_config::Config& config);
}  // namespace set
}  // namespace sprint

namespace tag {
cli::Row row();

namespace list {
struct IssueTagListArgs {
  std::string issue_id;
  bool json = false;
  friend bool operator==(const IssueTagListArgs&, const IssueTagListArgs&) = default;
};
cli::Row row();
void run(const IssueTagListArgs& args, Context& context);
}  // namespace list

namespace add {
struct IssueTagAddArgs {
  std::string issue_id;
  std::string tag;  // a name among the instance's tags, trimmed
  bool create = false;
  bool json = false;
  friend bool operator==(const IssueTagAddArgs&, const IssueTagAddArgs&) = default;
};
cli::Row row();
void run(const IssueTagAddArgs& args, Context& context);
}  // namespace add

namespace remove {
struct IssueTagRemoveArgs {
  std::string issue_id;
  std::string tag;  // an id or name among the issue's tags, exactly as typed
  bool json = false;
  friend bool operator==(const IssueTagRemoveArgs&, const IssueTagRemoveArgs&) = default;
};
cli::Row row();
void run(const IssueTagRemoveArgs& args, Context& context);
}  // namespace remove
}  // namespace tag

namespace link {
// Shared by `link` and `unlink`.
struct IssueLinkArgs {
  std::string issue_id;
  std::string link_type = "relates";  // a verb or a link type's name, any ASCII case
  std::string target_id;
  bool json = false;
  friend bool operator==(const IssueLinkArgs&, const IssueLinkArgs&) = default;
};
cli::Row link_row();
cli::Row unlink_row();
void run_link(const IssueLinkArgs& args, Context& context, bool unlink);
// The directed verb a link word means: a verb of any type first, then a type's name.
std::string resolve_link_verb(std::string_view input,
                              const std::vector<youtrack_client::models::IssueLinkType>& types);
}  // namespace link

namespace attachment {
cli::Row row();

namespace list {
struct IssueAttachmentListArgs {
  std::string issue_id;
  bool json = false;
  friend bool operator==(const IssueAttachmentListArgs&, const IssueAttachmentListArgs&) = default;
};
cli::Row row();
void run(const IssueAttachmentListArgs& args, Context& context);
}  // namespace list

namespace add {
struct IssueAttachmentAddArgs {
  std::string issue_id;
  std::filesystem::path file;
  friend bool operator==(const IssueAttachmentAddArgs&, const IssueAttachmentAddArgs&) = default;
};
cli::Row row();
void run(const IssueAttachmentAddArgs& args, Context& context);
}  // namespace add

namespace get {
struct IssueAttachmentGetArgs {
  std::string issue_id;
  std::string name;
  std::optional<std::filesystem::path> output;  // else a file in the current directory
  friend bool operator==(const IssueAttachmentGetArgs&, const IssueAttachmentGetArgs&) = default;
};
cli::Row row();
void run(const IssueAttachmentGetArgs& args, Context& context);
// Where an attachment goes without --output: a file in the current directory named after the
// last path component of the name the server gave. Refuses names that leave no usable file
// name, so the server never chooses a path outside the current directory.
std::filesystem::path default_destination(std::string_view attachment_name);
}  // namespace get

namespace remove {
struct IssueAttachmentRemoveArgs {
  std::string issue_id;
  std::string attachment_id;
  friend bool operator==(const IssueAttachmentRemoveArgs&,
                         const IssueAttachmentRemoveArgs&) = default;
};
cli::Row row();
void run(const IssueAttachmentRemoveArgs& args, Context& context);
}  // namespace remove

// "0 B" .. "1023 B", then "1.00 KB", "1.00 MB", "1.00 GB" (two decimals, ties to even).
std::string format_size(std::int64_t bytes);
}  // namespace attachment

namespace apply {
struct IssueApplyArgs {
  std::vector<std::string> issue_ids;
  std::string command;
  friend bool operator==(const IssueApplyArgs&, const IssueApplyArgs&) = default;
};
cli::Row row();
// Under --dry-run, YouTrack's parse of the command, element by element.
void run(const IssueApplyArgs& args, Context& context);
}  // namespace apply

namespace get_field {
struct IssueGetFieldArgs {
  std::string issue_id;
  std::string field;
  bool json = false;
  friend bool operator==(const IssueGetFieldArgs&, const IssueGetFieldArgs&) = default;
};
cli::Row row();
void run(const IssueGetFieldArgs& args, Context& context);
// The value's "$type" when it is an object holding that text, else "".
std::string value_type(const nlohmann::ordered_json& value);
}  // namespace get_field

namespace set_field {
struct IssueSetFieldArgs {
  std::string issue_id;
  std::string field;
  std::vector<std::string> value;  // words, joined with single spaces
  bool json = false;
  friend bool operator==(const IssueSetFieldArgs&, const IssueSetFieldArgs&) = default;
};
cli::Row row();
void run(const IssueSetFieldArgs& args, Context& context);
}  // namespace set_field

namespace clear_field {
// The same fields as get-field's record.
struct IssueClearFieldArgs {
  std::string issue_id;
  std::string field;
  bool json = false;
  friend bool operator==(const IssueClearFieldArgs&, const IssueClearFieldArgs&) = default;
};
cli::Row row();
void run(const IssueClearFieldArgs& args, Context& context);
}  // namespace clear_field

namespace set_state {
struct IssueSetStateArgs {
  std::string issue_id;
  std::vector<std::string> state;  // words, joined with single spaces
  bool json = false;
  friend bool operator==(const IssueSetStateArgs&, const IssueSetStateArgs&) = default;
};
cli::Row row();
void run(const IssueSetStateArgs& args, Context& context);
}  // namespace set_state

namespace set_estimation {
struct IssueSetEstimationArgs {
  std::string issue_id;
  std::uint32_t minutes = 0;
  bool json = false;
  friend bool operator==(const IssueSetEstimationArgs&, const IssueSetEstimationArgs&) = default;
};
cli::Row row();
void run(const IssueSetEstimationArgs& args, Context& context);
}  // namespace set_estimation

namespace daily_sync {
struct IssueDailySyncArgs {
  std::string issue_id;
  std::optional<std::uint32_t> minutes;
  std::optional<std::string> comment;
  std::optional<std::string> state;
  std::optional<std::string> work;
  friend bool operator==(const IssueDailySyncArgs&, const IssueDailySyncArgs&) = default;
};
cli::Row row();
// Work item, comment, state; after a failed step the steps done so far are listed.
void run(const IssueDailySyncArgs& args, Context& context);
}  // namespace daily_sync

namespace timeline {
struct IssueTimelineArgs {
  std::vector<std::string> issue_ids;
  std::optional<std::string> query;
  std::string start_field = "Start date";
  std::string estimation_field = "Estimation";
  std::string due_field = "Due date";
  std::string assignee_field = "Assignee";
  std::string dependency_link = "depends on";
  std::string aggregation_link = "parent for";
  std::int64_t minutes_per_day = 480;
  bool json = false;
  friend bool operator==(const IssueTimelineArgs&, const IssueTimelineArgs&) = default;
};
cli::Row row();
void run(const IssueTimelineArgs& args, Context& context);
}  // namespace timeline

namespace schedule {
struct IssueScheduleArgs {
  std::string issue_id;
  std::optional<std::string> start_date;  // YYYY-MM-DD, checked when written
  std::optional<std::string> due_date;
  std::string start_field = "Start date";
  std::string due_field = "Due date";
  bool json = false;
  friend bool operator==(const IssueScheduleArgs&, const IssueScheduleArgs&) = default;
};
cli::Row row();
void run(const IssueScheduleArgs& args, Context& context);
}  // namespace schedule

}  // namespace tix::commands::issue
