// `tix project` argument lists to records: every subcommand's record, the two forms of
// `project fields`, the --user/--group rule of the team verbs, and the parser's refusals.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/project.hpp>
#include <tix/commands/project/fields.hpp>
#include <tix/commands/project/team.hpp>
#include <tix/commands/project/vcs.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands::project;
using ::testing::HasSubstr;

// Gives the chain of subcommand words the parser settled on, without options or values. Tests
// check it beside the record when the record alone does not tell which reading was chosen.
std::vector<std::string> path_of(const std::vector<std::string>& args) {
  return parse_command_line(args).command.path;
}

TEST(ProjectParse, FillsTheTopLevelRecords) {
  using create::ProjectCreateArgs;
  using create::ProjectTemplate;
  EXPECT_EQ(parsed_args<list::ProjectListArgs>({"project", "list", "--json"}),
            list::ProjectListArgs{true});
  // The outer parentheses keep the commas of the braced value inside one macro argument; the
  // preprocessor does not group by braces.
  EXPECT_EQ(parsed_args<show::ProjectShowArgs>({"project", "show", "ABC"}),
            (show::ProjectShowArgs{"ABC", false}));
  EXPECT_EQ(parsed_args<states::ProjectStatesArgs>({"project", "states", "ABC", "--json"}),
            (states::ProjectStatesArgs{"ABC", true}));
  // The options are typed out of the record's order, so each value has to be filed by its option's
  // name. The blanks in " AU " come through unchanged: the parser does not trim the key.
  EXPECT_EQ(parsed_args<ProjectCreateArgs>({"project", "create", "--json", "--name", "Audit",
                                            "--key", " AU ", "--description", "d", "--leader",
                                            "ann", "--template", "scrum"}),
            (ProjectCreateArgs{" AU ", "Audit", "d", "ann", ProjectTemplate::Scrum, true}));
  // Left-out options are nullopt, which keeps them apart from an option given with an empty value.
  EXPECT_EQ(parsed_args<ProjectCreateArgs>({"project", "create", "--key", "K", "--name", "N"}),
            (ProjectCreateArgs{"K", "N", std::nullopt, std::nullopt, std::nullopt, false}));
  // --dry-run and -q leave no trace in the record: just --yes sets a flag there, and the last flag
  // stays false.
  EXPECT_EQ(parsed_args<delete_cmd::ProjectDeleteArgs>(
                {"project", "delete", "ABC", "--yes", "--dry-run", "-q"}),
            (delete_cmd::ProjectDeleteArgs{"ABC", true, false}));
  // The same words are parsed again, this time for the flags kept beside the command rather than
  // in its record.
  const auto cli = parse_command_line({"project", "delete", "ABC", "--yes", "--dry-run", "-q"});
  EXPECT_TRUE(cli.dry_run);
  EXPECT_TRUE(cli.quiet);
}

TEST(ProjectParse, FieldsBareFormOrVerb) {
  using fields::ProjectFieldsArgs;
  // No verb follows, so the path ends at `fields`, and the missing short name is legal.
  EXPECT_EQ(path_of({"project", "fields"}), (std::vector<std::string>{"project", "fields"}));
  EXPECT_EQ(parsed_args<ProjectFieldsArgs>({"project", "fields"}),
            (ProjectFieldsArgs{std::nullopt, false}));
  // ABC matches no verb of `fields` and is therefore read as the short name.
  EXPECT_EQ(parsed_args<ProjectFieldsArgs>({"project", "fields", "ABC", "--json"}),
            (ProjectFieldsArgs{"ABC", true}));
  // A flag of `fields` itself comes first, so `list` is the short name.
  EXPECT_EQ(parsed_args<ProjectFieldsArgs>({"project", "fields", "--json", "list"}),
            (ProjectFieldsArgs{"list", true}));
  // Directly after `fields` the same word `list` is the verb, and ABC becomes its short name. The
  // path tells the two readings apart.
  EXPECT_EQ(path_of({"project", "fields", "list", "ABC"}),
            (std::vector<std::string>{"project", "fields", "list"}));
  EXPECT_EQ(parsed_args<fields::list::ProjectFieldsListArgs>({"project", "fields", "list", "ABC"}),
            (fields::list::ProjectFieldsListArgs{"ABC", false}));
  // The record's order is short name, field, bundle, the --empty-allowed flag, the type to create,
  // then --json. "AI Agent" is one element of the argument list, so its space needs no quoting.
  EXPECT_EQ(parsed_args<fields::add::ProjectFieldsAddArgs>(
                {"project", "fields", "add", "ABC", "--field", "AI Agent", "--bundle", "B",
                 "--empty-allowed", "--create-type", "enum[1]", "--json"}),
            (fields::add::ProjectFieldsAddArgs{"ABC", "AI Agent", "B", true, "enum[1]", true}));
  EXPECT_EQ(
      parsed_args<fields::add::ProjectFieldsAddArgs>(
          {"project", "fields", "add", "ABC", "--field", "F"}),
      (fields::add::ProjectFieldsAddArgs{"ABC", "F", std::nullopt, false, std::nullopt, false}));
  EXPECT_EQ(parsed_args<fields::remove::ProjectFieldsRemoveArgs>(
                {"project", "fields", "remove", "ABC", "--field", "F", "--yes"}),
            (fields::remove::ProjectFieldsRemoveArgs{"ABC", "F", true, false}));
}

