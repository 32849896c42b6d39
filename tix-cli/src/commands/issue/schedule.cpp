/*
 * Writes an issue's start date, due date or both into date custom fields. `run` requires at least
 * one date and then calls the local `write` for each side, which skips a missing date, performs
 * the update unless this is a dry run, and records the field and date. The recorded pairs then
 * feed the JSON envelope or the status line, so both report the same list.
 */
#include <tix/commands/issue.hpp>

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/issue_fields.hpp>

#include "shared.hpp"

namespace tix::commands::issue::schedule {

using Args = IssueScheduleArgs;

cli::Row row() {
  return cli::leaf<Args>("schedule",
                         "Set an issue's schedule dates (start / due date custom fields)", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::option(&Args::start_date, "start-date", "START_DATE",
                       "Start date as `YYYY-MM-DD` (UTC)"))
      .arg(cli::option(&Args::due_date, "due-date", "DUE_DATE", "Due date as `YYYY-MM-DD` (UTC)"))
      .arg(cli::option(&Args::start_field, "start-field", "START_FIELD",
                       "Override the start-date custom field name")
               .default_("Start date"))
      .arg(cli::option(&Args::due_field, "due-field", "DUE_FIELD",
                       "Override the due-date custom field name")
               .default_("Due date"))
      .arg(cli::flag(&Args::json, "json",
                     "Emit a JSON envelope describing the action instead of a status line"));
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  // Checked before the client, so the refusal needs no working instance.
  if (!args.start_date && !args.due_date) {
    common::fail("pass at least one of --start-date / --due-date");
  }
  const auto client = context.client(active.config);
  // Keeps the fields in the order they were handled, start before due, and holds only the dates
  // the user passed.
  std::vector<std::pair<std::string, std::string>> pairs;
  // One path for both dates. The field name comes separately because either one can be overridden
  // by an option.
  const auto write = [&](const std::string& field, const std::optional<std::string>& date) {
    if (!date) {
      return;
    }
    if (!context.dry_run) {
      common::with_context_lazy(
          [&] { return fmt::format("set {} on {}", field, args.issue_id); },
          [&] { youtrack_client::api::set_date_field(client, args.issue_id, field, *date); });
    }
    // Recorded after the update, so a call that throws adds no pair. In a dry run the pair is
    // still added, which is how the preview knows what to list.
    pairs.emplace_back(field, *date);
  };
  // Two separate updates, start date first. If the second one throws, the first has already been
  // sent and no summary is printed.
  write(args.start_field, args.start_date);
  write(args.due_field, args.due_date);
  if (args.json) {
    // An array of objects rather than one object keyed by field name, so it keeps the order and
    // would still hold both entries if the two options named the same field.
    output::Json fields = output::Json::array();
    for (const auto& [field, date] : pairs) {
      output::Json entry = output::Json::object();
      entry["field"] = field;
      entry["date"] = date;
      fields.push_back(std::move(entry));
    }
    output::Json extra = output::Json::object();
    extra["fields"] = std::move(fields);
    output::print_json(
        output::mutation_result("issue", args.issue_id, "schedule", extra, context.dry_run, true),
        context.out);
    return;
  }
  std::vector<std::string> texts;
  for (const auto& [field, date] : pairs) {
    texts.push_back(fmt::format("{}={}", field, date));
  }
  // Joins the pairs for the status line, as in "Start date=YYYY-MM-DD, Due date=YYYY-MM-DD"; with
  // one date there is no comma.
  const std::string listed = fmt::format("{}", fmt::join(texts, ", "));
  say(context, context.dry_run ? fmt::format("DRY-RUN: would set {} on {}.", listed, args.issue_id)
                               : fmt::format("Scheduled {} ({}).", args.issue_id, listed));
}

}  // namespace tix::commands::issue::schedule
