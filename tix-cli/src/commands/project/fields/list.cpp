/*
 * Declares the list leaf, where the project short name is required, and passes it on to the shared
 * list_fields.
 */
#include <tix/commands/project/fields.hpp>

namespace tix::commands::project::fields::list {

cli::Row row() {
  return cli::leaf<ProjectFieldsListArgs>(
             "list", "List the custom fields attached to a project, with their bundles", run)
      .arg(cli::positional(&ProjectFieldsListArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::flag(&ProjectFieldsListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ProjectFieldsListArgs& args, Context& context) {
  const auto active = context.load_active();
  // Needs no check on the name, unlike the parent command, because the row marks it as required.
  list_fields(context, context.client(active.config), args.short_name, args.json);
}

}  // namespace tix::commands::project::fields::list
