/*
 * Lists issues matching filters or a raw query, as a table or as JSON. The run builds the query
 * text, fetches either one page or the full result, sorts the issues by project and number unless
 * grouping is off, and then renders them. Grouping comes before the choice of format, so both
 * outputs share the same order. The id helpers treat the last dash as the border between project
 * key and issue number.
 */
#include <tix/commands/list.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/log.hpp>
#include <common/text.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>
#include <youtrack_client/query.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::list {

namespace {

namespace models = youtrack_client::models;

constexpr std::string_view k_log_target = "tix::commands::list";

// Cuts at the last dash, so "MY-APP-7" gives "MY-APP"; an id without a dash is returned whole. The
// result is a view into the given id and is valid only as long as that text.
std::string_view project_key(std::string_view id) {
  const auto dash = id.rfind('-');
  return dash == std::string_view::npos ? id : id.substr(0, dash);
}

// Keeps the difference between absent and empty text. The view borrows from the argument, which
// must therefore outlive it; here the strings belong to the ListArgs passed to issue_query.
std::optional<std::string_view> as_view(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  return std::string_view(*text);
}

// A raw query with visible text wins and is returned trimmed, ignoring the board and
// include_resolved. A blank one falls through to the query built from the filters, as if it had
// not been given.
std::string issue_query(const ListArgs& args, std::string_view board) {
  if (args.query) {
    const auto trimmed = common::text::trim(*args.query);
    if (!trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  // An empty board name is passed on as absent, not as an empty filter value.
  std::optional<std::string_view> board_arg;
  if (!board.empty()) {
    board_arg = board;
  }
  return youtrack_client::query::build_query(as_view(args.sprint), as_view(args.assignee),
                                             as_view(args.issue_type), board_arg,
                                             args.include_resolved);
}

std::string or_placeholder(std::string text, std::string_view placeholder) {
  return text.empty() ? std::string(placeholder) : text;
}

// Reads a custom field as text for one table cell. The names are alternative spellings of the same
// field, and an empty result is replaced by the placeholder.
std::string field_text(const models::Issue& issue, std::initializer_list<std::string_view> names,
                       std::string_view placeholder) {
  return or_placeholder(
      youtrack_client::output::custom_field_presentation(issue.custom_fields, names), placeholder);
}

// Joins the names with commas, as in "Sprint 1, Sprint 2". The placeholder depends on the list
// being empty, not on the joined text.
std::string sprint_names(const models::Issue& issue) {
  std::string joined;
  for (const auto& sprint : issue.sprints) {
    if (!joined.empty()) {
      joined += ", ";
    }
    joined += sprint.name;
  }
  return issue.sprints.empty() ? "N/A" : joined;
}

}  // namespace

// Reads the number after the last dash, so "ABC-12" gives 12. An id with no dash, no digits,
// trailing characters or a number too large for 64 bits gives 0, which sorts before the positive
// numbers of its project.
std::uint64_t issue_number(std::string_view id) {
  const auto dash = id.rfind('-');
  if (dash == std::string_view::npos) {
    return 0;
  }
  std::string_view digits = id.substr(dash + 1);
  // std::from_chars doesn't accept a leading plus sign, so one is removed by hand: "ABC-+5" gives
  // 5.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    return 0;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character it can't use and still reports success, so "12x" would
  // pass as 12 without the check that the whole text was consumed.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return 0;
  }
  return value;
}

// Sorts in place by project key, then by issue number, which makes the issues of a project
// adjacent. With None the server's order is left untouched.
void apply_grouping(std::vector<models::Issue>& issues, ListGroupBy group_by) {
  if (group_by == ListGroupBy::None) {
    return;
  }
  // Comparing numbers instead of text puts ABC-2 before ABC-10. The stable sort keeps the fetched
  // order for ties, such as two ids of one project whose numbers both read as 0.
  std::stable_sort(issues.begin(), issues.end(),
                   [](const models::Issue& a, const models::Issue& b) {
                     const auto ka = project_key(a.id_readable);
                     const auto kb = project_key(b.id_readable);
                     if (ka != kb) {
                       return ka < kb;
                     }
                     return issue_number(a.id_readable) < issue_number(b.id_readable);
                   });
}

void render_issues_table(const std::vector<models::Issue>& issues, std::ostream& out) {
  const std::vector<std::string> header = {
      "#", "ID", "Type", "Status", "Estimation", "Spent Time", "Sprint", "Assignee", "Title"};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(issues.size());
  // The first column counts from 1 in the order of the given vector, so it numbers the rows after
  // grouping and is unrelated to the issue ids.
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const auto& issue = issues[i];
    rows.push_back({
        std::to_string(i + 1),
        issue.id_readable,
        field_text(issue, {"Type"}, "N/A"),
        field_text(issue, {"State"}, "N/A"),
        field_text(issue, {"Estimation"}, "N/A"),
        field_text(issue, {"Spent time"}, "N/A"),
        sprint_names(issue),
        field_text(issue, {"Assignee", "Assignee(s)"}, "unassigned"),
        issue.summary,
    });
  }
  output::print_table(header, rows, out);
  // Printed even when nothing matched: 0 gives "0 issues", 1 gives "1 issue".
  out << fmt::format("{} issue{}\n", issues.size(), issues.size() == 1 ? "" : "s");
}

