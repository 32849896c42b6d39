// The board settings report. It reads only the record it is given, so it makes no request and
// cannot fail: every absent value has its placeholder or message line.

#include <tix/commands/board.hpp>

#include <ostream>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/overloaded.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands::board {

namespace models = youtrack_client::models;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string yes_no(bool value) {
  return value ? "yes" : "no";
}

// Keeps three states apart: true is "yes", false is "no", absent is "-". The inner call passes a
// plain bool, which picks the other overload, so this does not call itself.
std::string yes_no(std::optional<bool> value) {
  return value ? yes_no(*value) : "-";
}

std::string or_dash(std::string_view text) {
  return text.empty() ? "-" : std::string(text);
}

// A dash covers both a missing time and one that the formatter cannot express. Zero is a present
// value, so it goes to the formatter.
std::string instant(std::optional<std::int64_t> millis) {
  if (!millis) {
    return "-";
  }
  return youtrack_client::output::format_ymd_utc(*millis).value_or("-");
}

// The dash stands for a missing field only; a field with an empty name prints as empty.
std::string field_name(const std::optional<models::AgileFieldRef>& field) {
  return field ? field->name : "-";
}

// The full name leads here, the reverse of the auth commands' label: "Admin" with login "root"
// gives "Admin (root)". Without a full name the login stands alone.
std::string owner_text(const std::optional<models::User>& owner) {
  if (!owner) {
    return "-";
  }
  if (owner->full_name.empty()) {
    return owner->login;
  }
  return fmt::format("{} ({})", owner->full_name, owner->login);
}

// Joins the parts in a fixed order: validity, jobs, errors, warnings. A valid status with running
// jobs and one warning "w" gives "valid; jobs running; warning: w".
std::string status_text(const std::optional<models::AgileStatus>& status) {
  if (!status) {
    return "-";
  }
  std::vector<std::string> parts = {status->valid ? "valid" : "invalid"};
  if (status->has_jobs) {
    parts.emplace_back("jobs running");
  }
  for (const auto& e : status->errors) {
    parts.push_back("error: " + e);
  }
  for (const auto& w : status->warnings) {
    parts.push_back("warning: " + w);
  }
  return fmt::format("{}", fmt::join(parts, "; "));
}

// Headings vanish under quiet; tables and message lines never do.
struct Report {
  bool quiet;
  // Held by reference, so the stream must outlive the Report.
  std::ostream& out;

  void heading(std::string_view text) const {
    if (!quiet) {
      out << text << '\n';
    }
  }
  void line(std::string_view text) const { out << text << '\n'; }
  void table(const std::vector<std::string>& header, const Rows& rows) const {
    output::print_table(header, rows, out);
  }
};

void summary(const Report& r, const models::AgileBoard& board) {
  Pairs rows = {{"Name", board.name}, {"Id", board.id}, {"Owner", owner_text(board.owner)}};
  // A board with a backlog gets two rows, name and query; one without gets a single dash row and
  // no query row.
  if (board.backlog) {
    rows.emplace_back("Backlog", or_dash(board.backlog->name));
    rows.emplace_back("Backlog query", or_dash(board.backlog->query));
  } else {
    rows.emplace_back("Backlog", "-");
  }
  rows.emplace_back("Orphans at the top", yes_no(board.orphans_at_the_top));
  rows.emplace_back("Hide orphans swimlane", yes_no(board.hide_orphans_swimlane));
  rows.emplace_back("Status", status_text(board.status));
  print_kv(rows, r.out);
}

void projects(const Report& r, const models::AgileBoard& board) {
  r.heading("Projects:");
  if (board.projects.empty()) {
    r.line("No projects.");
    return;
  }
  Rows rows;
  // Only the name has a dash for empty; the short name and id are printed as received.
  for (const auto& p : board.projects) {
    rows.push_back({p.short_name, or_dash(p.name), p.id});
  }
  r.table({"SHORT NAME", "NAME", "ID"}, rows);
}

