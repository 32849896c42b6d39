// Grammar tables and readers of the commands the shell runs itself.

#include <tix/cli/shell_args.hpp>

#include <common/error.hpp>

namespace tix::cli {

namespace {

// Marks the command as needing a subcommand. Without one the parser prints help and exits with 2,
// so the readers of these groups can call m.subcommand() without testing for its absence.
Command group(std::string name, std::string about) {
  Command c(std::move(name), std::move(about));
  c.subcommand_required = true;
  return c;
}

// Fixes the id as "json" for each command that uses it, which is the id the readers pass to
// flag(); only the help text varies.
Arg json_flag(std::string help) {
  return Arg::flag("json", "json", std::move(help));
}

// Meant for required arguments, where the parser has already refused a missing one. For an
// optional argument it would hide the difference between absent and empty, so those are read with
// value() instead.
std::string text_or_empty(const Matches& m, std::string_view id) {
  return m.value(id).value_or(std::string());
}

// Accepts the same two spellings as k_trains. The parser refuses other values beforehand, so the
// failure at the end is reached only if the table and this function drift apart.
Train read_train(const std::string& value) {
  if (value == "release") {
    return Train::Release;
  }
  if (value == "latest") {
    return Train::Latest;
  }
  common::fail("unknown release train '{}'", value);
}

// Keeps "not given" as nullopt instead of picking a train here, so whoever receives the arguments
// can tell an explicit override from none.
std::optional<Train> optional_train(const Matches& m) {
  if (auto v = m.value("train")) {
    return read_train(*v);
  }
  return std::nullopt;
}

// Reached when a group's grammar offers a subcommand that its reader has no branch for. Being
// noreturn, it lets the readers end without a return value.
[[noreturn]] void unknown_subcommand(std::string_view group, std::string_view name) {
  common::fail("unknown subcommand '{}' of '{}'", name, group);
}

// Shared by "version check" and "version update", so both accept the same trains. A new entry also
// needs a branch in read_train and in train_name. The vector is built during static
// initialisation, so version_command must not be called from a static initialiser in another
// source file.
const std::vector<PossibleValue> k_trains = {
    {"release", "Tagged `v<semver>` releases; updates to the highest published release"},
    {"latest", "The moving `latest` build published on every `main` push"},
};

constexpr const char* k_url_help =
    "Override the package base URL baked at build time via `TIXLINE_UPDATE_URL`";

const char* const k_trains_text =
    "A `tix` binary tracks one of two release trains, baked in at build time:\n"
    "\n"
    "  release  Tagged `v<semver>` releases. Pick this to run a service on published releases.\n"
    "  latest   A moving build republished on every `main` push. Its version number only\n"
    "           changes at release bumps, so builds are told apart by their checksum, not\n"
    "           their semver.\n"
    "\n"
    "`--train release` is the documented way to move to tagged releases; `--train` overrides\n"
    "the baked train for a single invocation only.";

}  // namespace

// The inverse of read_train for the two known trains. Any value other than Release yields
// "latest", so a further train would need its own case here.
std::string_view train_name(Train train) {
  return train == Train::Release ? "release" : "latest";
}

// ---- auth

Command auth_command() {
  Command c = group("auth", "Authenticate against a YouTrack instance");
  // The id "base_url" is what read_auth asks for, while "base-url" is what the user types. The two
  // are separate strings, and a changed id has to be changed in the reader too.
  c.subcommand(Command("login", "Log in to a YouTrack instance and persist the credentials")
                   .arg(Arg::option("base_url", "base-url", "BASE_URL",
                                    "Base URL of the YouTrack instance (e.g. "
                                    "https://example.youtrack.cloud)")
                            .required_()));
  c.subcommand(Command("list", "List configured instances, marking the default")
                   .arg(json_flag("Emit JSON instead of a table")));
  c.subcommand(Command("use", "Switch the default instance (rewrites config.yml)")
                   .arg(Arg::positional("name", "NAME", "").required_()));
  // The name is not marked as required here, unlike in "use", so read_auth passes it on as an
  // optional.
  c.subcommand(Command("logout", "Remove a configured instance (deletes its config-<name>.yml)")
                   .arg(Arg::positional("name", "NAME",
                                        "Instance name to remove (defaults to the active one)"))
                   .arg(Arg::flag("force", "force", "Allow removing the default instance")));
  c.subcommand(Command("verify",
                       "Verify the active token by GET /api/users/me (prints the authenticated "
                       "user)")
                   .arg(json_flag("Emit JSON instead of a one-line confirmation")));
  return c;
}

// Works in two steps like the other group readers: the name of the chosen subcommand selects the
// result type, and the nested Matches supplies its arguments. The ids used here must match those
// declared in auth_command.
AuthCommands read_auth(const Matches& m) {
  const std::string& name = m.subcommand_name();
  const Matches& s = m.subcommand();
  if (name == "login") {
    return AuthLoginArgs{text_or_empty(s, "base_url")};
  }
  if (name == "list") {
    return AuthListArgs{s.flag("json")};
  }
  if (name == "use") {
    return AuthUseArgs{text_or_empty(s, "name")};
  }
  if (name == "logout") {
    return AuthLogoutArgs{s.value("name"), s.flag("force")};
  }
  if (name == "verify") {
    return AuthVerifyArgs{s.flag("json")};
  }
  unknown_subcommand("auth", name);
}

// ---- list

Command list_command() {
  // The query option excludes the three filters, and "all" excludes "top" and "skip". Each
  // conflict is declared on both sides although the parser would find it from one. The argument
  // declared first is named first in the message, so "list -q x -s y" complains about the sprint
  // option in relation to the query option. "top" and "skip" can be combined.
  Command c("list", "List issues with optional filters");
  c.arg(Arg::option("sprint", "sprint", "SPRINT", "Sprint name to filter by")
            .short_('s')
            .conflicts_with({"query"}));
  c.arg(Arg::option("assignee", "assignee", "ASSIGNEE",
                    "Assignee filter (\"me\", \"unassigned\", or a username)")
            .short_('a')
            .conflicts_with({"query"}));
  c.arg(Arg::option("issue_type", "type", "ISSUE_TYPE", "Issue type filter (e.g. Bug, Task)")
            .short_('t')
            .conflicts_with({"query"}));
  c.arg(Arg::option("query", "query", "QUERY",
                    "Raw YouTrack search query (bypasses --sprint / --assignee / --type)")
            .short_('q')
            .conflicts_with({"sprint", "assignee", "issue_type"}));
  c.arg(Arg::option("top", "top", "TOP",
                    "Return at most this many issues in a single request (disables "
                    "auto-pagination)")
            .number()
            .conflicts_with({"all"}));
  c.arg(Arg::option("skip", "skip", "SKIP",
                    "Skip this many issues before returning the page (disables "
                    "auto-pagination)")
            .number()
            .conflicts_with({"all"}));
  // Hidden but still parsed, conflicts included, and read_list passes it on.
  c.arg(Arg::flag("all", "all",
                  "No-op: auto-pagination is now the default. Kept for backwards compatibility")
            .hidden_()
            .conflicts_with({"top", "skip"}));
  c.arg(Arg::flag("include_resolved", "include-resolved",
                  "Include resolved (closed) issues. Default hides them via the `#Unresolved` "
                  "filter"));
  // Because of the default, the parser stores "project" when the option is omitted. The two names
  // have to match the comparisons in read_list.
  c.arg(Arg::option("group_by", "group-by", "GROUP_BY",
                    "Group rows by the given key before rendering. Default groups by project")
            .values(
                {{"project", "Group rows by project (extracted from the issue id prefix). Default"},
                 {"none", "Preserve the server's response order; no grouping"}})
            .default_("project"));
  c.arg(Arg::flag("custom_fields", "custom-fields",
                  "In --json output, also include the raw `customFields` array per issue. "
                  "Custom fields are always emitted as flattened top-level keys; this flag adds "
                  "the original array on top, it does not replace the flattened keys"));
  c.arg(json_flag("Emit JSON instead of a table"));
  return c;
}

// The filters and the two numbers stay optional, so a filter given as empty text remains distinct
// from one that was not given.
ListArgs read_list(const Matches& m) {
  ListArgs a;
  a.sprint = m.value("sprint");
  a.assignee = m.value("assignee");
  a.issue_type = m.value("issue_type");
  a.query = m.value("query");
  a.top = m.number("top");
  a.skip = m.number("skip");
  a.all = m.flag("all");
  a.include_resolved = m.flag("include_resolved");
  // The fallback repeats the default declared in list_command; if one changes, the other has to
  // follow.
  const std::string group_by = m.value("group_by").value_or("project");
  if (group_by == "project") {
    a.group_by = ListGroupBy::Project;
  } else if (group_by == "none") {
    a.group_by = ListGroupBy::None;
  } else {
    common::fail("unknown grouping '{}'", group_by);
  }
  a.custom_fields = m.flag("custom_fields");
  a.json = m.flag("json");
  return a;
}

// ---- config

Command config_command() {
  // The key has no list of possible values, so the parser accepts any text for it. A value that
  // starts with '-' would be read as an option and has to follow "--", as in "config set token --
  // -abc".
  Command c = group("config", "Manage CLI configuration");
  c.subcommand(Command("set", "Set a config value (key: url, token, sprint, board)")
                   .arg(Arg::positional("key", "KEY", "").required_())
                   .arg(Arg::positional("value", "VALUE", "").required_()));
  c.subcommand(Command("view", "Print raw config (token visible)"));
  c.subcommand(Command("show", "Print config with the token masked"));
  return c;
}

// "view" and "show" take no arguments, so their result type alone carries the choice.
ConfigCommands read_config(const Matches& m) {
  const std::string& name = m.subcommand_name();
  const Matches& s = m.subcommand();
  if (name == "set") {
    return ConfigSetArgs{text_or_empty(s, "key"), text_or_empty(s, "value")};
  }
  if (name == "view") {
    return ConfigViewArgs{};
  }
  if (name == "show") {
    return ConfigShowArgs{};
  }
  unknown_subcommand("config", name);
}

// ---- user

Command user_command() {
  // The default for "top" is written as text because defaults are stored like typed values; the
  // reader turns it into a number.
  Command c = group("user", "Look up YouTrack users");
  c.subcommand(Command("me", "Print the user the active token authenticates as")
                   .arg(json_flag("Emit JSON instead of a one-line summary")));
  c.subcommand(
      Command("list", "List YouTrack users (by query)")
          .arg(Arg::option("query", "query", "QUERY",
                           "Optional case-insensitive substring filter on login or full name"))
          .arg(Arg::option("top", "top", "TOP", "Maximum number of users to return")
                   .number()
                   .default_("50"))
          .arg(json_flag("Emit JSON instead of a table")));
  c.subcommand(Command("show", "Show a single user by login")
                   .arg(Arg::positional("login", "LOGIN", "").required_())
                   .arg(json_flag("Emit JSON instead of a key-value listing")));
  return c;
}

UserCommands read_user(const Matches& m) {
  const std::string& name = m.subcommand_name();
  const Matches& s = m.subcommand();
  if (name == "me") {
    return UserMeArgs{s.flag("json")};
  }
  if (name == "list") {
    // The parser has already filled in "50" when the option is omitted, so value_or(50) repeats
    // that default and must be kept equal to it.
    return UserListArgs{s.value("query"), s.number("top").value_or(50), s.flag("json")};
  }
  if (name == "show") {
    return UserShowArgs{text_or_empty(s, "login"), s.flag("json")};
  }
  unknown_subcommand("user", name);
}

// ---- tag, server

Command tag_command() {
  // Still a group although it has one subcommand: plain "tag" shows help and does not run "list".
  Command c = group("tag", "Inspect the instance-wide issue tags");
  c.subcommand(Command("list", "List every tag defined on the instance")
                   .arg(json_flag("Emit JSON instead of a table")));
  return c;
}

TagCommands read_tag(const Matches& m) {
  if (m.subcommand_name() == "list") {
    return TagListArgs{m.subcommand().flag("json")};
  }
  unknown_subcommand("tag", m.subcommand_name());
}

Command server_command() {
  Command c = group("server", "Inspect the YouTrack server itself");
  // This "version" does not clash with the top-level command of the same name, because subcommand
  // names are matched within one parent only.
  c.subcommand(Command("version",
                       "Show the YouTrack server version and build of the active "
                       "instance")
                   .arg(json_flag("Emit JSON instead of a one-line summary")));
  return c;
}

ServerCommands read_server(const Matches& m) {
  if (m.subcommand_name() == "version") {
    return ServerVersionArgs{m.subcommand().flag("json")};
  }
  unknown_subcommand("server", m.subcommand_name());
}

// ---- open, search, completions

Command open_command() {
  Command c("open", "Print (or open in a browser) the YouTrack URL for an issue");
  c.arg(Arg::positional("issue_id", "ISSUE_ID", "").required_());
  c.arg(Arg::flag("browser", "browser",
                  "Launch the platform's default browser instead of just printing the URL"));
  return c;
}

// This command has no subcommands, so its arguments are read straight from m and not from a nested
// level.
OpenArgs read_open(const Matches& m) {
  return OpenArgs{text_or_empty(m, "issue_id"), m.flag("browser")};
}

Command search_command() {
  Command c("search", "Free-text issue search (shorthand for `list --query`)");
  // Repeatable, so unquoted words are collected one by one: "search login bug --top 5" gives the
  // values "login" and "bug" and a top of 5.
  c.arg(Arg::positional("query", "QUERY", "Free-text search; joined with spaces if multiple words")
            .required_()
            .multiple_());
  c.arg(Arg::option("top", "top", "TOP", "Maximum number of issues to return").number());
  c.arg(json_flag("Emit JSON instead of a table"));
  return c;
}

SearchArgs read_search(const Matches& m) {
  // Uses values() for the query because value() would return just the last word. "top" has no
  // default here, so it stays empty when omitted.
  return SearchArgs{m.values("query"), m.number("top"), m.flag("json")};
}

Command completions_command() {
  Command c("completions", "Print shell completions for the given shell");
  // The parser refuses any shell outside this list. Each name needs a matching branch in
  // read_completions, or it would be accepted here and then fail there.
  c.arg(Arg::positional("shell", "SHELL", "Shell to generate completions for")
            .required_()
            .values({{"bash", ""}, {"elvish", ""}, {"fish", ""}, {"powershell", ""}, {"zsh", ""}}));
  return c;
}

CompletionsArgs read_completions(const Matches& m) {
  const std::string shell = text_or_empty(m, "shell");
  if (shell == "bash") {
    return {Shell::Bash};
  }
  if (shell == "elvish") {
    return {Shell::Elvish};
  }
  if (shell == "fish") {
    return {Shell::Fish};
  }
  if (shell == "powershell") {
    return {Shell::PowerShell};
  }
  if (shell == "zsh") {
    return {Shell::Zsh};
  }
  common::fail("unknown shell '{}'", shell);
}

// ---- version

Command version_command() {
  // Built as a plain Command and not through group(), so it is not marked as needing a subcommand.
  // "version" on its own therefore parses, and read_version treats it as "show".
  Command c("version", "Show version, check for updates, or replace the running binary");
  c.subcommand(Command("show", "Print the version banner (default when no subcommand is given)"));

  Command check("check",
                "Query the Generic Package registry for whether a newer build is "
                "available");
  // The first piece has to be a std::string, because the pieces around it are C strings and two of
  // those cannot be joined with '+'.
  check.long_about =
      std::string(
          "Query the Generic Package registry for whether a newer build is available.\n\n") +
      k_trains_text +
      "\n\nOn the release train this compares the running version against the highest published "
      "release. On the latest train it compares the published `latest` checksum against the "
      "running binary, because the version number alone cannot reveal a new `main` build.";
  check.arg(Arg::option("url", "url", "URL", k_url_help));
  check.arg(Arg::option("train", "train", "TRAIN",
                        "Override which release train to check; defaults to the train this "
                        "binary was built on")
                .values(k_trains));
  // The check command is moved into its parent, so everything about it has to be set up before
  // this line.
  c.subcommand(std::move(check));

  Command update("update", "Replace the running binary with the latest build on its train");
  update.long_about =
      std::string("Replace the running binary with the latest build on its train.\n\n") +
      k_trains_text +
      "\n\nOn the release train this installs the highest published release and short-circuits "
      "when it is not newer than the running binary. On the latest train it installs the "
      "current `latest` build unconditionally.";
  update.arg(Arg::option("url", "url", "URL", k_url_help));
  update.arg(Arg::option("train", "train", "TRAIN",
                         "Override which release train to pull from; defaults to the train this "
                         "binary was built on")
                 .values(k_trains));
  // Same id as the global --dry-run: either form sets both.
  update.arg(
      Arg::flag("dry_run", "dry-run", "Print what would happen without downloading or replacing"));
  // A separate id from the dry run and declared without a conflict, so both flags may be given
  // together.
  update.arg(Arg::flag("force", "force",
                       "Download and replace even when the remote build is not newer than the "
                       "running binary"));
  c.subcommand(std::move(update));
  return c;
}

VersionCommands read_version(const Matches& m) {
  const std::string& name = m.subcommand_name();
  // This test has to come before m.subcommand(), which throws when no subcommand was chosen.
  if (name.empty() || name == "show") {
    return VersionShowArgs{};
  }
  const Matches& s = m.subcommand();
  if (name == "check") {
    return CheckArgs{s.value("url"), optional_train(s)};
  }
  if (name == "update") {
    // The dry run can be read from s even when it was given ahead of "version", because the parser
    // copies the values of globals into every level.
    return UpdateArgs{s.value("url"), optional_train(s), s.flag("dry_run"), s.flag("force")};
  }
  unknown_subcommand("version", name);
}

// ---- mcp

Command mcp_command() {
  // The fall-backs named in these help texts are not part of the grammar: no environment variable
  // or default is attached to the options. An omitted one therefore reaches the caller as nullopt,
  // and applying the fall-back is left to the code that receives the arguments.
  Command c = group("mcp", "Run the Tixhub server (web service or stdio transport)");
  c.subcommand(
      Command("serve", "Start the multi-user HTTP web service (OAuth 2.1 + per-user `/mcp`)")
          .arg(Arg::option("bind_addr", "bind-addr", "BIND_ADDR",
                           "host:port to bind. Falls back to $TIXHUB_BIND_ADDR, then "
                           "0.0.0.0:8080"))
          .arg(Arg::option("public_base_url", "public-base-url", "PUBLIC_BASE_URL",
                           "Public HTTPS base URL every issued OAuth URL anchors on. Falls back "
                           "to $TIXHUB_PUBLIC_BASE_URL (required if neither is set)"))
          .arg(Arg::option("database_url", "database-url", "DATABASE_URL",
                           "SQLite URL for persistent state. Falls back to $TIXHUB_DATABASE_URL, "
                           "then sqlite://tixhub.db")));
  c.subcommand(Command("stdio", "Run the single-identity stdio transport an MCP client launches")
                   .arg(Arg::option("base_url", "base-url", "BASE_URL",
                                    "YouTrack base URL. Overrides the active instance and "
                                    "$YOUTRACK_BASE_URL")));
  return c;
}

// Passes each option on as an optional, without a substitute for those not given.
McpCommands read_mcp(const Matches& m) {
  const std::string& name = m.subcommand_name();
  const Matches& s = m.subcommand();
  if (name == "serve") {
    return McpServeArgs{s.value("bind_addr"), s.value("public_base_url"), s.value("database_url")};
  }
  if (name == "stdio") {
    return McpStdioArgs{s.value("base_url")};
  }
  unknown_subcommand("mcp", name);
}

}  // namespace tix::cli
