// The table of top-level commands, in help order. A command group joins the command line with
// its row here; a group that is not built yet is simply not listed.

#include <tix/cli/cli.hpp>
#include <tix/commands/article.hpp>
#include <tix/commands/auth.hpp>
#include <tix/commands/board.hpp>
#include <tix/commands/completions.hpp>
#include <tix/commands/config.hpp>
#include <tix/commands/issue.hpp>
#include <tix/commands/list.hpp>
#include <tix/commands/mcp.hpp>
#include <tix/commands/open.hpp>
#include <tix/commands/project.hpp>
#include <tix/commands/search.hpp>
#include <tix/commands/server.hpp>
#include <tix/commands/sprint.hpp>
#include <tix/commands/tag.hpp>
#include <tix/commands/user.hpp>
#include <tix/commands/version/version.hpp>
#include <tix/commands/work.hpp>

namespace tix::cli {

const std::vector<Row>& top_level_commands() {
  // One row a line, in the order help lists them.
  // clang-format off
  static const std::vector<Row> k_commands = {
      commands::auth::row(),
      commands::list::row(),
      commands::board::row(),
      commands::sprint::row(),
      commands::issue::row(),
      commands::config::row(),
      commands::work::row(),
      commands::user::row(),
      commands::project::row(),
      commands::tag::row(),
      commands::server::row(),
      commands::article::row(),
      commands::open::row(),
      commands::search::row(),
      commands::completions::row(),
      commands::version::row(),
      commands::mcp::row(),
  };
  // clang-format on
  return k_commands;
}

}  // namespace tix::cli
