// Argument lists to command records, one table per command: what each argument fills in, the
// defaults, and the refusals the parser ends with.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/auth.hpp>
#include <tix/commands/config.hpp>
#include <tix/commands/list.hpp>
#include <tix/commands/version/check.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands;
using ::testing::HasSubstr;

// Pairs a command line with the complete record it should give. The whole record is compared, so
// an argument that changes an unrelated field fails the case as well.
template <typename Args>
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  Args want;
};

// googletest finds this overload by argument lookup and prints the case name; as a template it
// serves every record type.
template <typename Args>
void PrintTo(const ParseCase<Args>& c, std::ostream* os) {
  *os << c.name;
}

// ---- list

class ListParse : public ::testing::TestWithParam<ParseCase<list::ListArgs>> {};

// Only the parser runs here; the command itself is not started.
TEST_P(ListParse, FillsTheRecord) {
  EXPECT_EQ(parsed_args<list::ListArgs>(GetParam().args), GetParam().want);
}

// Starts from the default record and lets the case change a few fields, so the rest are checked
// against their defaults. A plain function pointer is enough because the lambdas capture nothing.
list::ListArgs list_args(void (*f)(list::ListArgs&)) {
  list::ListArgs a;
  f(a);
  return a;
}

// The empty braces of the first case stand for a default record, so a bare `list` must leave every
// field untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListParse,
    ::testing::Values(ParseCase<list::ListArgs>{"defaults", {"list"}, {}},
                      ParseCase<list::ListArgs>{"filters_short_and_long",
                                                {"list", "-s", "S 1", "--assignee", "me", "-t",
                                                 "Bug", "--include-resolved"},
                                                list_args([](list::ListArgs& a) {
                                                  a.sprint = "S 1";
                                                  a.assignee = "me";
                                                  a.issue_type = "Bug";
                                                  a.include_resolved = true;
                                                })},
                      ParseCase<list::ListArgs>{
                          "own_q_is_query",
                          {"list", "-q", "project: X"},
                          list_args([](list::ListArgs& a) { a.query = "project: X"; })},
                      ParseCase<list::ListArgs>{"paging_numbers",
                                                {"list", "--top", "5", "--skip=4294967295"},
                                                list_args([](list::ListArgs& a) {
                                                  a.top = 5;
                                                  // The largest value of an unsigned 32-bit number;
                                                  // the refusals further down try the next one up.
                                                  // This case also covers the `--skip=value` spelling.
                                                  a.skip = 4294967295u;
                                                })},
                      ParseCase<list::ListArgs>{
                          "hidden_all_group_none_json",
                          {"list", "--all", "--group-by", "none", "--json", "--custom-fields"},
                          list_args([](list::ListArgs& a) {
                            // --all goes without --top here because the two together are refused.
                            a.all = true;
                            a.group_by = list::ListGroupBy::None;
                            a.json = true;
                            a.custom_fields = true;
                          })}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- auth

TEST(AuthParse, FillsEachSubcommandsRecord) {
  // The expected records are filled by position, so reordering the members of one of these structs
  // changes what is compared.
  EXPECT_EQ(parsed_args<auth::login::AuthLoginArgs>({"auth", "login", "--base-url", "https://x"}),
            auth::login::AuthLoginArgs{"https://x"});
  EXPECT_EQ(parsed_args<auth::list::AuthListArgs>({"auth", "list", "--json"}),
            auth::list::AuthListArgs{true});
  EXPECT_EQ(parsed_args<auth::use_cmd::AuthUseArgs>({"auth", "use", "work"}),
            auth::use_cmd::AuthUseArgs{"work"});
  // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
  // braces, but not inside parentheses. Without a name the first member stays unset.
  EXPECT_EQ(parsed_args<auth::logout::AuthLogoutArgs>({"auth", "logout"}),
            (auth::logout::AuthLogoutArgs{std::nullopt, false}));
  EXPECT_EQ(parsed_args<auth::logout::AuthLogoutArgs>({"auth", "logout", "home", "--force"}),
            (auth::logout::AuthLogoutArgs{"home", true}));
  EXPECT_EQ(parsed_args<auth::verify::AuthVerifyArgs>({"auth", "verify"}),
            auth::verify::AuthVerifyArgs{false});
}

// ---- config

TEST(ConfigParse, FillsEachSubcommandsRecord) {
  EXPECT_EQ(parsed_args<config::set::ConfigSetArgs>({"config", "set", "board", "Main Board"}),
            (config::set::ConfigSetArgs{"board", "Main Board"}));
  // A lone dash is taken as an ordinary value and reaches the record unchanged, not mistaken for
  // an option.
  EXPECT_EQ(parsed_args<config::set::ConfigSetArgs>({"config", "set", "token", "-"}),
            (config::set::ConfigSetArgs{"token", "-"}));
  EXPECT_EQ(parsed_args<config::view::ConfigViewArgs>({"config", "view"}),
            config::view::ConfigViewArgs{});
  EXPECT_EQ(parsed_args<config::show::ConfigShowArgs>({"config", "show"}),
            config::show::ConfigShowArgs{});
}

// ---- version check

TEST(VersionCheckParse, FillsTheRecord) {
  using version::Train;
  using version::check::CheckArgs;
  // Both members stay unset when not given, so the command can tell a missing --train from a
  // chosen one.
  EXPECT_EQ(parsed_args<CheckArgs>({"version", "check"}), (CheckArgs{std::nullopt, std::nullopt}));
  EXPECT_EQ(
      parsed_args<CheckArgs>({"version", "check", "--url", "https://r", "--train", "release"}),
      (CheckArgs{"https://r", Train::Release}));
  EXPECT_EQ(parsed_args<CheckArgs>({"version", "check", "--train=latest"}),
            (CheckArgs{std::nullopt, Train::Latest}));
}

// ---- refusals: the parser's status and message, nothing run

struct RefusalCase {
  // `message` is only a part of the parser's text, so changes to the wording around it don't break
  // the case.
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The command line must end in ParseExit: a normal return reaches FAIL, and another exception type
// isn't caught here and fails the test by itself.
TEST_P(CommandRefusal, EndsWithStatusTwo) {
  try {
    parse_command_line(GetParam().args);
    FAIL() << "parsed";
  } catch (const tix::cli::ParseExit& e) {
    EXPECT_EQ(e.status(), 2);
    EXPECT_THAT(e.text(), HasSubstr(GetParam().message));
  }
}

// 4294967296 is one more than the largest unsigned 32-bit value, and -1 is below its range; both
// are reported against --top. The two conflict cases use options that are each accepted alone, so
// only the combination is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusal,
    ::testing::Values(
        RefusalCase{"list_query_conflicts_with_sprint",
                    {"list", "-q", "x", "--sprint", "S"},
                    "cannot be used with"},
        RefusalCase{
            "list_all_conflicts_with_top", {"list", "--top", "1", "--all"}, "cannot be used with"},
        RefusalCase{"list_top_not_a_number", {"list", "--top", "-1"}, "--top <TOP>"},
        RefusalCase{"list_top_too_big", {"list", "--top", "4294967296"}, "--top <TOP>"},
        RefusalCase{"list_group_by_unknown",
                    {"list", "--group-by", "sprint"},
                    "[possible values: project, none]"},
        RefusalCase{"auth_login_needs_base_url", {"auth", "login"}, "--base-url <BASE_URL>"},
        RefusalCase{"auth_use_needs_name", {"auth", "use"}, "<NAME>"},
        RefusalCase{"config_set_needs_value", {"config", "set", "url"}, "<VALUE>"},
        RefusalCase{"config_without_subcommand", {"config"}, "Usage: tix config"},
        RefusalCase{"version_check_unknown_train",
                    {"version", "check", "--train", "beta"},
                    "[possible values: release, latest]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tix_cmd_test
