#pragma once
// Parsed arguments of the commands the shell runs itself: auth, list, config, user, tag,
// server, open, search, completions, version (tix/cli/version_args.hpp) and mcp. Each group
// declares its grammar with add_*_commands / *_command and reads its record back from the
// parse result with read_*.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tix/cli/grammar.hpp>
#include <tix/cli/version_args.hpp>

namespace tix::cli {

// ---- auth
struct AuthLoginArgs {
  std::string base_url;
};
struct AuthListArgs {
  bool json = false;
};
struct AuthUseArgs {
  std::string name;
};
struct AuthLogoutArgs {
  std::optional<std::string> name;
  bool force = false;
};
struct AuthVerifyArgs {
  bool json = false;
};
using AuthCommands =
    std::variant<AuthLoginArgs, AuthListArgs, AuthUseArgs, AuthLogoutArgs, AuthVerifyArgs>;

// ---- list
enum class ListGroupBy { Project, None };

struct ListArgs {
  std::optional<std::string> sprint;
  std::optional<std::string> assignee;
  std::optional<std::string> issue_type;
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  std::optional<std::uint32_t> skip;
  bool all = false;
  bool include_resolved = false;
  ListGroupBy group_by = ListGroupBy::Project;
  bool custom_fields = false;
  bool json = false;
};

// ---- config
struct ConfigSetArgs {
  std::string key;
  std::string value;
};
struct ConfigViewArgs {};
struct ConfigShowArgs {};
using ConfigCommands = std::variant<ConfigSetArgs, ConfigViewArgs, ConfigShowArgs>;

// ---- user
struct UserMeArgs {
  bool json = false;
};
struct UserListArgs {
  std::optional<std::string> query;
  std::uint32_t top = 50;
  bool json = false;
};
struct UserShowArgs {
  std::string login;
  bool json = false;
};
using UserCommands = std::variant<UserMeArgs, UserListArgs, UserShowArgs>;

// ---- tag, server
struct TagListArgs {
  bool json = false;
};
using TagCommands = std::variant<TagListArgs>;

struct ServerVersionArgs {
  bool json = false;
};
using ServerCommands = std::variant<ServerVersionArgs>;

// ---- open, search
struct OpenArgs {
  std::string issue_id;
  bool browser = false;
};

struct SearchArgs {
  std::vector<std::string> query;  // at least one word
  std::optional<std::uint32_t> top;
  bool json = false;
};

// ---- completions
enum class Shell { Bash, Elvish, Fish, PowerShell, Zsh };

struct CompletionsArgs {
  Shell shell = Shell::Bash;
};

// ---- mcp
struct McpServeArgs {
  std::optional<std::string> bind_addr;
  std::optional<std::string> public_base_url;
  std::optional<std::string> database_url;
};
struct McpStdioArgs {
  std::optional<std::string> base_url;
};
using McpCommands = std::variant<McpServeArgs, McpStdioArgs>;

// Grammar of each command (name, about, subcommands, arguments), and the readers. A reader
// is handed the matches of its own command level.
Command auth_command();
Command list_command();
Command config_command();
Command user_command();
Command tag_command();
Command server_command();
Command open_command();
Command search_command();
Command completions_command();
Command version_command();
Command mcp_command();

AuthCommands read_auth(const Matches& m);
ListArgs read_list(const Matches& m);
ConfigCommands read_config(const Matches& m);
UserCommands read_user(const Matches& m);
TagCommands read_tag(const Matches& m);
ServerCommands read_server(const Matches& m);
OpenArgs read_open(const Matches& m);
SearchArgs read_search(const Matches& m);
CompletionsArgs read_completions(const Matches& m);
VersionCommands read_version(const Matches& m);
McpCommands read_mcp(const Matches& m);

}  // namespace tix::cli
