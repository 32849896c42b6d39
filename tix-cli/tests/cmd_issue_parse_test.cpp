// `tix issue` argument lists to records, and the refusals the parser ends with before anything
// is loaded or sent.

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/issue.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands::issue;
using ::testing::HasSubstr;

// One argument list and the record it must fill, of whichever subcommand it names.
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const std::vector<std::string>&)> check;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

template <typename Args>
std::function<void(const std::vector<std::string>&)> fills(Args want) {
  return [want](const std::vector<std::string>& args) { EXPECT_EQ(parsed_args<Args>(args), want); };
}

template <typename Args>
Args with(void (*f)(Args&)) {
  Args a{};
  f(a);
  return a;
}

class IssueParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IssueParse, FillsTheRecord) {
  GetParam().check(GetParam().args);
}

using create::IssueCreateArgs;
using update::IssueUpdateArgs;

INSTANTIATE_TEST_SUITE_P(
    Cases, IssueParse,
    ::testing::Values(
        ParseCase{"create_required_only",
                  {"issue", "create", "--project", "ABC", "--summary", "Crash"},
                  fills(IssueCreateArgs{.project = "ABC", .summary = "Crash"})},
        ParseCase{"create_everything",
                  {"issue", "create", "--json", "--summary=Crash", "--project", "ABC", "--type",
                   "Bug", "--assignee", "jdoe", "--description-file", "-"},
                  fills(IssueCreateArgs{.project = "ABC",
                                        .summary = "Crash",
                                        .description_file = "-",
                                        .issue_type = "Bug",
                                        .assignee = "jdoe",
                                        .json = true})},
        ParseCase{"update_options_around_the_id",
                  {"issue", "update", "--state", "In Progress", "ABC-1", "--description", "",
                   "--priority", "Major"},
                  fills(IssueUpdateArgs{.issue_id = "ABC-1",
                                        .description = "",
                                        .state = "In Progress",
                                        .priority = "Major"})},
        ParseCase{"delete_short_yes",
                  {"issue", "delete", "ABC-1", "-y"},
                  fills(delete_cmd::IssueDeleteArgs{.issue_id = "ABC-1", .yes = true})},
        ParseCase{"delete_long_yes",
                  {"issue", "delete", "--yes", "ABC-1"},
                  fills(delete_cmd::IssueDeleteArgs{.issue_id = "ABC-1", .yes = true})},
        ParseCase{"comment_without_text",
                  {"issue", "comment", "ABC-1"},
                  fills(comment::IssueCommentArgs{.issue_id = "ABC-1"})},
        ParseCase{"comment_words_then_json",
                  {"issue", "comment", "ABC-1", "hello", "world", "--json"},
                  fills(comment::IssueCommentArgs{
                      .issue_id = "ABC-1", .text = {"hello", "world"}, .json = true})},
        ParseCase{"comment_stdin",
                  {"issue", "comment", "ABC-1", "--comment-file", "-"},
                  fills(comment::IssueCommentArgs{.issue_id = "ABC-1", .comment_file = "-"})},
        ParseCase{"comment_hyphen_words_after_double_dash",
                  {"issue", "comment", "ABC-1", "--", "-1", "--json"},
                  fills(comment::IssueCommentArgs{.issue_id = "ABC-1", .text = {"-1", "--json"}})},
        ParseCase{
            "apply_ids_and_command",
            {"issue", "apply", "ABC-1", "ABC-2", "-c", "state Done"},
            fills(apply::IssueApplyArgs{.issue_ids = {"ABC-1", "ABC-2"}, .command = "state Done"})},
        ParseCase{"get_field",
                  {"issue", "get-field", "ABC-1", "AI Agent", "--json"},
                  fills(get_field::IssueGetFieldArgs{
                      .issue_id = "ABC-1", .field = "AI Agent", .json = true})},
        ParseCase{"set_field_value_words",
                  {"issue", "set-field", "ABC-1", "Priority", "Needs", "Review"},
                  fills(set_field::IssueSetFieldArgs{
                      .issue_id = "ABC-1", .field = "Priority", .value = {"Needs", "Review"}})},
        ParseCase{
            "clear_field",
            {"issue", "clear-field", "ABC-1", "Priority"},
            fills(clear_field::IssueClearFieldArgs{.issue_id = "ABC-1", .field = "Priority"})},
        ParseCase{"set_state_words_then_json",
                  {"issue", "set-state", "ABC-1", "In", "Progress", "--json"},
                  fills(set_state::IssueSetStateArgs{
                      .issue_id = "ABC-1", .state = {"In", "Progress"}, .json = true})},
        ParseCase{
            "set_estimation",
            {"issue", "set-estimation", "ABC-1", "90"},
            fills(set_estimation::IssueSetEstimationArgs{.issue_id = "ABC-1", .minutes = 90})},
        ParseCase{"set_estimation_bounds",
                  {"issue", "set-estimation", "ABC-1", "4294967295"},
                  fills(set_estimation::IssueSetEstimationArgs{.issue_id = "ABC-1",
                                                               .minutes = 4294967295u})},
        ParseCase{"set_estimation_zero_parses",
                  {"issue", "set-estimation", "ABC-1", "0"},
                  fills(set_estimation::IssueSetEstimationArgs{.issue_id = "ABC-1"})},
        ParseCase{"inspect",
                  {"issue", "inspect", "--json", "ABC-1"},
                  fills(inspect::IssueInspectArgs{.issue_id = "ABC-1", .json = true})},
        ParseCase{"history_defaults",
                  {"issue", "history", "ABC-1"},
                  fills(history::IssueHistoryArgs{.issue_id = "ABC-1"})},
        ParseCase{
            "history_repeated_category",
            {"issue", "history", "ABC-1", "--category", "CommentsCategory", "--limit",
             "18446744073709551615", "--category", "TagsCategory", "--since", "2025-01-01"},
            fills(history::IssueHistoryArgs{.issue_id = "ABC-1",
                                            .categories = {"CommentsCategory", "TagsCategory"},
                                            .since = "2025-01-01",
                                            .limit = 18446744073709551615u})},
        ParseCase{"sprint_show",
                  {"issue", "sprint", "show", "ABC-1"},
                  fills(sprint::show::IssueSprintShowArgs{.issue_id = "ABC-1"})},
        ParseCase{"sprint_set",
                  {"issue", "sprint", "set", "ABC-1", "ABC-2", "--board", "Main", "--json"},
                  fills(sprint::set::IssueSprintSetArgs{
                      .issue_ids = {"ABC-1", "ABC-2"}, .board = "Main", .json = true})},
        ParseCase{"tag_add_create",
                  {"issue", "tag", "add", "ABC-1", "needs review", "--create"},
                  fills(tag::add::IssueTagAddArgs{
                      .issue_id = "ABC-1", .tag = "needs review", .create = true})},
        ParseCase{"tag_remove",
                  {"issue", "tag", "remove", "ABC-1", "t1"},
                  fills(tag::remove::IssueTagRemoveArgs{.issue_id = "ABC-1", .tag = "t1"})},
        ParseCase{"link_default_type",
                  {"issue", "link", "ABC-1", "ABC-2"},
                  fills(link::IssueLinkArgs{.issue_id = "ABC-1", .target_id = "ABC-2"})},
        ParseCase{"unlink_type_between",
                  {"issue", "unlink", "ABC-1", "--type", "depends on", "ABC-2"},
                  fills(link::IssueLinkArgs{
                      .issue_id = "ABC-1", .link_type = "depends on", .target_id = "ABC-2"})},
        ParseCase{"attachment_add",
                  {"issue", "attachment", "add", "ABC-1", "dir/a b.txt"},
                  fills(attachment::add::IssueAttachmentAddArgs{.issue_id = "ABC-1",
                                                                .file = "dir/a b.txt"})},
        ParseCase{"attachment_get_output",
                  {"issue", "attachment", "get", "ABC-1", "a.txt", "--output", "-"},
                  fills(attachment::get::IssueAttachmentGetArgs{
                      .issue_id = "ABC-1", .name = "a.txt", .output = "-"})},
        ParseCase{"attachment_remove",
                  {"issue", "attachment", "remove", "ABC-1", "8-1"},
                  fills(attachment::remove::IssueAttachmentRemoveArgs{.issue_id = "ABC-1",
                                                                      .attachment_id = "8-1"})},
        ParseCase{
            "daily_sync",
            {"issue", "daily-sync", "ABC-1", "--minutes", "0", "--work", "W"},
            fills(daily_sync::IssueDailySyncArgs{.issue_id = "ABC-1", .minutes = 0u, .work = "W"})},
        ParseCase{"gantt_is_timeline",
                  {"issue", "gantt", "ABC-1"},
                  fills(timeline::IssueTimelineArgs{.issue_ids = {"ABC-1"}})},
        ParseCase{
            "timeline_own_q_and_signed_minutes",
            {"issue", "timeline", "-q", "project: ABC", "--minutes-per-day=-5", "--quiet",
             "--dependency-link", "blocks"},
            fills(timeline::IssueTimelineArgs{
                .query = "project: ABC", .dependency_link = "blocks", .minutes_per_day = -5})},
        ParseCase{"schedule_defaults",
                  {"issue", "schedule", "ABC-1"},
                  fills(schedule::IssueScheduleArgs{.issue_id = "ABC-1"})},
        ParseCase{
            "schedule_fields",
            {"issue", "schedule", "ABC-1", "--due-date", "2025-03-14", "--due-field", "Deadline"},
            fills(schedule::IssueScheduleArgs{
                .issue_id = "ABC-1", .due_date = "2025-03-14", .due_field = "Deadline"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IssueParseGlobals, TimelineQuietIsTheLongFormOnly) {
  const auto cli = parse_command_line({"issue", "timeline", "-q", "x", "--quiet"});
  EXPECT_TRUE(cli.quiet);
  EXPECT_EQ(cli.command.path, (std::vector<std::string>{"issue", "timeline"}));
}

TEST(IssueParseGlobals, AcceptedAfterTheSubcommand) {
  const auto cli = parse_command_line(
      {"issue", "set-state", "ABC-1", "Done", "--dry-run", "-q", "--instance", "work"});
  EXPECT_TRUE(cli.dry_run);
  EXPECT_TRUE(cli.quiet);
  EXPECT_EQ(cli.instance, std::optional<std::string>("work"));
  EXPECT_EQ(cli.command.path, (std::vector<std::string>{"issue", "set-state"}));
}

// ---- refusals: the parser's status 2, its message, and nothing sent

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // part of standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class IssueRefusal : public CmdTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }
};

TEST_P(IssueRefusal, EndsTheParse) {
  const Outcome o = tix(GetParam().args, {}, "yes\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, HasSubstr(GetParam().message));
  EXPECT_TRUE(server().requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IssueRefusal,
    ::testing::Values(
        RefusalCase{"no_subcommand", {"issue"}, "Usage: tix issue"},
        RefusalCase{"no_help_subcommand", {"issue", "help"}, "unrecognized subcommand 'help'"},
        RefusalCase{"unknown_subcommand", {"issue", "frobnicate"}, "unrecognized subcommand"},
        RefusalCase{"create_without_project",
                    {"issue", "create", "--summary", "Crash"},
                    "--project <PROJECT>"},
        RefusalCase{"description_twice_over",
                    {"issue", "create", "--project", "A", "--summary", "S", "--description", "d",
                     "--description-file", "f"},
                    "cannot be used with"},
        RefusalCase{"update_summary_repeated",
                    {"issue", "update", "ABC-1", "--summary", "A", "--summary", "B"},
                    "cannot be used multiple times"},
        RefusalCase{"update_description_conflict",
                    {"issue", "update", "ABC-1", "--description-file", "-", "--description", "x"},
                    "cannot be used with"},
        RefusalCase{"comment_words_and_file",
                    {"issue", "comment", "ABC-1", "hi", "--comment-file", "f"},
                    "cannot be used with"},
        RefusalCase{"delete_has_no_json",
                    {"issue", "delete", "ABC-1", "--json"},
                    "unexpected argument '--json'"},
        RefusalCase{"delete_json_with_yes_too",
                    {"issue", "delete", "ABC-1", "--yes", "--json"},
                    "unexpected argument '--json'"},
        RefusalCase{"minutes_too_large",
                    {"issue", "set-estimation", "ABC-1", "4294967296"},
                    "invalid value '4294967296' for '<MINUTES>'"},
        RefusalCase{"minutes_negative",
                    {"issue", "set-estimation", "ABC-1", "-5"},
                    "unexpected argument '-5'"},
        RefusalCase{"minutes_not_a_number",
                    {"issue", "set-estimation", "ABC-1", "ten"},
                    "invalid value 'ten' for '<MINUTES>'"},
        RefusalCase{"apply_without_command", {"issue", "apply", "ABC-1"}, "--command <COMMAND>"},
        RefusalCase{"apply_without_ids", {"issue", "apply", "-c", "state Done"}, "<ISSUE_IDS>..."},
        RefusalCase{"set_state_without_state", {"issue", "set-state", "ABC-1"}, "<STATE>..."},
        RefusalCase{"get_field_extra_word",
                    {"issue", "get-field", "ABC-1", "Priority", "extra"},
                    "unexpected argument 'extra'"},
        RefusalCase{"sprint_without_subcommand", {"issue", "sprint"}, "Usage: tix issue sprint"},
        RefusalCase{"tag_help_is_not_a_subcommand",
                    {"issue", "tag", "help"},
                    "unrecognized subcommand 'help'"},
        RefusalCase{"attachment_without_subcommand",
                    {"issue", "attachment"},
                    "Usage: tix issue attachment"},
        RefusalCase{"limit_negative", {"issue", "history", "ABC-1", "--limit", "-1"}, "--limit"},
        RefusalCase{"limit_not_a_number",
                    {"issue", "history", "ABC-1", "--limit", "ten"},
                    "invalid value 'ten' for '--limit <LIMIT>'"},
        RefusalCase{"limit_too_large",
                    {"issue", "history", "ABC-1", "--limit", "18446744073709551616"},
                    "number too large to fit in target type"},
        RefusalCase{"since_twice",
                    {"issue", "history", "ABC-1", "--since", "a", "--since", "b"},
                    "cannot be used multiple times"},
        RefusalCase{"timeline_ids_and_query",
                    {"issue", "timeline", "ABC-1", "--query", "x"},
                    "cannot be used with"},
        RefusalCase{"timeline_minutes_not_a_number",
                    {"issue", "timeline", "ABC-1", "--minutes-per-day", "1.5"},
                    "invalid value '1.5' for '--minutes-per-day <MINUTES_PER_DAY>'"},
        RefusalCase{"daily_sync_minutes_out_of_range",
                    {"issue", "daily-sync", "ABC-1", "--minutes", "4294967296"},
                    "number too large to fit in target type"},
        RefusalCase{"attachment_remove_has_no_json",
                    {"issue", "attachment", "remove", "ABC-1", "8-1", "--json"},
                    "unexpected argument '--json'"},
        RefusalCase{"link_without_target", {"issue", "link", "ABC-1"}, "<TARGET_ID>"},
        RefusalCase{"state_json_twice",
                    {"issue", "set-state", "ABC-1", "Done", "--json", "--json"},
                    "cannot be used multiple times"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IssueHelp, ListsAllTwentyInOrder) {
  try {
    parse_command_line({"issue", "--help"});
    FAIL() << "help did not end the parse";
  } catch (const tix::cli::ParseExit& e) {
    EXPECT_EQ(e.status(), 0);
    std::size_t at = 0;
    for (const char* name :
         {"create",     "update",         "delete",     "comment",   "inspect",
          "history",    "sprint",         "tag",        "link",      "unlink",
          "attachment", "apply",          "get-field",  "set-field", "clear-field",
          "set-state",  "set-estimation", "daily-sync", "timeline",  "schedule"}) {
      const auto found = e.text().find(std::string("\n  ") + name + " ", at);
      ASSERT_NE(found, std::string::npos) << name << " missing or out of order";
      at = found + 1;
    }
    EXPECT_THAT(e.text(), HasSubstr("[aliases: gantt]"));
    EXPECT_THAT(e.text(), HasSubstr("Inspect and modify issues"));
  }
}

}  // namespace
}  // namespace tix_cmd_test