TEST(ProjectParse, VcsRecords) {
  EXPECT_EQ(parsed_args<vcs::list::ProjectVcsListArgs>(
                {"project", "vcs", "list", "ABC", "--enabled-only"}),
            (vcs::list::ProjectVcsListArgs{"ABC", true, false}));
  // The id is a second positional kept as text, so 7-1 arrives with its dash.
  EXPECT_EQ(parsed_args<vcs::show::ProjectVcsShowArgs>({"project", "vcs", "show", "ABC", "7-1"}),
            (vcs::show::ProjectVcsShowArgs{"ABC", "7-1", false}));
  EXPECT_EQ(
      parsed_args<vcs::add::ProjectVcsAddArgs>({"project", "vcs", "add", "ABC", "--server",
                                                "https://git", "--path", "o/r", "--branch-spec",
                                                "+:refs/heads/*", "--disabled", "--json"}),
      (vcs::add::ProjectVcsAddArgs{"ABC", "https://git", "o/r", "+:refs/heads/*", true, true}));
  // --enabled takes a value and is stored as an optional: "false" gives a set value of false,
  // while the next case, without the option, expects nullopt. Code that reads the field has to
  // keep these two apart.
  EXPECT_EQ(
      parsed_args<vcs::update::ProjectVcsUpdateArgs>(
          {"project", "vcs", "update", "ABC", "7-1", "--enabled", "false"}),
      (vcs::update::ProjectVcsUpdateArgs{"ABC", "7-1", false, std::nullopt, std::nullopt, false}));
  EXPECT_EQ(parsed_args<vcs::update::ProjectVcsUpdateArgs>(
                {"project", "vcs", "update", "ABC", "7-1", "--path", "p", "--branch-spec", "b"}),
            (vcs::update::ProjectVcsUpdateArgs{"ABC", "7-1", std::nullopt, "p", "b", false}));
  EXPECT_EQ(parsed_args<vcs::delete_cmd::ProjectVcsDeleteArgs>(
                {"project", "vcs", "delete", "ABC", "7-1", "--json"}),
            (vcs::delete_cmd::ProjectVcsDeleteArgs{"ABC", "7-1", true}));
}

TEST(ProjectParse, TeamRecords) {
  using team::ProjectTeamMemberArgs;
  using team::ProjectTeamRoleArgs;
  EXPECT_EQ(
      parsed_args<team::list::ProjectTeamListArgs>({"project", "team", "list", "ABC", "--all"}),
      (team::list::ProjectTeamListArgs{"ABC", true, false}));
  EXPECT_EQ(parsed_args<ProjectTeamMemberArgs>({"project", "team", "add", "ABC", "--user", "ann"}),
            (ProjectTeamMemberArgs{"ABC", "ann", std::nullopt, false}));
  // `add` and `remove` fill the same record type, so comparing records cannot show which verb was
  // parsed; the path can.
  EXPECT_EQ(path_of({"project", "team", "remove", "ABC", "--group", "devs", "--json"}),
            (std::vector<std::string>{"project", "team", "remove"}));
  EXPECT_EQ(parsed_args<ProjectTeamMemberArgs>(
                {"project", "team", "remove", "ABC", "--group", "devs", "--json"}),
            (ProjectTeamMemberArgs{"ABC", std::nullopt, "devs", true}));
  // The role comes after user and group in the record although it is typed first here. `revoke`
  // below fills the same type.
  EXPECT_EQ(parsed_args<ProjectTeamRoleArgs>(
                {"project", "team", "grant", "ABC", "--role", "Developer", "--group", "devs"}),
            (ProjectTeamRoleArgs{"ABC", std::nullopt, "devs", "Developer", false}));
  EXPECT_EQ(parsed_args<ProjectTeamRoleArgs>(
                {"project", "team", "revoke", "ABC", "--user", "ann", "--role", "R", "--json"}),
            (ProjectTeamRoleArgs{"ABC", "ann", std::nullopt, "R", true}));
}

