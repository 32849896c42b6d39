/*
 * Charts a set of issues as a timeline with dates, estimations and links. The run turns the
 * arguments into a selector, by query or by explicit ids, and into a configuration of field and
 * link names, then hands both to build_timeline. The dates and relations are worked out there; the
 * code here only picks the input and prints the result as JSON or a table, with a dash for each
 * absent value.
 */
#include <tix/commands/issue.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/presentation.hpp>
#include <youtrack_client/api/timeline.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::issue::timeline {

using Args = IssueTimelineArgs;

namespace {

// Limit handed to compact_text for the summary column, so long titles don't crowd out the other
// eight columns. JSON output doesn't use it.
constexpr std::size_t k_summary_budget = 40;

// Only an absent value becomes a dash; a present but empty string is returned as it is.
std::string or_dash(const std::optional<std::string>& value) {
  return value ? *value : "-";
}

// Gives the list cells of the table: A-1 and A-2 become "A-1, A-2", and an empty list becomes a
// dash.
std::string joined_or_dash(const std::vector<std::string>& ids) {
  return ids.empty() ? "-" : fmt::format("{}", fmt::join(ids, ", "));
}

}  // namespace

// The field and link names all carry defaults, so run can copy them without checking whether they
// were given. The query and the ids exclude each other here, but the parser accepts a command with
// neither; run handles that case.
cli::Row row() {
  return cli::leaf<Args>("timeline",
                         "Compute a Gantt/timeline model for a set of issues (or a query)", run)
      .alias("gantt")
      .arg(cli::positional(&Args::issue_ids, "ISSUE_IDS",
                           "Issue ids to chart. Mutually exclusive with --query"))
      .arg(cli::option(&Args::query, "query", "QUERY",
                       "YouTrack search query to resolve the issue set instead of explicit ids")
               .short_('q')
               .conflicts_with(&Args::issue_ids))
      .arg(cli::option(&Args::start_field, "start-field", "START_FIELD",
                       "Start-date custom field name (YouTrack Gantt default)")
               .default_("Start date"))
      .arg(cli::option(&Args::estimation_field, "estimation-field", "ESTIMATION_FIELD",
                       "Estimation/duration custom field name")
               .default_("Estimation"))
      .arg(cli::option(&Args::due_field, "due-field", "DUE_FIELD",
                       "Stored due-date custom field name (preferred over a computed end)")
               .default_("Due date"))
      .arg(cli::option(&Args::assignee_field, "assignee-field", "ASSIGNEE_FIELD",
                       "Assignee (people) custom field name")
               .default_("Assignee"))
      .arg(cli::option(&Args::dependency_link, "dependency-link", "DEPENDENCY_LINK",
                       "Dependency link verb (YouTrack Gantt default)")
               .default_("depends on"))
      .arg(cli::option(&Args::aggregation_link, "aggregation-link", "AGGREGATION_LINK",
                       "Aggregation (parent/child) link verb (YouTrack Gantt default)")
               .default_("parent for"))
      .arg(cli::option(&Args::minutes_per_day, "minutes-per-day", "MINUTES_PER_DAY",
                       "Working minutes per day used to turn an estimation into a calendar span")
               .default_("480"))
      .arg(cli::flag(&Args::json, "json", "Emit JSON instead of a table"));
}

void run(const Args& args, Context& context) {
  namespace api = youtrack_client::api;
  const auto active = context.load_active();
  api::TimelineSelector selector;
  // The test is for the presence of the option, not for its content. With neither a query nor ids
  // the command fails here, before a client is created.
  if (args.query) {
    selector = api::TimelineSelector::from_query(*args.query);
  } else if (!args.issue_ids.empty()) {
    selector = api::TimelineSelector::from_ids(args.issue_ids);
  } else {
    common::fail("provide one or more issue ids or --query");
  }
  // Designated initializers must follow the declaration order of the struct's members, so a new
  // setting has to be placed accordingly. With the default of 480 minutes per day, an estimation
  // of 960 minutes amounts to two working days.
  const youtrack_client::models::TimelineConfig config{
      .start_date_field = args.start_field,
      .estimation_field = args.estimation_field,
      .due_date_field = args.due_field,
      .assignee_field = args.assignee_field,
      .dependency_link = args.dependency_link,
      .aggregation_link = args.aggregation_link,
      .minutes_per_day = args.minutes_per_day,
  };
  const auto client = context.client(active.config);
  const auto timeline = common::with_context(
      "build timeline", [&] { return api::build_timeline(client, selector, config); });
  // JSON is written before the empty check, so a script receives a serialized timeline even when
  // no issue matched, never the "No issues." sentence.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(timeline), context.out);
    return;
  }
  if (timeline.entries.empty()) {
    context.out << "No issues.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(timeline.entries.size());
  for (const auto& e : timeline.entries) {
    // The cells must stay in the order of the header passed to print_table below. The estimation
    // is tested for presence, so a stored 0 prints as "0" and only a missing one as a dash.
    rows.push_back({e.id, presentation::compact_text(e.summary, k_summary_budget),
                    or_dash(e.start_date), or_dash(e.end_date),
                    e.estimation_minutes ? std::to_string(*e.estimation_minutes) : "-",
                    or_dash(e.assignee), joined_or_dash(e.dependencies), or_dash(e.parent),
                    joined_or_dash(e.children)});
  }
  output::print_table({"ID", "SUMMARY", "START", "END", "EST (MIN)", "ASSIGNEE", "DEPENDS ON",
                       "PARENT", "CHILDREN"},
                      rows, context.out, context.terminal_width);
}

}  // namespace tix::commands::issue::timeline
