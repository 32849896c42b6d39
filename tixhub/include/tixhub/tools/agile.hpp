/*
 * Ties each agile-board tool to a typed argument record, a body and a JSON description. A call's
 * JSON is read into the record through its Describe table. The driver then takes the record's log
 * summary, resolves a client, settles `dry_run` and moves the record into the body, which reaches
 * YouTrack through the client in its context. The same table produces the tool's input schema, so
 * a new argument needs both a struct member and a table entry. Records belong to one call and
 * share no state, and rows() is the single way these tools enter the tool table.
 */
#pragma once
// Tools on agile boards and their sprints: reading, creating, changing and deleting boards,
// listing sprints and putting an issue on one.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::agile {

// list_boards: nothing to pass.
struct NoArgs {
  // Needed even by a tool without arguments, because the driver checks the dry-run flag of every
  // record. A read-only row leaves the key out of its schema, but the reader still knows it, so
  // `dry_run: true` reaches the driver and is refused there with -32602.
  std::optional<bool> dry_run;

  // The driver logs a summary for every record under `args`, so a record with nothing to report
  // gives empty text.
  std::string log_summary() const { return {}; }
};

// get_board.
struct GetBoardArgs {
  // Required, so a call without it fails while its arguments are read. That happens before the
  // driver is entered, and the driver therefore logs no summary for such a call.
  std::string board_name;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("board", board_name).finish(); }
};

// list_sprints.
struct ListSprintsArgs {
  std::string board_name;
  std::optional<bool> dry_run;

  // The log key is `board` while the wire key is `board_name`. The records for reading, sprint
  // listing, sprint assignment and deletion agree on it, so one log search finds a board across
  // those tools.
  std::string log_summary() const { return util::Summary().add("board", board_name).finish(); }
};

// set_issue_sprint.
struct SetSprintArgs {
  std::string issue_id;
  std::string board_name;
  // Follows the board name in the command with only a space between them: board `Team` and sprint
  // `Sprint 4` give `Board Team Sprint 4`.
  std::string sprint_name;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary()
        .add("issue_id", issue_id)
        .add("board", board_name)
        .add("sprint", sprint_name)
        .finish();
  }
};

// create_board.
struct CreateBoardArgs {
  std::string name;
  // The rule of at least one project stands in the field's description and not in the type, since
  // an empty list is also a valid vector.
  std::vector<std::string> projects;
  std::optional<std::string> owner;
  // `template` is a C++ keyword, so the member cannot carry the wire name and the Describe table
  // binds the two. Renaming the member leaves clients untouched; changing the key in the table
  // breaks them.
  std::optional<std::string> template_name;  // "template" on the wire
  std::optional<bool> dry_run;

  std::string log_summary() const;
};

// delete_board.
struct DeleteBoardArgs {
  std::string board_name;
  // On a mutation row, true makes the driver answer with the envelope built from this record
  // before the body runs, so nothing is deleted. The client is resolved before that check, so even
  // a preview fails with -32600 when no client can be had.
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("board", board_name).finish(); }
};

// update_board: only the settings named here are sent; the rest stays as it is on the server.
// Names, logins and field names appear in the summary only as given/not given.
struct UpdateBoardArgs {
  // Selects the board and is not itself a setting. To rename a board, `board_name` carries the
  // current name and `name` the new one.
  std::string board_name;
  std::optional<std::string> name;
  std::optional<std::string> owner;
  // Absent and empty differ: no value means the setting was not given, while `[]` is a given list
  // without projects. Since the list replaces the board's set, adding C to a board with A and B
  // takes all three names.
  std::optional<std::vector<std::string>> projects;
  std::optional<std::string> column_field;
  // `Doing=2:5` gives both bounds and `Doing=:5` only the upper one. Three entries mean three
  // writes on top of the board POST, so the update is not one single request.
  std::optional<std::vector<std::string>> wip;
  std::optional<std::string> swimlane_field;
  // The record can hold this together with `swimlane_field`; the types do not express that the two
  // exclude each other.
  std::optional<bool> no_swimlanes;
  // Three states: absent leaves the setting alone, true and false both change it. Test has_value()
  // for "given" and the contained value for the choice, because the optional itself converts to
  // true even when it holds false.
  std::optional<bool> sprints;
  std::optional<bool> explicit_sprints;
  std::optional<std::string> estimation_field;
  std::optional<std::string> color_coding_field;
  std::optional<bool> color_coding_project;
  std::optional<std::string> backlog;
  std::optional<std::string> visible_for;
  std::optional<std::string> updateable_by;
  std::optional<bool> dry_run;

