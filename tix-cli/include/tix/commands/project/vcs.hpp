#pragma once
// `tix project vcs`: a project's VCS integration processors. Every write posts the project's
// whole processor list back, so list, show, add, update and delete are the only operations.

#include <optional>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::project::vcs {

cli::Row row();

// The type without its "...Processor" suffix for the table ("GiteaChangesProcessor" ->
// "Gitea"); a suffix that is the whole type is kept.
std::string_view short_processor_type(std::string_view type);

namespace list {
struct ProjectVcsListArgs {
  std::string short_name;
  bool enabled_only = false;
  bool json = false;
  friend bool operator==(const ProjectVcsListArgs&, const ProjectVcsListArgs&) = default;
};
cli::Row row();
void run(const ProjectVcsListArgs& args, Context& context);
}  // namespace list

namespace show {
struct ProjectVcsShowArgs {
  std::string short_name;
  std::string id;
  bool json = false;
  friend bool operator==(const ProjectVcsShowArgs&, const ProjectVcsShowArgs&) = default;
};
cli::Row row();
void run(const ProjectVcsShowArgs& args, Context& context);
}  // namespace show

namespace add {
struct ProjectVcsAddArgs {
  std::string short_name;
  std::string server;
  std::string path;
  std::optional<std::string> branch_spec;
  bool disabled = false;
  bool json = false;
  friend bool operator==(const ProjectVcsAddArgs&, const ProjectVcsAddArgs&) = default;
};
cli::Row row();
void run(const ProjectVcsAddArgs& args, Context& context);
}  // namespace add

namespace update {
struct ProjectVcsUpdateArgs {
  std::string short_name;
  std::string id;
  std::optional<bool> enabled;
  std::optional<std::string> path;
  std::optional<std::string> branch_spec;
  bool json = false;
  friend bool operator==(const ProjectVcsUpdateArgs&, const ProjectVcsUpdateArgs&) = default;
};
cli::Row row();
void run(const ProjectVcsUpdateArgs& args, Context& context);
}  // namespace update

namespace delete_cmd {
struct ProjectVcsDeleteArgs {
  std::string short_name;
  std::string id;
  bool json = false;
  friend bool operator==(const ProjectVcsDeleteArgs&, const ProjectVcsDeleteArgs&) = default;
};
cli::Row row();
void run(const ProjectVcsDeleteArgs& args, Context& context);
}  // namespace delete_cmd

}  // namespace tix::commands::project::vcs
