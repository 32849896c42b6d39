/*
 * Attaches an existing custom field to a project, or one to be created first when a type is given.
 * The arguments become a plan that names the field, its type and its bundle; a dry run prints that
 * plan and stops, while a real run hands it to the attach call. Output is JSON, or one line that
 * mentions the bundle if there is one.
 */
#include <tix/commands/project/fields.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <youtrack_client/api/attach_field.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::fields::add {

cli::Row row() {
  return cli::leaf<ProjectFieldsAddArgs>(
             "add", "Attach an existing instance-level custom field to a project", run)
      .arg(cli::positional(&ProjectFieldsAddArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::option(&ProjectFieldsAddArgs::field, "field", "FIELD",
                       "Name of the instance-level custom field to attach (e.g. \"AI Agent\")")
               .required_())
      .arg(cli::option(&ProjectFieldsAddArgs::bundle, "bundle", "BUNDLE",
                       "Bundle to back the field with, by name or id. Defaults to the bundle every "
                       "other project already attaches this field with, and errors when they "
                       "differ"))
      .arg(cli::flag(&ProjectFieldsAddArgs::empty_allowed, "empty-allowed",
                     "Allow the field to be empty on an issue (default: required)"))
      .arg(cli::option(&ProjectFieldsAddArgs::create_type, "create-type", "CREATE_TYPE",
                       "Create the instance-level field first when no field of that name exists, "
                       "using this YouTrack field type (e.g. \"enum[1]\", \"state[1]\", "
                       "\"integer\")"))
      .arg(cli::flag(&ProjectFieldsAddArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

void run(const ProjectFieldsAddArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto phrase = [&] {
    return fmt::format("attach field '{}' to {}", args.field, args.short_name);
  };
  // Field, bundle and creation type are settled here, ahead of the dry-run branch, so a problem
  // found in planning ends both kinds of run in the same way.
  const auto plan = common::with_context_lazy(phrase, [&] {
    return api::plan_attach_project_custom_field(client, args.short_name, args.field, args.bundle,
                                                 args.create_type, args.empty_allowed);
  });
  if (context.dry_run) {
    // The resolved part shows what the names given on the command line turned into, next to the
    // request itself.
    Json resolved = Json::object();
    resolved["field"] = plan.field_name;
    resolved["field_id"] = plan.field_id;
    resolved["value_type"] = plan.value_type;
    resolved["bundle"] = plan.bundle_name;
    resolved["bundle_id"] = plan.bundle_id;
    // Creating the field is a request of its own, so it is shown beside the attach request rather
    // than in its payload. For a create type of "integer" the entry holds the endpoint, the field
    // name and a fieldType of {"id": "integer"}. Without a create type the key is left out.
    if (plan.create_type) {
      Json prototype = Json::object();
      prototype["endpoint"] = "POST /api/admin/customFieldSettings/customFields";
      prototype["name"] = plan.field_name;
      prototype["fieldType"] = Json{{"id", *plan.create_type}};
      resolved["create_prototype"] = std::move(prototype);
    }
    // The endpoint and body come from the plan, and resolved is moved because nothing needs it
    // afterwards.
    emit_dry_run_mutation_with(context, args.json, "fields-add", args.short_name, plan.endpoint(),
                               plan.body(), std::move(resolved));
    return;
  }
  // Takes the plan as it stands, so the attach call gets the choices made above and not the raw
  // arguments.
  const auto attached = common::with_context_lazy(
      phrase, [&] { return api::attach_project_custom_field(client, plan); });
  // JSON comes before the quiet test and is therefore printed even in quiet mode.
  if (args.json) {
    context.out << youtrack_client::json::to_pretty(attached) << '\n';
    return;
  }
  if (context.quiet) {
    return;
  }
  // An empty bundle name means there is no bundle to report, and the shorter sentence avoids
  // printing "with bundle  ()".
  if (attached.bundle_name.empty()) {
    context.out << fmt::format("Attached field {} to {}.\n", attached.name, args.short_name);
  } else {
    context.out << fmt::format("Attached field {} to {} with bundle {} ({}).\n", attached.name,
                               args.short_name, attached.bundle_name, attached.bundle_id);
  }
}

}  // namespace tix::commands::project::fields::add
