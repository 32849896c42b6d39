/*
 * Adds or removes a link between two issues by sending YouTrack a text command. `link_row` and
 * `unlink_row` share one argument layout and both end in `run_link`, differing in a flag.
 * `run_link` fetches the known link types, lets `resolve_link_verb` turn the user's text into a
 * verb, builds the command from it, and applies or previews that command. The verb must be
 * resolved first because the command text consists of it and the target id.
 */
#include <tix/commands/issue.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <common/text.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/api/links.hpp>

#include "shared.hpp"

namespace tix::commands::issue::link {

using Args = IssueLinkArgs;

namespace {

namespace yc = youtrack_client;

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return common::text::ascii_iequals(a, b);
}

// Treats an absent verb and an empty one alike. Callers dereference the optional only after this
// test.
bool usable(const std::optional<std::string>& verb) {
  return verb && !verb->empty();
}

// Holds the arguments common to both commands, so an option added here appears in `link` and
// `unlink` alike.
cli::Row mode_row(std::string name, std::string about, cli::Leaf<Args>::Run run) {
  return cli::leaf<Args>(std::move(name), std::move(about), run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "Source issue").required_())
      .arg(cli::option(&Args::link_type, "type", "LINK_TYPE",
                       "Link type (e.g. \"relates\", \"depends on\", \"subtask of\")")
               .default_("relates"))
      .arg(cli::positional(&Args::target_id, "TARGET_ID", "Target issue id").required_())
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

}  // namespace

cli::Row link_row() {
  // The handler takes only the arguments and the context, so a small lambda supplies the
  // direction; false means link.
  return mode_row("link", "Link or unlink an issue to another issue",
                  [](const Args& args, Context& context) { run_link(args, context, false); });
}

cli::Row unlink_row() {
  return mode_row("unlink", "Remove a link from an issue",
                  [](const Args& args, Context& context) { run_link(args, context, true); });
}

// Finds the verb for the user's text, ignoring ASCII case and surrounding spaces, and returns it
// in the server's spelling. For a type named "Depend" with the verbs "is required for" and
// "depends on", the input "DEPENDS ON" gives "depends on", and "depend" gives "is required for".
std::string resolve_link_verb(std::string_view input,
                              const std::vector<yc::models::IssueLinkType>& types) {
  const std::string_view wanted = common::text::trim(input);
  if (wanted.empty()) {
    common::fail("link type must not be empty");
  }
  // Verbs of all types are tried before any type name, so a verb in a later type wins over an
  // equal name in an earlier one. This matters because the verb also fixes the link's direction.
  for (const auto& type : types) {
    for (const auto* verb : {&type.source_to_target, &type.target_to_source}) {
      if (usable(*verb) && same_ignoring_ascii_case(**verb, wanted)) {
        return **verb;
      }
    }
  }
  for (const auto& type : types) {
    if (same_ignoring_ascii_case(type.name, wanted)) {
      // A name says nothing about direction, so the source-to-target verb is used; a type without
      // one falls back to its lowercased name.
      return usable(type.source_to_target) ? *type.source_to_target
                                           : common::text::to_lower(type.name);
    }
  }
  std::vector<std::string> verbs;
  for (const auto& type : types) {
    if (usable(type.source_to_target)) {
      verbs.push_back(*type.source_to_target);
    }
  }
  // `std::unique` removes only neighbouring duplicates, so the list must be sorted first.
  std::sort(verbs.begin(), verbs.end());
  verbs.erase(std::unique(verbs.begin(), verbs.end()), verbs.end());
  common::fail("link type '{}' not found; available: {}", input,
               verbs.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(verbs, ", ")));
}

void run_link(const Args& args, Context& context, bool unlink) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Done in a dry run too, since the preview shows the resolved command. An unknown link type is
  // therefore refused in a preview as well.
  const auto types = common::with_context("fetch /api/issueLinkTypes to resolve link-type verb",
                                          [&] { return yc::api::list_link_types(client); });
  const std::string verb = resolve_link_verb(args.link_type, types);
  // For the verb "depends on" and target ABC-2 this gives "depends on ABC-2", or "remove depends
  // on ABC-2" when unlinking.
  const std::string command = unlink ? fmt::format("remove {} {}", verb, args.target_id)
                                     : fmt::format("{} {}", verb, args.target_id);
  if (!context.dry_run) {
    common::with_context_lazy(
        [&] { return fmt::format("apply `{}` to {}", command, args.issue_id); },
        [&] { yc::api::apply_command_one(client, args.issue_id, command); });
  }
  if (args.json) {
    output::Json fields = output::Json::object();
    // Holds the text as the user typed it, while "verb" holds what it resolved to.
    fields["link_type"] = args.link_type;
    fields["verb"] = verb;
    fields["command"] = command;
    fields["target"] = args.target_id;
    output::print_json(output::mutation_result("issue", args.issue_id, unlink ? "unlink" : "link",
                                               fields, context.dry_run, true),
                       context.out);
    return;
  }
  say(context, context.dry_run ? fmt::format("DRY-RUN: would {} {} with `{}`.",
                                             unlink ? "unlink" : "link", args.issue_id, command)
                               : fmt::format("{} {} {} {}.", unlink ? "Unlinked" : "Linked",
                                             args.issue_id, verb, args.target_id));
}

}  // namespace tix::commands::issue::link
