#pragma once
// `tix issue`: reading and changing issues one command at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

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

}  // namespace tix::commands::issue
