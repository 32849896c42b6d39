/*
 * Builds the text of issue searches and of the command that puts an issue on a sprint. Search
 * parts are gathered in a fixed order and joined by spaces; bad input fails with a message instead
 * of producing a query.
 */
#include <youtrack_client/query.hpp>

#include <vector>

#include <fmt/format.h>

#include <common/error.hpp>
#include <common/text.hpp>

namespace youtrack_client::query {
namespace {

bool present(const std::optional<std::string_view>& value) {
  return value.has_value() && !value->empty();
}

void refuse_braces(std::string_view what, std::string_view name) {
  // Braces delimit the names in the command, so a brace inside a name would break its bounds.
  if (name.find_first_of("{}") != std::string_view::npos) {
    common::fail("{} name '{}' cannot contain '{{' or '}}'", what, name);
  }
}

}  // namespace

std::string build_query(std::optional<std::string_view> sprint,
                        std::optional<std::string_view> assignee,
                        std::optional<std::string_view> issue_type,
                        std::optional<std::string_view> board, bool include_resolved) {
  std::vector<std::string> parts;
  if (!include_resolved) {
    parts.emplace_back("#Unresolved");
  }

  // No assignee, an empty one and "me" all mean the current user.
  if (!present(assignee) || *assignee == "me") {
    parts.emplace_back("for:me");
  } else if (*assignee == "unassigned") {
    parts.emplace_back("assignee: unassigned");
  } else {
    parts.push_back(fmt::format("for: {}", *assignee));
  }

  if (present(issue_type)) {
    parts.push_back(fmt::format("Type: {}", *issue_type));
  }

  if (present(sprint)) {
    const std::string_view trimmed_board = common::text::trim(board.value_or(std::string_view{}));
    if (trimmed_board.empty()) {
      common::fail("sprint filter requires a board: pass --board or set `config set board <name>`");
    }
    // Doubled braces print one, and the third pair takes the value: board " Main " and sprint "S1"
    // give "Board Main: {S1}".
    parts.push_back(fmt::format("Board {}: {{{}}}", trimmed_board, *sprint));
  }

  return fmt::format("{}", fmt::join(parts, " "));
}

std::string build_apply_sprint_command(std::string_view board, std::string_view sprint) {
  refuse_braces("board", board);
  refuse_braces("sprint", sprint);
  return fmt::format("Board {{{}}} {{{}}}", board, sprint);
}

}  // namespace youtrack_client::query
