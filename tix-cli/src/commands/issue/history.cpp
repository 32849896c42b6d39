/*
 * Prints an issue's activity stream for a time window. `run` checks the limit, parses the two date
 * bounds, chooses the category filter and fetches the activities. They then go out as JSON or
 * through `render`, which writes one line for each activity. `render` shortens the old and new
 * values with `summarize`, which relies on `summarize_one` for single values, and lines up the
 * columns with `pad`.
 */
#include <tix/commands/issue.hpp>

#include <cstddef>
#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/text.hpp>
#include <tix/output.hpp>
#include <tix/presentation.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

#include "commands/dates.hpp"
#include "shared.hpp"

namespace tix::commands::issue::history {

using Args = IssueHistoryArgs;

namespace {

namespace yc = youtrack_client;

// Limit passed to `compact_text` for the removed and the added side separately, so one line can
// hold two texts of this size.
constexpr std::size_t k_value_budget = 60;

// YouTrack refuses an empty category filter, so a call without --category asks for these.
const std::vector<std::string> k_default_categories = {
    "IssueCreatedCategory", "CustomFieldCategory", "SummaryCategory",  "DescriptionCategory",
    "IssueProjectCategory", "CommentsCategory",    "LinksCategory",    "TagsCategory",
    "SprintCategory",       "AttachmentsCategory", "WorkItemCategory",
};

// The text followed by spaces up to `width` characters; a longer text is kept whole.
std::string pad(std::string_view text, std::size_t width) {
  // Width is counted in decoded characters, not bytes, so accented names still line up. "José"
  // takes 5 bytes in UTF-8 but counts as 4, and at width 14 it gets 10 spaces.
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); at += common::text::decode_at(text, at).length) {
    ++characters;
  }
  std::string out(text);
  // The test also protects the subtraction: both numbers are unsigned, so a longer text would wrap
  // around to a huge space count.
  if (characters < width) {
    out.append(width - characters, ' ');
  }
  return out;
}

}  // namespace

cli::Row row() {
  return cli::leaf<Args>(
             "history",
             "Read an issue's activity stream (project moves, field changes, comments, ...)", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::option(
          &Args::categories, "category", "CATEGORIES",
          "YouTrack activity category id, repeatable. Common values: `CustomFieldCategory`, "
          "`IssueProjectCategory`, `CommentsCategory`, `TagsCategory`, `LinksCategory`, "
          "`SprintCategory`. Default: a curated set covering creation, field/summary/description/"
          "project changes, comments, links, tags, sprints, attachments, and work items. The "
          "YouTrack API rejects an empty `categories=` filter, so this default is required "
          "rather than optional"))
      .arg(cli::option(&Args::since, "since", "SINCE",
                       "Lower bound (inclusive) as `YYYY-MM-DD` UTC"))
      .arg(cli::option(&Args::until, "until", "UNTIL",
                       "Upper bound (exclusive) as `YYYY-MM-DD` UTC"))
      .arg(cli::option(&Args::limit, "limit", "LIMIT",
                       "Cap the number of activities returned across pagination")
               .default_("100"))
      .arg(
          cli::flag(&Args::json, "json", "Emit the deserialized array as JSON instead of a table"));
}

// Picks a short label for one value by trying the keys in order and taking the first non-empty
// string. {"name":"Open","localizedName":"Offen"} gives "Offen", because the localized name is
// tried first. Values that are not objects, and objects with none of these keys filled, fall back
// to the client library's general presentation.
std::string summarize_one(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (const char* key : {"shortName", "localizedName", "name", "text"}) {
      const auto it = value.find(key);
      if (it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        return it->get<std::string>();
      }
    }
  }
  return yc::output::presentation(value);
}

// Turns one side of a change into a single cell. Null, an empty array and a value with empty text
// all become "-", so the arrow in the table has something on both sides. An array of two tags
// named "ui" and "api" becomes "ui, api".
std::string summarize(const nlohmann::ordered_json& value) {
  if (value.is_null()) {
    return "-";
  }
  std::string text;
  if (value.is_array()) {
    bool first = true;
    for (const auto& element : value) {
      if (!first) {
        text += ", ";
      }
      first = false;
      text += summarize_one(element);
    }
  } else {
    text = summarize_one(value);
  }
  // Shortening comes after joining, so the limit covers the whole list and not each element.
  return text.empty() ? "-" : presentation::compact_text(text, k_value_budget);
}

void render(std::string_view issue_id, const std::vector<yc::models::Activity>& activities,
            std::ostream& out) {
  if (activities.empty()) {
    out << "No activities for " << issue_id << " in the requested window.\n";
    return;
  }
  out << fmt::format("Activity history for {} ({} entries):\n\n", issue_id, activities.size());
  for (const auto& a : activities) {
    // An activity can come without a field, or with one that has an empty name; both show as "-".
    const std::string field = a.field && !a.field->name.empty() ? a.field->name : "-";
    // The widths are minimums. A longer author, category or field name is kept whole and pushes
    // the rest of its line to the right.
    out << "  " << yc::output::format_millis(a.timestamp) << ' '
        << pad(yc::output::author_name(a.author), 25) << ' ' << pad(a.category.id, 22) << ' '
        << pad(field, 14) << ' ' << summarize(a.removed) << " -> " << summarize(a.added) << '\n';
  }
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  // Zero is refused here, before any activities are requested.
  if (args.limit == 0) {
    common::fail("--limit must be at least 1");
  }
  const auto start = parse_date_flag("--since", args.since);
  const auto end = parse_date_flag("--until", args.until);
  // Categories given by the user replace the default set; they are not added to it.
  const auto& categories = args.categories.empty() ? k_default_categories : args.categories;
  const auto activities = common::with_context("list issue activities", [&] {
    return yc::api::list_issue_activities(client, args.issue_id, categories, start, end,
                                          static_cast<std::size_t>(args.limit));
  });
  // JSON output bypasses `summarize`, so values are not cut to the table's text limit.
  if (args.json) {
    output::print_json(yc::json::to_value(activities), context.out);
    return;
  }
  render(args.issue_id, activities, context.out);
}

}  // namespace tix::commands::issue::history
