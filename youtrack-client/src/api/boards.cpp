/*
 * Turns board names and settings into YouTrack agile-board requests. Names are resolved to ids by
 * exact comparison, and a name that matches nothing or several entries raises an error instead of
 * a silent choice. Creating and updating run in two stages: a plan function checks the input, does
 * the lookups and returns a plan, then create_board or update_board sends that plan and reads the
 * board back. Deleting takes an id that is already resolved and lists the boards afterwards to
 * confirm the result. Ids and template names are percent-encoded before they enter a path that is
 * sent.
 */
#include <youtrack_client/api/boards.hpp>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/project_fields.hpp>
#include <youtrack_client/api/projects.hpp>
#include <youtrack_client/api/team.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

using Json = nlohmann::ordered_json;

namespace {

// The setting's trimmed text when it was given and is not blank.
std::optional<std::string> given(const std::optional<std::string>& setting) {
  if (!setting) {
    return std::nullopt;
  }
  auto trimmed = common::text::trim(*setting);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

Json name_and_id(std::string_view name, std::string_view id) {
  // A braced list of two-element pairs that each start with a string becomes a JSON object, not an
  // array of arrays.
  return {{"name", name}, {"id", id}};
}

// Compares every saved search with the name, case-sensitively, and keeps all matches so that
// duplicates can be reported by id.
models::SavedQuery resolve_saved_search(const client::Client& client, std::string_view name) {
  std::vector<models::SavedQuery> matches;
  for (auto& q :
       fetch_all_pages<models::SavedQuery>(client, "/api/savedQueries?fields=id,name,query")) {
    if (q.name == name) {
      matches.push_back(std::move(q));
    }
  }
  // This check has to end the call, because front() below needs at least one element.
  if (matches.empty()) {
    invalid("saved search '{}' not found", name);
  }
  if (matches.size() > 1) {
    std::vector<std::string> ids;
    for (const auto& q : matches) {
      ids.push_back(q.id);
    }
    throw ambiguous("saved search", name, ids);
  }
  return std::move(matches.front());
}

// One bound of a WIP argument: empty means none; else an optional sign and digits only.
std::optional<std::int64_t> wip_bound(std::string_view raw, std::string_view which,
                                      std::string_view whole) {
  auto bound = common::text::trim(raw);
  if (bound.empty()) {
    return std::nullopt;
  }
  std::string number;
  auto digits = bound;
  // std::from_chars accepts a leading '-' but not a leading '+', so the sign is taken off here and
  // only a minus is put back: "+5" is parsed as "5" and "-3" as "-3".
  if (digits.front() == '+' || digits.front() == '-') {
    if (digits.front() == '-') {
      number.push_back('-');
    }
    digits.remove_prefix(1);
  }
  // A lone sign leaves no digits, and "--5" leaves "-5" after the first sign is removed; both fail
  // this test.
  const bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  std::int64_t value = 0;
  if (all_digits) {
    number.append(digits);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Digits that do not fit in 64 bits set ec to an out-of-range error, so they fall through to
    // the same failure as non-numeric text.
    if (ec == std::errc() && end == number.data() + number.size()) {
      return value;
    }
  }
  common::fail("{} limit '{}' in '{}' is not a whole number", which, bound, whole);
}

}  // namespace

// Reading and name resolution.

std::vector<models::AgileBoard> list_boards(const client::Client& client) {
  // Asks for ids and names only, which is enough for name lookups and existence checks; read_board
  // fetches the rest.
  return fetch_all_pages<models::AgileBoard>(client, "/api/agiles?fields=id,name");
}

// Board names are not assumed to be unique. Two boards with the same name end in an error that
// lists both ids, so callers such as get_board never act on an arbitrary one.
models::AgileBoard resolve_board(const client::Client& client, std::string_view name) {
  std::vector<models::AgileBoard> matches;
  for (auto& board : list_boards(client)) {
    if (board.name == name) {
      matches.push_back(std::move(board));
    }
  }
  if (matches.empty()) {
    throw ApiError::board_not_found(std::string(name));
  }
  if (matches.size() > 1) {
    std::vector<std::string> ids;
    for (const auto& b : matches) {
      ids.push_back(b.id);
    }
    throw ambiguous("board", name, ids);
  }
  return std::move(matches.front());
}

// Builds the full board from three reads: the settings, then the projects and the sprints through
// their own paged endpoints. The last two replace whatever the settings answer put in those
// members. A failure in any read fails the whole call.
models::AgileBoard read_board(const client::Client& client, std::string_view board_id) {
  const auto id = path_id(board_id);
  auto board = request::get<models::AgileBoard>(
      client, fmt::format("/api/agiles/{}?fields={}", id, k_board_fields));
  board.projects = fetch_all_pages<models::Project>(
      client, fmt::format("/api/agiles/{}/projects?fields=id,shortName,name,archived", id));
  // Passes the raw board_id, because fetch_all_sprints encodes it itself. Passing the encoded id
  // would encode it twice and turn each '%' into "%25".
  board.sprints = fetch_all_sprints(client, board_id);
  return board;
}

models::AgileBoard get_board(const client::Client& client, std::string_view name) {
  return read_board(client, resolve_board(client, name).id);
}

std::vector<models::Sprint> fetch_all_sprints(const client::Client& client,
                                              std::string_view board_id) {
  return fetch_all_pages<models::Sprint>(
      client, fmt::format("/api/agiles/{}/sprints?fields=id,name,isCurrent,start,finish",
                          path_id(board_id)));
}

// Matches against the field prototypes defined for the whole instance, not the fields of one
// project. On duplicates the error shows each id with its field type, since the name alone cannot
// tell them apart.
models::CustomFieldPrototype resolve_board_field(const client::Client& client,
                                                 std::string_view name) {
  std::vector<models::CustomFieldPrototype> matches;
  for (auto& p : list_custom_field_prototypes(client)) {
    if (p.name == name) {
      matches.push_back(std::move(p));
    }
  }
  if (matches.empty()) {
    invalid("custom field '{}' is not defined at the instance level", name);
  }
  if (matches.size() > 1) {
    std::vector<std::string> candidates;
    for (const auto& p : matches) {
      candidates.push_back(fmt::format("{} ({})", p.id, p.field_type_id));
    }
    throw ambiguous("custom field", name, candidates);
  }
  return std::move(matches.front());
}

// Tries short names first and looks at display names only when no short name matches. A project
// with the short name "OPS" therefore wins over another project whose display name is "OPS", and
// that pair is not reported as ambiguous.
models::Project resolve_board_project(const client::Client& client, std::string_view name) {
  auto projects = list_projects(client);
  // Holds pointers into projects, which must stay unchanged until the function returns; the result
  // is a copy because the list is local.
  std::vector<const models::Project*> matches;
  for (const auto& p : projects) {
    if (p.short_name == name) {
      matches.push_back(&p);
    }
  }
  if (matches.empty()) {
    for (const auto& p : projects) {
      if (p.name == name) {
        matches.push_back(&p);
      }
    }
  }
  if (matches.empty()) {
    invalid("project '{}' not found", name);
  }
  if (matches.size() > 1) {
    std::vector<std::string> candidates;
    for (const auto* p : matches) {
      candidates.push_back(fmt::format("{} ({})", p->short_name, p->id));
    }
    throw ambiguous("project", name, candidates);
  }
  return *matches.front();
}

// Creation and deletion.

std::string CreateBoardPlan::endpoint() const {
  if (template_name) {
    return fmt::format("POST /api/agiles?template={}", *template_name);
  }
  return "POST /api/agiles";
}

// The JSON that create_board posts. Projects and the owner are sent as references by id, so the
// plan must already hold resolved ids.
Json CreateBoardPlan::body() const {
  Json body;
  body["name"] = name;
  body["owner"] = {{"id", owner_id}};
  auto projects = Json::array();
  for (const auto& id : project_ids) {
    projects.push_back({{"id", id}});
  }
  body["projects"] = std::move(projects);
  return body;
}

Json CreateBoardPlan::resolved() const {
  Json out;
  out["owner"] = owner_login;
  out["owner_id"] = owner_id;
  out["projects"] = project_short_names;
  out["project_ids"] = project_ids;
  // The key is present even without a template, with null as its value, so the output keeps the
  // same shape.
  out["template"] = template_name ? Json(*template_name) : Json(nullptr);
  return out;
}

// Validates and resolves everything needed for a new board without creating it. The checks on the
// name and the project list come before the board listing, so plainly incomplete input fails
// without that request.
CreateBoardPlan plan_create_board(const client::Client& client, std::string_view name,
                                  const std::vector<std::string>& projects,
                                  const std::optional<std::string>& owner_login,
                                  const std::optional<std::string>& template_name) {
  CreateBoardPlan plan;
  plan.name = common::text::trim(name);
  if (plan.name.empty()) {
    invalid("board name is required");
  }
  if (projects.empty()) {
    invalid("at least one --project is required: a board with no project has nothing to draw from");
  }
  plan.template_name = admin::checked_template(template_name, "board");
  // Compares with the trimmed name, so " Team " collides with an existing "Team". The comparison
  // is case-sensitive, so "team" does not.
  for (const auto& board : list_boards(client)) {
    if (board.name == plan.name) {
      invalid("board '{}' already exists ({})", plan.name, board.id);
    }
  }
  for (const auto& p : projects) {
    auto project = resolve_board_project(client, common::text::trim(p));
    // Ids and short names are appended together and stay parallel: entry i in both lists belongs
    // to the same project.
    plan.project_ids.push_back(project.id);
    plan.project_short_names.push_back(project.short_name);
  }
  auto owner = admin::user_or_me(client, owner_login);
  plan.owner_id = owner.id;
  plan.owner_login = owner.login;
  return plan;
}

models::AgileBoard create_board(const client::Client& client, const CreateBoardPlan& plan) {
  // The answer to the post only has to carry the new id; read_board then loads the complete board.
  std::string path = "/api/agiles?fields=id,name";
  if (plan.template_name) {
    path += fmt::format("&template={}", percent_encode(*plan.template_name));
  }
  auto created =
      admin::needing("Update Project", fmt::format("creating board '{}'", plan.name),
                     [&] { return request::post<models::AgileBoard>(client, path, plan.body()); });
  return read_board(client, created.id);
}

// Takes the id as the target and uses the name in messages only. After the delete it lists the
// boards again, and an id that is still present becomes an error even though the request itself
// succeeded.
void delete_board(const client::Client& client, std::string_view name, std::string_view board_id) {
  admin::needing("Update Project", fmt::format("deleting board '{}'", name), [&] {
    request::delete_ignore(client, fmt::format("/api/agiles/{}", path_id(board_id)));
  });
  for (const auto& board : list_boards(client)) {
    // Compares ids, because a different board may carry the same name and would look like a failed
    // delete.
    if (board.id == board_id) {
      invalid(
          "board '{}' ({}) still exists after the delete; the server accepted the request "
          "without applying it",
          name, board_id);
    }
  }
}

std::string delete_board_endpoint(std::string_view board_id) {
  return fmt::format("DELETE /api/agiles/{}", board_id);
}

// Update.

WipLimitArg WipLimitArg::parse(std::string_view text) {
  auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    common::fail("expected <COLUMN>=<MIN>:<MAX>, got '{}' (no '=' separator)", text);
  }
  WipLimitArg arg;
  // The name is trimmed here, since plan_update_board later compares it exactly with the column's
  // presentation.
  arg.column = common::text::trim(text.substr(0, eq));
  if (arg.column.empty()) {
    common::fail("expected a column name before '=' in '{}'", text);
  }
  auto bounds = text.substr(eq + 1);
  auto colon = bounds.find(':');
  if (colon == std::string_view::npos) {
    common::fail("expected <MIN>:<MAX> after '=' in '{}' (no ':' separator)", text);
  }
  arg.min = wip_bound(bounds.substr(0, colon), "minimum", text);
  arg.max = wip_bound(bounds.substr(colon + 1), "maximum", text);
  return arg;
}