  std::string log_summary() const;
};

// Every board, id and name only.
std::string list_boards(const tixhub::server::ToolContext& context, NoArgs args);
// The board with exactly that name, with all its settings, projects and sprints.
std::string get_board(const tixhub::server::ToolContext& context, GetBoardArgs args);
// Each body here must keep the ToolBody shape, a context reference and its record by value,
// because the row makers take it as a template argument of that type. The context is valid only
// during the call, so a body must not keep its client reference.
std::string list_sprints(const tixhub::server::ToolContext& context, ListSprintsArgs args);
// One "Board {b} {s}" command on the issue; YouTrack resolves both names.
// {"ok": true, "issue_id", "board", "sprint"}, the arguments as given.
std::string set_issue_sprint(const tixhub::server::ToolContext& context, SetSprintArgs args);
// The new board as read back.
std::string create_board(const tixhub::server::ToolContext& context, CreateBoardArgs args);
// Deletes the board, proven gone by a re-read: {"board", "id", "deleted": true}.
std::string delete_board(const tixhub::server::ToolContext& context, DeleteBoardArgs args);
// Plans every name before writing; the board POST, then one write per `wip` entry, then the
// board as read back. A malformed `wip` entry fails before any request.
std::string update_board(const tixhub::server::ToolContext& context, UpdateBoardArgs args);

// This module's rows of the tool table.
tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::agile