void columns(const Report& r, const models::AgileBoard& board) {
  r.heading("Columns:");
  if (!board.column_settings) {
    r.line("No column settings.");
    return;
  }
  const auto& settings = *board.column_settings;
  // Printed before the empty check, so the column field is still shown for a board that has
  // settings but no columns.
  r.line("Column field: " + field_name(settings.field));
  if (settings.columns.empty()) {
    r.line("No columns.");
    return;
  }
  Rows rows;
  for (const auto& c : settings.columns) {
    // Takes a pointer to member so that one lambda serves both limits. A limit with min 2 and no
    // max gives "2" and "-"; a column with no limit at all gives "-" twice. It is defined inside
    // the loop because it captures the current column.
    const auto bound = [&](std::optional<std::int64_t> models::WipLimit::*which) {
      if (!c.wip_limit) {
        return std::string("-");
      }
      const std::optional<std::int64_t>& value = (*c.wip_limit).*which;
      return value ? std::to_string(*value) : std::string("-");
    };
    // The names are copied out first because join needs strings, not value records. "Open" and
    // "Fixed" become "Open, Fixed", and an empty list joins to an empty string, which or_dash
    // turns into "-".
    std::vector<std::string> values;
    for (const auto& v : c.field_values) {
      values.push_back(v.name);
    }
    rows.push_back({or_dash(c.presentation), std::to_string(c.ordinal), yes_no(c.is_resolved),
                    bound(&models::WipLimit::min), bound(&models::WipLimit::max),
                    or_dash(fmt::format("{}", fmt::join(values, ", ")))});
  }
  r.table({"COLUMN", "ORDINAL", "RESOLVED", "WIP MIN", "WIP MAX", "VALUES"}, rows);
}

// Shared by both swimlane kinds, whose settings differ but whose values have the same shape.
void swimlane_values(const Report& r, const std::vector<models::SwimlaneValue>& values) {
  if (values.empty()) {
    r.line("No swimlane values.");
    return;
  }
  Rows rows;
  for (const auto& v : values) {
    rows.push_back({or_dash(v.name), or_dash(v.presentation)});
  }
  r.table({"VALUE", "PRESENTATION"}, rows);
}

void swimlanes(const Report& r, const models::AgileBoard& board) {
  r.heading("Swimlanes:");
  if (!board.swimlane_settings) {
    r.line("No swimlanes.");
    return;
  }
  // The visit must handle each alternative of the variant, so adding a swimlane kind to the model
  // fails to compile until a branch for it exists here.
  std::visit(
      common::Overloaded{
          [&](const models::IssueBasedSwimlanes& s) {
            Pairs rows = {{"Type", "issue-based"},
                          {"Enabled", yes_no(s.enabled)},
                          {"Field", field_name(s.field)}};
            // This row appears only when a default card type is set; the other rows are fixed and
            // use a dash for a missing value.
            if (s.default_card_type) {
              rows.emplace_back("Default card type", s.default_card_type->name);
            }
            print_kv(rows, r.out);
            swimlane_values(r, s.values);
          },
          [&](const models::AttributeBasedSwimlanes& s) {
            print_kv({{"Type", "attribute-based"},
                      {"Enabled", yes_no(s.enabled)},
                      {"Field", field_name(s.field)}},
                     r.out);
            swimlane_values(r, s.values);
          },
          [&](const models::Unknown&) { r.line("Swimlane settings of an unrecognised type."); },
      },
      *board.swimlane_settings);
}

void sprints(const Report& r, const models::AgileBoard& board) {
  r.heading("Sprints:");
  // Missing settings are replaced by a default-constructed record, so the section prints the
  // model's defaults where other sections print a "no settings" message.
  const models::SprintsSettings s = board.sprints_settings.value_or(models::SprintsSettings{});
  // The model records disabling while the row reports enabling, hence the negation. An explicit
  // query shows a dash only when absent; an empty one prints as empty.
  print_kv({{"Sprints enabled", yes_no(!s.disable_sprints)},
            {"Explicit sprint", yes_no(s.is_explicit)},
            {"Explicit query", s.explicit_query.value_or("-")},
            {"Card on several sprints", yes_no(s.card_on_several_sprints)},
            {"Hide subtasks of cards", yes_no(s.hide_subtasks_of_cards)},
            {"Default sprint", s.default_sprint ? s.default_sprint->name : "-"},
            {"Sprint sync field", field_name(s.sprint_sync_field)}},
           r.out);
  // Depends on the list alone, so sprints that the board has are shown even when the settings say
  // that sprints are disabled.
  if (board.sprints.empty()) {
    r.line("No sprints.");
    return;
  }
  Rows rows;
  for (const auto& sprint : board.sprints) {
    rows.push_back({sprint.name, instant(sprint.start), instant(sprint.finish),
                    yes_no(sprint.is_current), yes_no(sprint.archived)});
  }
  r.table({"SPRINT", "START", "FINISH", "CURRENT", "ARCHIVED"}, rows);
}

// Both rows are printed in all cases, with a dash for a field that is not set.
void estimation(const Report& r, const models::AgileBoard& board) {
  r.heading("Estimation:");
  print_kv({{"Estimation field", field_name(board.estimation_field)},
            {"Original estimation field", field_name(board.original_estimation_field)}},
           r.out);
}

