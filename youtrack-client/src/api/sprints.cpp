/*
 * Lists, creates and updates the sprints of a board, and puts issues into a sprint. The sprint
 * operations resolve the board first, since sprint paths hang under the board's id. Assigning
 * issues takes another route: it builds a command from the board and sprint names and applies it
 * to the issues. Input checks run ahead of the first request.
 */
#include <youtrack_client/api/sprints.hpp>

#include <fmt/format.h>
#include <common/text.hpp>
#include <youtrack_client/api/boards.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/issues.hpp>
#include <youtrack_client/query.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

std::vector<models::Sprint> list_sprints(const client::Client& client, std::string_view board) {
  return fetch_all_sprints(client, resolve_board(client, board).id);
}

// Writes just the values that were passed, so an update leaves the others out instead of sending
// null. Passing only the name "Sprint 5" gives {"name":"Sprint 5"}.
nlohmann::ordered_json build_sprint_body(const std::optional<std::string>& name,
                                         std::optional<std::int64_t> start,
                                         std::optional<std::int64_t> finish) {
  // Starts as an explicit object because a default-constructed JSON value is null, which is what
  // would be sent if no argument were set.
  auto body = nlohmann::ordered_json::object();
  if (name) {
    body["name"] = *name;
  }
  if (start) {
    body["start"] = *start;
  }
  if (finish) {
    body["finish"] = *finish;
  }
  return body;
}

models::Sprint create_sprint(const client::Client& client, std::string_view board,
                             std::string_view name, std::optional<std::int64_t> start,
                             std::optional<std::int64_t> finish) {
  // Trimming serves the blank check alone; the name is sent as given.
  if (common::text::trim(name).empty()) {
    invalid("sprint name is required");
  }
  auto found = resolve_board(client, board);
  return request::post<models::Sprint>(
      client, fmt::format("/api/agiles/{}/sprints?fields={}", path_id(found.id), k_sprint_fields),
      build_sprint_body(std::string(name), start, finish));
}

models::Sprint update_sprint(const client::Client& client, std::string_view board,
                             std::string_view sprint, const std::optional<std::string>& new_name,
                             std::optional<std::int64_t> start,
                             std::optional<std::int64_t> finish) {
  // Without this check the request would go out with an empty object as its body.
  if (!new_name && !start && !finish) {
    invalid("nothing to update: pass at least one of --name, --start, --finish");
  }
  auto found = resolve_board(client, board);
  // A sprint is addressed by id, so the board's sprints are searched for an exact name match; the
  // first match is updated.
  for (const auto& s : fetch_all_sprints(client, found.id)) {
    if (s.name == sprint) {
      return request::post<models::Sprint>(
          client,
          fmt::format("/api/agiles/{}/sprints/{}?fields={}", path_id(found.id), path_id(s.id),
                      k_sprint_fields),
          build_sprint_body(new_name, start, finish));
    }
  }
  throw ApiError::sprint_not_found(std::string(sprint), std::string(board));
}

// Board and sprint are not looked up here; their names go straight into the command text.
void set_issues_sprint(const client::Client& client, const std::vector<std::string>& issue_ids,
                       std::string_view board, std::string_view sprint) {
  if (common::text::trim(board).empty()) {
    invalid("board name is required");
  }
  if (common::text::trim(sprint).empty()) {
    invalid("sprint name is required");
  }
  if (issue_ids.empty()) {
    invalid("at least one issue id is required");
  }
  apply_command(client, issue_ids, query::build_apply_sprint_command(board, sprint));
}

}  // namespace youtrack_client::api