// The specialization must be declared before anything reads this record or builds its schema, as
// the language requires for explicit specializations. Keeping it in the header beside the struct
// gives every user of the record the same table.
template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::NoArgs> {
  using T = tixhub::tools::agile::NoArgs;
  static constexpr std::string_view name = "NoArgs";
  // The flag has no description here because the schema of a read-only row leaves it out. The
  // entry itself must stay, since it is what lets the reader fill the member.
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::GetBoardArgs> {
  using T = tixhub::tools::agile::GetBoardArgs;
  static constexpr std::string_view name = "GetBoardArgs";
  static constexpr auto fields =
      std::make_tuple(field("board_name", &T::board_name, Read::Required, Write::Always,
                            "Name of the agile board whose settings to read."),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::ListSprintsArgs> {
  using T = tixhub::tools::agile::ListSprintsArgs;
  static constexpr std::string_view name = "ListSprintsArgs";
  static constexpr auto fields =
      std::make_tuple(field("board_name", &T::board_name, Read::Required, Write::Always,
                            "Name of the agile board whose sprints to list."),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::SetSprintArgs> {
  using T = tixhub::tools::agile::SetSprintArgs;
  static constexpr std::string_view name = "SetSprintArgs";
  // Here `dry_run` carries a description, as the schema of a writing tool shows the key to
  // clients.
  static constexpr auto fields =
      std::make_tuple(field("issue_id", &T::issue_id, Read::Required, Write::Always,
                            tixhub::tools::util::k_issue_id_doc),
                      field("board_name", &T::board_name, Read::Required, Write::Always,
                            "Name of the agile board the sprint belongs to."),
                      field("sprint_name", &T::sprint_name, Read::Required, Write::Always,
                            "Name of the sprint to assign the issue to."),
                      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
                            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::CreateBoardArgs> {
  using T = tixhub::tools::agile::CreateBoardArgs;
  static constexpr std::string_view name = "CreateBoardArgs";
  static constexpr auto fields = std::make_tuple(
      field("name", &T::name, Read::Required, Write::Always, "Name of the new board."),
      field("projects", &T::projects, Read::Required, Write::Always,
            "Short names of the projects the board draws from. At least one is\n"
            "required: a board with no project has nothing to show."),
      field("owner", &T::owner, Read::Optional, Write::Always,
            "Login of the board owner. Defaults to the authenticated account."),
      field("template", &T::template_name, Read::Optional, Write::Always,
            "Board template to pre-populate columns and sprints from: `kanban` or\n"
            "`scrum`. Omit to create a board with no columns."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};

// Same members as GetBoardArgs, but a separate type: the descriptions belong to the record, and
// this one has to explain `dry_run` and speak of deletion.
template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::DeleteBoardArgs> {
  using T = tixhub::tools::agile::DeleteBoardArgs;
  static constexpr std::string_view name = "DeleteBoardArgs";
  static constexpr auto fields =
      std::make_tuple(field("board_name", &T::board_name, Read::Required, Write::Always,
                            "Name of the board to delete."),
                      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
                            tixhub::tools::util::k_dry_run_doc));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::agile::UpdateBoardArgs> {
  using T = tixhub::tools::agile::UpdateBoardArgs;
  static constexpr std::string_view name = "UpdateBoardArgs";
  // A member pointer of the wrong type may be caught by the compiler, but a wrong one of the same
  // type is not: `owner` bound to `&T::name` would compile and put the login into the board's
  // name. Check each key against its member when adding a setting, and extend the log summary and
  // the body with it.
  static constexpr auto fields = std::make_tuple(
      field("board_name", &T::board_name, Read::Required, Write::Always,
            "Name of the board to change."),
      field("name", &T::name, Read::Optional, Write::Always, "New board name."),
      field("owner", &T::owner, Read::Optional, Write::Always, "Login of the new board owner."),
      field("projects", &T::projects, Read::Optional, Write::Always,
            "Short names of the projects the board draws from. Replaces the board's\n"
            "project set rather than adding to it."),
      field("column_field", &T::column_field, Read::Optional, Write::Always,
            "Name of the custom field whose values become the board's columns."),
      field("wip", &T::wip, Read::Optional, Write::Always,
            "Work-in-progress limits as `<COLUMN>=<MIN>:<MAX>`. Either bound may be\n"
            "empty (`Doing=:5`); omitting both (`Doing=:`) clears the limit."),
      field("swimlane_field", &T::swimlane_field, Read::Optional, Write::Always,
            "Name of the custom field the swimlanes group by."),
      field("no_swimlanes", &T::no_swimlanes, Read::Optional, Write::Always,
            "Turn swimlanes off. Mutually exclusive with `swimlane_field`."),
      field("sprints", &T::sprints, Read::Optional, Write::Always,
            "Whether the board runs sprints."),
      field("explicit_sprints", &T::explicit_sprints, Read::Optional, Write::Always,
            "Whether the board's sprint is populated from an explicit query."),
      field("estimation_field", &T::estimation_field, Read::Optional, Write::Always,
            "Name of the custom field cards are estimated in."),
      field("color_coding_field", &T::color_coding_field, Read::Optional, Write::Always,
            "Name of the custom field whose per-value colours the cards take.\n"
            "Mutually exclusive with `color_coding_project`."),
      field("color_coding_project", &T::color_coding_project, Read::Optional, Write::Always,
            "Colour cards by their project instead of by a field."),
      field("backlog", &T::backlog, Read::Optional, Write::Always,
            "Name of the saved search the backlog reads from."),
      field("visible_for", &T::visible_for, Read::Optional, Write::Always,
            "Name of the group the board is visible to."),
      field("updateable_by", &T::updateable_by, Read::Optional, Write::Always,
            "Name of the group allowed to change the board."),
      field("dry_run", &T::dry_run, Read::Optional, Write::Always,
            tixhub::tools::util::k_dry_run_doc));
};