Json WipLimitArg::body() const {
  Json body;
  // Without bounds, as from "Doing=:", the whole limit is sent as null. With one bound, the object
  // is sent and the missing side is null: "Doing=:4" gives min null and max 4.
  if (!min && !max) {
    body["wipLimit"] = nullptr;
    return body;
  }
  Json limit;
  limit["min"] = min ? Json(*min) : Json(nullptr);
  limit["max"] = max ? Json(*max) : Json(nullptr);
  body["wipLimit"] = std::move(limit);
  return body;
}

std::string UpdateBoardPlan::endpoint() const {
  return fmt::format("POST /api/agiles/{}", board_id);
}

std::string UpdateBoardPlan::column_endpoint(const ColumnWrite& write) const {
  return fmt::format("POST /api/agiles/{}/columnSettings/columns/{}", board_id, write.column_id);
}

// Reads the board, resolves each given name to an id and collects the changes without sending
// them. body holds what will be posted, and resolved records which entities the names led to. A
// setting that was not given gets no key in body.
UpdateBoardPlan plan_update_board(const client::Client& client, const UpdateBoardRequest& request) {
  // Contradictory flags are rejected before the first request, because each pair writes the same
  // body key and the later one would otherwise win.
  if (request.swimlane_field && request.no_swimlanes) {
    invalid("--swimlane-field and --no-swimlanes are mutually exclusive");
  }
  if (request.color_coding_field && request.color_coding_project) {
    invalid("--color-coding-field and --color-coding-project are mutually exclusive");
  }
  auto board = get_board(client, request.board);
  UpdateBoardPlan plan;
  plan.board_id = board.id;
  plan.board_name = board.name;
  auto& body = plan.body;
  auto& resolved = plan.resolved;

  // given() treats a blank value as absent, so a name of spaces leaves the board's name alone
  // instead of clearing it.
  if (auto name = given(request.name)) {
    body["name"] = *name;
  }
  if (auto login = given(request.owner)) {
    auto user = admin::user_by_login(client, *login);
    body["owner"] = {{"id", user.id}};
    resolved["owner"] = {{"login", user.login}, {"id", user.id}};
  }
  // An empty list counts as not given. A list with entries goes into the body as the complete
  // "projects" value, not as additions to the projects the board already has.
  if (request.projects && !request.projects->empty()) {
    auto ids = Json::array();
    auto shown = Json::array();
    for (const auto& p : *request.projects) {
      auto project = resolve_board_project(client, common::text::trim(p));
      ids.push_back({{"id", project.id}});
      shown.push_back({{"shortName", project.short_name}, {"id", project.id}});
    }
    body["projects"] = std::move(ids);
    resolved["projects"] = std::move(shown);
  }
  if (auto name = given(request.column_field)) {
    auto f = resolve_board_field(client, *name);
    body["columnSettings"] = {{"field", {{"id", f.id}, {"$type", "CustomField"}}}};
    resolved["column_field"] = name_and_id(f.name, f.id);
  }
  if (auto name = given(request.swimlane_field)) {
    auto f = resolve_board_field(client, *name);
    Json swimlanes;
    swimlanes["$type"] = "AttributeBasedSwimlaneSettings";
    swimlanes["enabled"] = true;
    swimlanes["field"] = {{"id", f.id}, {"$type", "CustomFilterField"}};
    body["swimlaneSettings"] = std::move(swimlanes);
    resolved["swimlane_field"] = name_and_id(f.name, f.id);
  }
  if (request.no_swimlanes) {
    // An explicit null is a change in its own right: the key exists, so body is not empty and the
    // "nothing to update" check passes.
    body["swimlaneSettings"] = nullptr;
  }
  // Both sprint flags share one settings object, which is collected first so that the key appears
  // only when at least one of them was given.
  auto sprints = Json::object();
  if (request.sprints) {
    // The request states whether sprints are on while the server field states whether they are
    // off, so true is sent as disableSprints false.
    sprints["disableSprints"] = !*request.sprints;
  }
  if (request.explicit_sprints) {
    sprints["isExplicit"] = *request.explicit_sprints;
  }
  if (!sprints.empty()) {
    body["sprintsSettings"] = std::move(sprints);
  }
  if (auto name = given(request.estimation_field)) {
    auto f = resolve_board_field(client, *name);
    body["estimationField"] = {{"id", f.id}};
    resolved["estimation_field"] = name_and_id(f.name, f.id);
  }
  if (auto name = given(request.color_coding_field)) {
    auto f = resolve_board_field(client, *name);
    Json coding;
    coding["$type"] = "FieldBasedColorCoding";
    coding["prototype"] = {{"id", f.id}};
    body["colorCoding"] = std::move(coding);
    resolved["color_coding_field"] = name_and_id(f.name, f.id);
  }
  if (request.color_coding_project) {
    body["colorCoding"] = {{"$type", "ProjectBasedColorCoding"}};
  }
  if (auto name = given(request.backlog)) {
    auto q = resolve_saved_search(client, *name);
    body["backlog"] = {{"id", q.id}};
    resolved["backlog"] = name_and_id(q.name, q.id);
  }
  if (auto name = given(request.visible_for)) {
    auto g = resolve_group(client, *name);
    body["visibleFor"] = {{"id", g.id}};
    // The group and this flag are sent together; a change to one needs a look at the other, as
    // with updateableBy below.
    body["visibleForProjectBased"] = false;
    resolved["visible_for"] = name_and_id(g.name, g.id);
  }
  if (auto name = given(request.updateable_by)) {
    auto g = resolve_group(client, *name);
    body["updateableBy"] = {{"id", g.id}};
    body["updateableByProjectBased"] = false;
    resolved["updateable_by"] = name_and_id(g.name, g.id);
  }

  // Gives the reference below an empty list to bind to when the board has no column settings.
  // Every WIP argument then fails with the "not found" message.
  static const std::vector<models::AgileColumn> k_no_columns;
  const auto& columns = board.column_settings ? board.column_settings->columns : k_no_columns;
  for (const auto& wip : request.wip) {
    std::vector<const models::AgileColumn*> matches;
    for (const auto& c : columns) {
      if (c.presentation == wip.column) {
        matches.push_back(&c);
      }
    }
    if (matches.empty()) {
      std::vector<std::string> names;
      for (const auto& c : columns) {
        names.push_back(c.presentation);
      }
      invalid("column '{}' not found on board '{}'; columns: {}", wip.column, board.name,
              fmt::join(names, ", "));
    }
    if (matches.size() > 1) {
      std::vector<std::string> ids;
      for (const auto* c : matches) {
        ids.push_back(c->id);
      }
      throw ambiguous("column", wip.column, ids);
    }
    // Writes keep the order of the arguments. If a column is named twice, two writes are planned
    // and the later one is sent last.
    plan.column_writes.push_back({matches.front()->id, matches.front()->presentation, wip.body()});
  }
  // WIP limits live outside body, so both must be empty before the request counts as having no
  // change.
  if (body.empty() && plan.column_writes.empty()) {
    invalid("nothing to update: pass at least one setting flag");
  }
  return plan;
}

// Sends the board settings first and then one request per column, in plan order. Nothing here
// undoes an earlier write when a later one fails, so the board may be left partly updated.
models::AgileBoard update_board(const client::Client& client, const UpdateBoardPlan& plan) {
  const auto id = path_id(plan.board_id);
  // A plan with only WIP limits has an empty body, and the settings request is skipped.
  if (!plan.body.empty()) {
    admin::needing("Update Project", fmt::format("updating board '{}'", plan.board_name), [&] {
      request::post_ignore(client, fmt::format("/api/agiles/{}", id), plan.body);
    });
  }
  for (const auto& write : plan.column_writes) {
    admin::needing("Update Project",
                   fmt::format("setting the WIP limit of column '{}' on board '{}'",
                               write.column_presentation, plan.board_name),
                   [&] {
                     request::post_ignore(client,
                                          fmt::format("/api/agiles/{}/columnSettings/columns/{}",
                                                      id, path_id(write.column_id)),
                                          write.body);
                   });
  }
  return read_board(client, plan.board_id);
}

}  // namespace youtrack_client::api
