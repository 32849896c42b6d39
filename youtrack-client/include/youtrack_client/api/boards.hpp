#pragma once
// Agile boards: reading and name resolution, the creation plan and its write, deletion proven
// by a re-read, and the partial update plan with its per-column WIP-limit writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/agile.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

// Every field the board views show; projects and sprints come from their own reads.
inline constexpr std::string_view k_board_fields =
    "id,name,owner(id,login,fullName,email,banned),columnSettings(id,field(id,name),columns(id,"
    "presentation,ordinal,isResolved,wipLimit(id,min,max),fieldValues(id,name,presentation))),"
    "swimlaneSettings(id,$type,enabled,field(id,name),values(id,name,presentation),"
    "defaultCardType(id,name,presentation)),sprintsSettings(id,disableSprints,isExplicit,"
    "explicitQuery,cardOnSeveralSprints,hideSubtasksOfCards,defaultSprint(id,name),"
    "sprintSyncField(id,name)),colorCoding(id,$type,prototype(id,name),projectColors(id,project("
    "id,shortName,name),color(id,background,foreground))),cardSettings(id,fields(id,field(id,"
    "name),presentation)),estimationField(id,name),originalEstimationField(id,name),backlog(id,"
    "name,query),orphansAtTheTop,hideOrphansSwimlane,visibleFor(id,name,ringId),"
    "visibleForProjectBased,updateableBy(id,name,ringId),updateableByProjectBased,status(id,"
    "valid,hasJobs,errors,warnings)";

// Every board, id and name only, in server order.
std::vector<models::AgileBoard> list_boards(const client::Client& client);
// The one board with exactly that name: BoardNotFound when none, ambiguous when several.
models::AgileBoard resolve_board(const client::Client& client, std::string_view name);
// The board with all settings, its projects and its sprints.
models::AgileBoard read_board(const client::Client& client, std::string_view board_id);
models::AgileBoard get_board(const client::Client& client, std::string_view name);
// id, name, isCurrent, start, finish of every sprint, in server order.
std::vector<models::Sprint> fetch_all_sprints(const client::Client& client,
                                              std::string_view board_id);
// The one instance-level custom field with exactly that name.
models::CustomFieldPrototype resolve_board_field(const client::Client& client,
                                                 std::string_view name);
// By exact short name first; only when none matches, by exact name.
models::Project resolve_board_project(const client::Client& client, std::string_view name);

struct CreateBoardPlan {
  std::string name;  // trimmed
  std::string owner_id;
  std::string owner_login;
  std::vector<std::string> project_ids;          // in the order the caller named them
  std::vector<std::string> project_short_names;  // same order
  std::optional<std::string> template_name;      // "kanban" or "scrum"

  // "POST /api/agiles", plus "?template=<t>" (shown raw).
  std::string endpoint() const;
  // {"name", "owner": {"id"}, "projects": [{"id"}...]}
  nlohmann::ordered_json body() const;
  // {"owner", "owner_id", "projects", "project_ids", "template" (or null)}
  nlohmann::ordered_json resolved() const;

  bool operator==(const CreateBoardPlan&) const = default;
};

// Validates the name, projects and template before any request, refuses a name in use,
// resolves the projects and the owner (a blank login means the signed-in user). Reads only.
CreateBoardPlan plan_create_board(const client::Client& client, std::string_view name,
                                  const std::vector<std::string>& projects,
                                  const std::optional<std::string>& owner_login,
                                  const std::optional<std::string>& template_name);
// Sends the plan, then reads the new board back.
models::AgileBoard create_board(const client::Client& client, const CreateBoardPlan& plan);
// Deletes the board and re-reads the list; fails when the id is still listed.
void delete_board(const client::Client& client, std::string_view name, std::string_view board_id);
// "DELETE /api/agiles/<id>", the id shown raw.
std::string delete_board_endpoint(std::string_view board_id);

// "<COLUMN>=<MIN>:<MAX>", each bound optional.
struct WipLimitArg {
  std::string column;  // trimmed
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;

  // Throws common::Error (not ApiError) with a message quoting the whole text.
  static WipLimitArg parse(std::string_view text);
  // {"wipLimit": {"min", "max"}} (absent bounds null), or {"wipLimit": null} without bounds.
  nlohmann::ordered_json body() const;

  bool operator==(const WipLimitArg&) const = default;
};

// What to change on one board; absent settings stay as they are. Texts count as given only
// when not blank.
struct UpdateBoardRequest {
  std::string board;  // exact name of the board to change
  std::optional<std::string> name;
  std::optional<std::string> owner;
  std::optional<std::vector<std::string>> projects;  // replaces the whole project set
  std::optional<std::string> column_field;
  std::vector<WipLimitArg> wip;
  std::optional<std::string> swimlane_field;
  bool no_swimlanes = false;
  std::optional<bool> sprints;
  std::optional<bool> explicit_sprints;
  std::optional<std::string> estimation_field;
  std::optional<std::string> color_coding_field;
  bool color_coding_project = false;
  std::optional<std::string> backlog;  // saved search name
  std::optional<std::string> visible_for;
  std::optional<std::string> updateable_by;
};

struct ColumnWrite {
  std::string column_id;
  std::string column_presentation;
  nlohmann::ordered_json body;  // WipLimitArg::body()

  bool operator==(const ColumnWrite&) const = default;
};

struct UpdateBoardPlan {
  std::string board_id;
  std::string board_name;  // as read
  std::vector<ColumnWrite> column_writes;
  nlohmann::ordered_json body = nlohmann::ordered_json::object();  // may be empty
  nlohmann::ordered_json resolved = nlohmann::ordered_json::object();

  // "POST /api/agiles/<board id>", shown raw.
  std::string endpoint() const;
  // "POST /api/agiles/<board id>/columnSettings/columns/<column id>", shown raw.
  std::string column_endpoint(const ColumnWrite& write) const;
};

// Reads the board and resolves every name; refuses an empty update. Reads only.
UpdateBoardPlan plan_update_board(const client::Client& client, const UpdateBoardRequest& request);
// The board POST (only with a non-empty body), each column write in order, then read_board.
models::AgileBoard update_board(const client::Client& client, const UpdateBoardPlan& plan);

}  // namespace youtrack_client::api