// Flattens an issue into one JSON object, with each custom field as a top-level key beside the
// fixed ones. The raw field array is added only on request and doesn't replace the flattened keys.
output::Json list_row(const models::Issue& issue, bool with_custom_fields) {
  output::Json row = output::Json::object();
  row["idReadable"] = issue.id_readable;
  row["summary"] = issue.summary;
  // These keys belong to the row itself. A custom field with one of these names is left out of the
  // flattened keys, so it can't overwrite the issue's own data; a new fixed key should be added
  // here too. The match is exact, so a field called "Summary" is still written.
  static constexpr std::array<std::string_view, 4> k_reserved = {"idReadable", "customFields",
                                                                 "summary", "sprints"};
  for (const auto& field : issue.custom_fields) {
    if (field.name.empty() ||
        std::find(k_reserved.begin(), k_reserved.end(), field.name) != k_reserved.end()) {
      continue;
    }
    // A repeated name keeps its first position and takes the later value.
    row[field.name] = youtrack_client::output::custom_field_value_presentation(field);
  }
  // Written after the loop, so the sprints follow the custom fields when the object keeps
  // insertion order.
  row["sprints"] = youtrack_client::json::to_value(issue.sprints);
  if (with_custom_fields) {
    row["customFields"] = youtrack_client::json::to_value(issue.custom_fields);
  }
  return row;
}

// The raw query conflicts with the sprint, assignee and type filters, but not with
// --include-resolved, which only affects a query built from filters. The hidden --all flag is
// still accepted, yet run never reads it.
cli::Row row() {
  return cli::leaf<ListArgs>("list", "List issues with optional filters", run)
      .arg(cli::option(&ListArgs::sprint, "sprint", "SPRINT", "Sprint name to filter by")
               .short_('s')
               .conflicts_with(&ListArgs::query))
      .arg(cli::option(&ListArgs::assignee, "assignee", "ASSIGNEE",
                       "Assignee filter (\"me\", \"unassigned\", or a username)")
               .short_('a')
               .conflicts_with(&ListArgs::query))
      .arg(cli::option(&ListArgs::issue_type, "type", "ISSUE_TYPE",
                       "Issue type filter (e.g. Bug, Task)")
               .short_('t')
               .conflicts_with(&ListArgs::query))
      .arg(cli::option(&ListArgs::query, "query", "QUERY",
                       "Raw YouTrack search query (bypasses --sprint / --assignee / --type)")
               .short_('q')
               .conflicts_with(&ListArgs::sprint, &ListArgs::assignee, &ListArgs::issue_type))
      .arg(cli::option(&ListArgs::top, "top", "TOP",
                       "Return at most this many issues in a single request (disables "
                       "auto-pagination)")
               .conflicts_with(&ListArgs::all))
      .arg(cli::option(&ListArgs::skip, "skip", "SKIP",
                       "Skip this many issues before returning the page (disables "
                       "auto-pagination)")
               .conflicts_with(&ListArgs::all))
      .arg(cli::flag(&ListArgs::all, "all",
                     "No-op: auto-pagination is now the default. Kept for backwards compatibility")
               .hidden_()
               .conflicts_with(&ListArgs::top, &ListArgs::skip))
      .arg(cli::flag(&ListArgs::include_resolved, "include-resolved",
                     "Include resolved (closed) issues. Default hides them via the `#Unresolved` "
                     "filter"))
      .arg(cli::option(&ListArgs::group_by, "group-by", "GROUP_BY",
                       "Group rows by the given key before rendering. Default groups by project",
                       std::vector<cli::Choice<ListGroupBy>>{
                           {"project", ListGroupBy::Project,
                            "Group rows by project (extracted from the issue id prefix). Default"},
                           {"none", ListGroupBy::None,
                            "Preserve the server's response order; no grouping"}})
               .default_("project"))
      .arg(cli::flag(&ListArgs::custom_fields, "custom-fields",
                     "In --json output, also include the raw `customFields` array per issue. "
                     "Custom fields are always emitted as flattened top-level keys; this flag "
                     "adds the original array on top, it does not replace the flattened keys"))
      .arg(cli::flag(&ListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const ListArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  // The configured board takes part in the filter without any option being typed, and the debug
  // line below records the final query, which helps to explain an unexpected result.
  const std::string query = issue_query(args, active.config.board_name);
  common::log::debug(k_log_target, "issue query", {{"query", std::string_view(query)}});

  std::vector<models::Issue> issues;
  // Either option alone selects the single-page request, and the other is passed along unset.
  // Without both, the full result is fetched.
  if (args.top || args.skip) {
    issues = common::with_context("fetch issues page", [&] {
      return youtrack_client::api::fetch_issues_page(client, query, args.top, args.skip);
    });
  } else {
    issues = common::with_context(
        "fetch issues", [&] { return youtrack_client::api::fetch_issues_all(client, query, 100); });
  }
  apply_grouping(issues, args.group_by);

  if (args.json) {
    // The whole array is turned into text before anything is written, so a failure while
    // serializing leaves no half-finished JSON on the output.
    const auto rows = common::with_context("serialize issues as JSON", [&] {
      output::Json array = output::Json::array();
      for (const auto& issue : issues) {
        array.push_back(list_row(issue, args.custom_fields));
      }
      return output::pretty_json(array);
    });
    out << rows << '\n';
    return;
  }
  render_issues_table(issues, out);
}

}  // namespace tix::commands::list