void colour_coding(const Report& r, const models::AgileBoard& board) {
  r.heading("Colour coding:");
  if (!board.color_coding) {
    r.line("No colour coding.");
    return;
  }
  // As with swimlanes, each variant alternative needs a branch, and Unknown gets a message line so
  // that the heading is not left with nothing below it.
  std::visit(common::Overloaded{
                 [&](const models::FieldBasedColorCoding& c) {
                   print_kv({{"Type", "field-based"}, {"Field", field_name(c.prototype)}}, r.out);
                 },
                 [&](const models::ProjectBasedColorCoding& c) {
                   print_kv({{"Type", "project-based"}}, r.out);
                   if (c.project_colors.empty()) {
                     r.line("No project colours.");
                     // Leaves only this lambda; the type row has already been printed.
                     return;
                   }
                   Rows rows;
                   for (const auto& pc : c.project_colors) {
                     // The project and the colour can each be missing on their own, so each is
                     // tested before it is read, and the row is kept with dashes.
                     rows.push_back({pc.project ? pc.project->short_name : "-",
                                     pc.color ? or_dash(pc.color->background) : "-",
                                     pc.color ? or_dash(pc.color->foreground) : "-"});
                   }
                   r.table({"PROJECT", "BACKGROUND", "FOREGROUND"}, rows);
                 },
                 [&](const models::Unknown&) { r.line("Colour coding of an unrecognised type."); },
             },
             *board.color_coding);
}

void card_fields(const Report& r, const models::AgileBoard& board) {
  r.heading("Card fields:");
  // Missing settings and an empty field list get different messages, so a reader can tell "not
  // reported" from "reported as none".
  if (!board.card_settings) {
    r.line("The server reports no card settings for this board.");
    return;
  }
  if (board.card_settings->fields.empty()) {
    r.line("No card fields.");
    return;
  }
  Rows rows;
  for (const auto& f : board.card_settings->fields) {
    // The field reference may be absent while the presentation is present, so the two are checked
    // separately.
    rows.push_back({f.field ? or_dash(f.field->name) : "-", or_dash(f.presentation)});
  }
  r.table({"FIELD", "PRESENTATION"}, rows);
}

void permissions(const Report& r, const models::AgileBoard& board) {
  r.heading("Permissions:");
  print_kv({{"Visible for", render_permissions(board.visible_for, board.visible_for_project_based)},
            {"Updateable by",
             render_permissions(board.updateable_by, board.updateable_by_project_based)}},
           r.out);
}

}  // namespace

// Labels are printed in the order given, and repeated ones are kept. Functions above call this
// before its definition, so the declaration in the header has to match it.
void print_kv(const std::vector<std::pair<std::string, std::string>>& rows, std::ostream& out) {
  Rows table;
  table.reserve(rows.size());
  for (const auto& [label, value] : rows) {
    table.push_back({label, value});
  }
  output::print_table({"SETTING", "VALUE"}, table, out);
}

std::string render_permissions(const std::optional<models::UserGroup>& group,
                               std::optional<bool> project_based) {
  // The group takes precedence: with both a group and project_based true, only the group's name is
  // shown, and an empty group name gives "-" without falling back to the projects.
  if (group) {
    return or_dash(group->name);
  }
  // An absent flag counts as false, so it ends in the dash below.
  if (project_based.value_or(false)) {
    return "the projects on the board";
  }
  return "-";
}

// An empty list still reaches print_table, with the header and no rows.
void render_boards_table(const std::vector<models::AgileBoard>& boards, std::ostream& out) {
  Rows rows;
  rows.reserve(boards.size());
  for (const auto& b : boards) {
    rows.push_back({b.name, b.id});
  }
  output::print_table({"BOARD NAME", "ID"}, rows, out);
}

// Sections are written straight to the stream as they are built, so the order of the calls is the
// order of the report. Quiet drops the title line, but the name and id still appear as rows of the
// summary.
void render_board_settings(const models::AgileBoard& board, bool quiet, std::ostream& out) {
  const Report r{quiet, out};
  if (!quiet) {
    out << fmt::format("Board: {} ({})\n", board.name, board.id);
  }
  summary(r, board);
  projects(r, board);
  columns(r, board);
  swimlanes(r, board);
  sprints(r, board);
  estimation(r, board);
  colour_coding(r, board);
  card_fields(r, board);
  permissions(r, board);
}

}  // namespace tix::commands::board
