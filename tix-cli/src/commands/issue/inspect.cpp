/*
 * Shows a full picture of one issue: description, main fields, sprints, comments, work items and
 * links. `run` fetches all of it with one client call and hands the result to the JSON writer or
 * to `render`. `render` writes the sections in a fixed order, using the small helpers for line
 * splitting, fallback texts and the cut to the latest entries. The text view is a selection, while
 * JSON receives the whole fetched result.
 */
#include <tix/commands/issue.hpp>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/presentation.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/duration.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

#include "shared.hpp"

namespace tix::commands::issue::inspect {

using Args = IssueInspectArgs;

namespace {

namespace yc = youtrack_client;

// Applies to comments and to work items separately.
constexpr std::size_t k_recent = 5;
constexpr std::size_t k_text_budget = 180;

// The last `k_recent` elements, in list order.
template <typename T>
std::span<const T> recent(const std::vector<T>& all) {
  // With 8 elements 3 are skipped and indexes 3 to 7 remain. With 5 or fewer nothing is skipped;
  // the comparison is needed because the unsigned subtraction would wrap around for a short list.
  const std::size_t skip = all.size() > k_recent ? all.size() - k_recent : 0;
  return std::span<const T>(all).subspan(skip);
}

// Writes the text with each line indented by two spaces, so it stands apart from the section
// headings. A final newline adds no extra empty line: "a\r\nb\n" prints just "a" and "b", because
// the loop ends once `start` reaches the end of the text.
void description(const std::string& text, std::ostream& out) {
  if (text.empty()) {
    out << "  (none)\n";
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out << "  " << std::string_view(text).substr(start) << '\n';
      return;
    }
    std::string_view line = std::string_view(text).substr(start, end - start);
    // Drops the carriage return of a CRLF line ending, which would otherwise reach the terminal.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    out << "  " << line << '\n';
    start = end + 1;
  }
}

std::string or_na(std::string value) {
  return value.empty() ? "N/A" : value;
}

// Chooses the first non-empty text in this order: localized name, name, target-to-source verb. The
// fixed word at the end means a link line has a label even when the type carries none of them.
std::string link_label(const yc::models::IssueLinkType& type) {
  if (type.localized_name && !type.localized_name->empty()) {
    return *type.localized_name;
  }
  if (!type.name.empty()) {
    return type.name;
  }
  if (type.target_to_source && !type.target_to_source->empty()) {
    return *type.target_to_source;
  }
  return "linked";
}

// The server's own wording is preferred, and the minutes are formatted locally only when it is
// empty. With neither a wording nor a positive number the result is an empty string.
std::string work_duration(const yc::models::WorkDuration& duration) {
  if (!duration.presentation.empty()) {
    return duration.presentation;
  }
  if (duration.minutes > 0) {
    // Saturates rather than overflowing for absurd server values.
    return yc::duration::humanize_duration(std::chrono::minutes(duration.minutes));
  }
  return "";
}

}  // namespace

cli::Row row() {
  return cli::leaf<Args>("inspect",
                         "Inspect an issue (fields, comments, work items, sprints, links)", run)
      .arg(cli::positional(&Args::issue_id, "ISSUE_ID", "").required_())
      .arg(cli::flag(
          &Args::json, "json",
          "Emit JSON instead of a formatted summary. Each `links[]` entry carries a `direction` "
          "(`OUTWARD`/`INWARD`/`BOTH`) and the resolved `verb` for that direction "
          "(`sourceToTarget` for `OUTWARD`/`BOTH`, `targetToSource` for `INWARD`), so the two "
          "directed slots of a link type (e.g. `is required for` vs `depends on`) are "
          "distinguishable without heuristics. The `linkType` object and `issues` array are "
          "unchanged"));
}

// Every section except the warnings is printed even when it has no entries, with "(none)" or "N/A"
// in place of the content, so the layout stays the same from issue to issue.
void render(const yc::models::IssueInspect& inspect, std::ostream& out) {
  const auto& issue = inspect.issue;
  out << issue.id_readable << ": " << issue.summary << '\n';

  out << "\nDescription:\n";
  description(issue.description, out);

  out << "\nFields:\n";
  // Looks a field up by one or more names and prints it under a fixed label. The colon is joined
  // to the label before padding, so "Type:" is followed by 7 spaces of padding and the values
  // start in one column.
  const auto field = [&](std::string_view label, std::initializer_list<std::string_view> names) {
    const std::string value = yc::output::custom_field_presentation(issue.custom_fields, names);
    out << fmt::format("  {:<12} {}\n", fmt::format("{}:", label), or_na(value));
  };
  field("Type", {"Type"});
  field("State", {"State"});
  field("Priority", {"Priority"});
  // The field is looked up under both spellings, but the label stays the same.
  field("Assignee", {"Assignee", "Assignee(s)"});
  field("Estimation", {"Estimation"});
  field("Spent time", {"Spent time"});
  std::vector<std::string> tags;
  for (const auto& tag : issue.tags) {
    tags.push_back(tag.name);
  }
  // Joining an empty tag list gives an empty string, which `or_na` turns into "N/A".
  out << fmt::format("  {:<12} {}\n", "Tags:", or_na(fmt::format("{}", fmt::join(tags, ", "))));

  out << "\nSprints:\n";
  for (const auto& sprint : inspect.sprints) {
    out << "  - " << sprint.name << (sprint.is_current ? " [current]" : "") << '\n';
  }
  if (inspect.sprints.empty()) {
    out << "  (none)\n";
  }

  out << "\nRecent comments:\n";
  for (const auto& comment : recent(inspect.comments)) {
    // The creation time of a comment is optional, so it is tested before being dereferenced and
    // shown as "-" when absent.
    out << fmt::format("  - {} {}: {}\n",
                       comment.created ? yc::output::format_millis(*comment.created) : "-",
                       yc::output::author_name(comment.author),
                       presentation::compact_text(comment.text, k_text_budget));
  }
  if (inspect.comments.empty()) {
    out << "  (none)\n";
  }

  out << "\nRecent work items:\n";
  for (const auto& item : recent(inspect.work_items)) {
    out << fmt::format("  - {} {} {}: {}\n", yc::output::format_millis(item.date),
                       work_duration(item.duration), yc::output::author_name(item.author),
                       presentation::compact_text(item.text, k_text_budget));
  }
  if (inspect.work_items.empty()) {
    out << "  (none)\n";
  }

  out << "\nLinks:\n";
  // Records whether a line was really printed. Testing `inspect.links` for emptiness would not do,
  // since a link entry may hold an empty issue list and the section would then stay blank.
  bool any_link = false;
  for (const auto& link : inspect.links) {
    // Computed once for each link entry, as all issues in that entry share its type.
    const std::string label = link_label(link.link_type);
    for (const auto& linked : link.issues) {
      out << fmt::format("  - {}: {} {}{}\n", label, linked.id_readable, linked.summary,
                         linked.resolved ? " [resolved]" : "");
      any_link = true;
    }
  }
  if (!any_link) {
    out << "  (none)\n";
  }

  if (!inspect.warnings.empty()) {
    out << "\nWarnings:\n";
    for (const auto& warning : inspect.warnings) {
      out << "  - " << warning << '\n';
    }
  }
}

void run(const Args& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto dossier = common::with_context(
      "inspect issue", [&] { return yc::api::inspect_issue(client, args.issue_id); });
  if (args.json) {
    output::print_json(yc::json::to_value(dossier), context.out);
    return;
  }
  render(dossier, context.out);
}

}  // namespace tix::commands::issue::inspect
