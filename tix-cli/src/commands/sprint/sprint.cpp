#include <tix/commands/sprint.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::sprint {

cli::Row row() {
  return cli::group("sprint", "Manage sprints",
                    {list::row(), current::row(), create::row(), update::row()});
}

void render_sprint_list(std::string_view board,
                        std::span<const youtrack_client::models::Sprint> sprints,
                        std::ostream& out) {
  out << fmt::format("Sprints in board '{}':\n", board);
  for (const auto& s : sprints) {
    if (s.is_current) {
      out << fmt::format("* {} [current]\n", s.name);
    } else {
      out << fmt::format("  {}\n", s.name);
    }
  }
}

void emit_sprint_result(const youtrack_client::models::Sprint& sprint, std::string_view board,
                        bool json, std::string_view verb, std::ostream& out) {
  if (json) {
    // No stand-in text: the write has happened, and a sprint that cannot be shown is a
    // failure the caller must see.
    output::print_json(youtrack_client::json::to_value(sprint), out);
    return;
  }
  out << fmt::format("{} sprint '{}' on board '{}'.\n", verb, sprint.name, board);
}

}  // namespace tix::commands::sprint
