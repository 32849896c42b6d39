/*
 * Detaches a custom field, found by name, from a project. A dry run resolves the field and shows
 * the request without asking, while a real run asks first and only then resolves and detaches.
 * Both paths use the same resolver, which gives the project id together with the field.
 */
#include <tix/commands/project/fields.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/commands/project.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/project_fields.hpp>

namespace tix::commands::project::fields::remove {

cli::Row row() {
  return cli::leaf<ProjectFieldsRemoveArgs>("remove", "Detach a custom field from a project", run)
      .arg(cli::positional(&ProjectFieldsRemoveArgs::short_name, "SHORT_NAME", "").required_())
      .arg(cli::option(&ProjectFieldsRemoveArgs::field, "field", "FIELD",
                       "Name of the attached field to detach")
               .required_())
      .arg(cli::flag(&ProjectFieldsRemoveArgs::yes, "yes", "Skip the confirmation prompt"))
      .arg(cli::flag(&ProjectFieldsRemoveArgs::json, "json",
                     "Emit JSON instead of a one-line confirmation"));
}

// The question names both the field and the project as typed, since nothing has been resolved when
// it is asked.
bool confirmed(const ProjectFieldsRemoveArgs& args, Context& context) {
  return output::confirm_unless_json(
      "project fields remove", args.json,
      fmt::format("Detach field {} from {}? [y/N] ", args.field, args.short_name), args.yes,
      context.in, context.out);
}

void run(const ProjectFieldsRemoveArgs& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto phrase = [&] {
    return fmt::format("detach field '{}' from {}", args.field, args.short_name);
  };
  if (context.dry_run) {
    // The lookup is needed because the endpoint takes the field's id, and the user gave only its
    // name. The pair's second half is the field.
    const auto found = common::with_context_lazy(phrase, [&] {
      return api::resolve_project_custom_field(client, args.short_name, args.field);
    });
    // Detaching sends no body, hence the null payload.
    emit_dry_run_mutation_with(context, args.json, "fields-remove", args.short_name,
                               api::detach_field_endpoint(args.short_name, found.second.id),
                               nullptr);
    return;
  }
  // A refusal ends the command normally, before any lookup or change.
  if (!confirmed(args, context)) {
    return;
  }
  // Lookup and detach share one wrapper, so a field that cannot be resolved and a detach that
  // fails are described by the same phrase.
  const auto detached = common::with_context_lazy(phrase, [&] {
    const auto [project_id, field] =
        api::resolve_project_custom_field(client, args.short_name, args.field);
    return api::detach_project_custom_field(client, project_id, field, args.short_name, args.field);
  });
  if (args.json) {
    // Reports the name and id from the detach result, while the project appears as the user typed
    // it.
    output::print_json(
        output::mutation_result("project", args.short_name, "fields-remove",
                                Json{{"field", detached.name}, {"id", detached.id}}, false, true),
        context.out);
    return;
  }
  // Only the plain confirmation is silenced by quiet; the JSON branch has already returned.
  if (!context.quiet) {
    context.out << fmt::format("Detached field {} from {}.\n", detached.name, args.short_name);
  }
}

}  // namespace tix::commands::project::fields::remove
