// The table of top-level commands. A command group joins the command line with one line here
// (see mount_group in tix/cli/cli.hpp); a group that is not built yet is simply not listed.

#include <tix/cli/cli.hpp>

namespace tix::cli {

namespace {

template <typename Record>
TopLevelCommand own(int position, std::string name, Command (*grammar)(),
                    Record (*read)(const Matches&)) {
  return TopLevelCommand{position, std::move(name), grammar,
                         [read](const Matches& m) -> Commands { return read(m); }};
}

}  // namespace

const std::vector<TopLevelCommand>& top_level_commands() {
  static const std::vector<TopLevelCommand> k_commands = {
      own(1, "auth", auth_command, read_auth),
      own(2, "list", list_command, read_list),
      // 3 board, 4 sprint, 5 issue: mount_group<...>(position, name, about, add, read, run)
      own(6, "config", config_command, read_config),
      // 7 work
      own(8, "user", user_command, read_user),
      // 9 project
      own(10, "tag", tag_command, read_tag),
      own(11, "server", server_command, read_server),
      // 12 article
      own(13, "open", open_command, read_open),
      own(14, "search", search_command, read_search),
      own(15, "completions", completions_command, read_completions),
      own(16, "version", version_command, read_version),
      own(17, "mcp", mcp_command, read_mcp),
  };
  return k_commands;
}

}  // namespace tix::cli
