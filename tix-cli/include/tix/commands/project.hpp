#pragma once
// `tix project`: listing, details, State values, creation and deletion, and what the whole
// group shares: the projects table, the leader text and the dry-run preview of a project write.
// The nested groups fields, vcs and team have headers of their own (tix/commands/project/).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/models/people.hpp>
#include <youtrack_client/models/project.hpp>

namespace tix::commands::project {

using Json = nlohmann::ordered_json;

// The group's table of subcommands.
cli::Row row();

// "" without a leader; the login when the full name is empty; the full name when the login is
// empty; else "<full name> (<login>)".
std::string leader_display(const std::optional<youtrack_client::models::User>& leader);

// SHORT NAME, NAME, LEADER, ARCHIVED, DESCRIPTION, ID, one row per project in the given order;
// no trailing newline.
std::string projects_table(const std::vector<youtrack_client::models::Project>& projects);

// The preview of a project write that is not sent. Text: "DRY-RUN: would send <endpoint>",
// "payload: <compact JSON>" unless the payload is null, "resolved: <compact JSON>" with a
// summary; nothing under --quiet. With `json` the envelope {"project", "action", "dry_run",
// "endpoint", "payload"[, "resolved"]}, also under --quiet.
void emit_dry_run_mutation_with(const Context& context, bool json, std::string_view action,
                                std::string_view project, std::string endpoint, Json payload,
                                std::optional<Json> resolved = std::nullopt);

namespace list {
struct ProjectListArgs {
  bool json = false;
  friend bool operator==(const ProjectListArgs&, const ProjectListArgs&) = default;
};
cli::Row row();
void run(const ProjectListArgs& args, Context& context);
}  // namespace list

namespace show {
struct ProjectShowArgs {
  std::string short_name;
  bool json = false;
  friend bool operator==(const ProjectShowArgs&, const ProjectShowArgs&) = default;
};
cli::Row row();
void run(const ProjectShowArgs& args, Context& context);
}  // namespace show

namespace create {
enum class ProjectTemplate { Kanban, Scrum };
// The word the grammar accepts and YouTrack is sent: "kanban" or "scrum".
std::string_view template_word(ProjectTemplate t);

struct ProjectCreateArgs {
  std::string key;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> leader;
  std::optional<ProjectTemplate> template_name;
  bool json = false;
  friend bool operator==(const ProjectCreateArgs&, const ProjectCreateArgs&) = default;
};
cli::Row row();
void run(const ProjectCreateArgs& args, Context& context);
}  // namespace create

namespace delete_cmd {
struct ProjectDeleteArgs {
  std::string short_name;
  bool yes = false;
  bool json = false;
  friend bool operator==(const ProjectDeleteArgs&, const ProjectDeleteArgs&) = default;
};
cli::Row row();
void run(const ProjectDeleteArgs& args, Context& context);
// --yes goes ahead; --json without it is refused; otherwise the prompt decides ("Aborted."
// printed on a decline).
bool delete_confirmed(const ProjectDeleteArgs& args, Context& context);
}  // namespace delete_cmd

namespace states {
struct ProjectStatesArgs {
  std::string short_name;
  bool json = false;
  friend bool operator==(const ProjectStatesArgs&, const ProjectStatesArgs&) = default;
};
cli::Row row();
void run(const ProjectStatesArgs& args, Context& context);
}  // namespace states

}  // namespace tix::commands::project
