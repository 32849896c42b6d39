/*
 * Gives the fields command a default action next to its list, add and remove subcommands: called
 * with a project short name, it lists that project's custom fields. The listing itself lives in
 * one function that the list subcommand calls too, so both print the same output.
 */
#include <tix/commands/project/fields.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/project_fields.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::fields {

// The short name is not marked required here, because the group must also parse when a subcommand
// follows; run() checks for it instead.
cli::Row row() {
  return cli::group_with_args(
      cli::leaf<ProjectFieldsArgs>("fields",
                                   "List and manage the custom fields attached to a project", run)
          .arg(cli::positional(&ProjectFieldsArgs::short_name, "SHORT_NAME",
                               "Project short name (e.g. \"ABC\"). Same as `project fields list "
                               "<SHORT_NAME>`"))
          .arg(cli::flag(&ProjectFieldsArgs::json, "json", "Emit JSON instead of a table")),
      {list::row(), add::row(), remove::row()});
}

void run(const ProjectFieldsArgs& args, Context& context) {
  const auto active = context.load_active();
  // The dereference below relies on common::fail not returning. The config is loaded first, so a
  // config error is reported ahead of a missing name.
  if (!args.short_name) {
    common::fail("a project short name is required (see `tix project fields --help`)");
  }
  list_fields(context, context.client(active.config), *args.short_name, args.json);
}

void list_fields(Context& context, const youtrack_client::client::Client& client,
                 const std::string& short_name, bool json) {
  const auto attached = common::with_context_lazy(
      [&] { return fmt::format("list custom fields for {}", short_name); },
      [&] { return youtrack_client::api::list_project_custom_fields(client, short_name); });
  // Tested before the empty case, so a project without fields yields JSON and not the sentence.
  if (json) {
    context.out << youtrack_client::json::to_pretty(attached) << '\n';
    return;
  }
  if (attached.empty()) {
    context.out << fmt::format("No custom fields attached to {}.\n", short_name);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(attached.size());
  for (const auto& f : attached) {
    // The order of the cells must match the headers below. A field that must have a value gets a
    // blank cell instead of "no".
    rows.push_back(
        {f.name, f.value_type, f.bundle_name, f.bundle_id, f.can_be_empty ? "yes" : "", f.id});
  }
  output::print_table({"FIELD", "TYPE", "BUNDLE", "BUNDLE ID", "CAN BE EMPTY", "ID"}, rows,
                      context.out);
}

}  // namespace tix::commands::project::fields