// One argument list that must be refused, with a piece of the message that has to appear.
struct Refusal {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> args;
  std::string text;  // part of what the parser prints on standard error
};

// GoogleTest finds this overload by argument-dependent lookup and shows a case by its name;
// without it the struct would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class ProjectRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProjectRefusal, EndsAsAUsageError) {
  // Runs the command instead of calling parse_command_line, because the exit status and both
  // output streams are under test.
  const Outcome o = run_in_process(GetParam().args);
  EXPECT_EQ(o.status, 2);
  // Standard output must stay empty even for the cases whose message is a help text, so a caller
  // that pipes it gets nothing.
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, HasSubstr(GetParam().text));
}

// A group without a verb counts as a usage error, so its help goes to standard error with status
// 2, unlike an explicit --help. In "verb_after_the_short_name" ABC has already taken the one
// positional of `fields`, which makes `list` surplus. The "were not provided" texts run on into
// the next line, so they also pin the first option reported as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectRefusal,
    ::testing::Values(
        Refusal{"group_alone_shows_help", {"project"}, "Usage: tix project [OPTIONS] <COMMAND>"},
        Refusal{"vcs_alone_shows_help", {"project", "vcs"}, "Usage: tix project vcs"},
        Refusal{"team_alone_shows_help", {"project", "team"}, "Usage: tix project team"},
        Refusal{"help_is_no_verb", {"project", "help"}, "unrecognized subcommand 'help'"},
        Refusal{"verb_after_the_short_name",
                {"project", "fields", "ABC", "list"},
                "unexpected argument 'list' found"},
        Refusal{"create_needs_a_name",
                {"project", "create", "--key", "ABC"},
                "the following required arguments were not provided:\n  --name <NAME>"},
        Refusal{"template_is_case_sensitive",
                {"project", "create", "--key", "K", "--name", "N", "--template", "Kanban"},
                "invalid value 'Kanban' for '--template <TEMPLATE>'"},
        Refusal{"show_needs_a_short_name", {"project", "show"}, "<SHORT_NAME>"},
        Refusal{"surplus_word", {"project", "states", "A", "B"}, "unexpected argument 'B' found"},
        Refusal{"enabled_takes_true_or_false",
                {"project", "vcs", "update", "A", "1", "--enabled", "yes"},
                "invalid value 'yes' for '--enabled <ENABLED>'"},
        Refusal{"unknown_team_verb", {"project", "team", "kick", "A"}, "unrecognized subcommand"},
        Refusal{"member_needs_user_or_group",
                {"project", "team", "add", "A"},
                "the following required arguments were not provided:\n  --user <USER>"},
        Refusal{"member_user_and_group_conflict",
                {"project", "team", "remove", "A", "--group", "g", "--user", "u"},
                "the argument '--user <USER>' cannot be used with '--group <GROUP>'"},
        Refusal{"grant_needs_a_role",
                {"project", "team", "grant", "A", "--user", "u"},
                "--role <ROLE>"},
        Refusal{"revoke_user_and_group_conflict",
                {"project", "team", "revoke", "A", "--user", "u", "--group", "g", "--role", "R"},
                "cannot be used with"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectParse, FieldsHelpShowsBothForms) {
  // Help that was asked for is a success: status 0, and the text on standard output.
  const Outcome o = run_in_process({"project", "fields", "--help"});
  EXPECT_EQ(o.status, 0);
  // Both usage lines are matched as one piece, so their order and the indent of the second count
  // too.
  EXPECT_THAT(o.out, HasSubstr("Usage: tix project fields [OPTIONS] [SHORT_NAME]\n"
                               "       tix project fields <COMMAND>\n"));
  EXPECT_THAT(o.out, HasSubstr("remove  Detach a custom field from a project"));
}

}  // namespace
}  // namespace tix_cmd_test
