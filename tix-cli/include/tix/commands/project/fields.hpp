#pragma once
// `tix project fields`: the custom fields attached to a project. Named with a short name (or
// alone) it lists them; its subcommands list, attach and detach.

#include <optional>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::project::fields {

// The command itself (the bare listing) with its subcommands.
cli::Row row();

struct ProjectFieldsArgs {
  std::optional<std::string> short_name;
  bool json = false;
  friend bool operator==(const ProjectFieldsArgs&, const ProjectFieldsArgs&) = default;
};
// The bare form: the listing of `short_name`, which it requires.
void run(const ProjectFieldsArgs& args, Context& context);

// FIELD, TYPE, BUNDLE, BUNDLE ID, CAN BE EMPTY, ID; or JSON.
void list_fields(Context& context, const youtrack_client::client::Client& client,
                 const std::string& short_name, bool json);

namespace list {
struct ProjectFieldsListArgs {
  std::string short_name;
  bool json = false;
  friend bool operator==(const ProjectFieldsListArgs&, const ProjectFieldsListArgs&) = default;
};
cli::Row row();
void run(const ProjectFieldsListArgs& args, Context& context);
}  // namespace list

namespace add {
struct ProjectFieldsAddArgs {
  std::string short_name;
  std::string field;
  std::optional<std::string> bundle;
  bool empty_allowed = false;
  std::optional<std::string> create_type;
  bool json = false;
  friend bool operator==(const ProjectFieldsAddArgs&, const ProjectFieldsAddArgs&) = default;
};
cli::Row row();
void run(const ProjectFieldsAddArgs& args, Context& context);
}  // namespace add

namespace remove {
struct ProjectFieldsRemoveArgs {
  std::string short_name;
  std::string field;
  bool yes = false;
  bool json = false;
  friend bool operator==(const ProjectFieldsRemoveArgs&, const ProjectFieldsRemoveArgs&) = default;
};
cli::Row row();
void run(const ProjectFieldsRemoveArgs& args, Context& context);
// --yes goes ahead; --json without it is refused; otherwise the prompt decides.
bool confirmed(const ProjectFieldsRemoveArgs& args, Context& context);
}  // namespace remove

}  // namespace tix::commands::project::fields
