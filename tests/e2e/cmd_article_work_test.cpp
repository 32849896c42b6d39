// tix article and tix work end to end: a pull, edit and push through the built binary with
// its exit statuses, the delete prompts on a real standard input, and the local day of
// `work check`, which comes from the process's time zone.

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using tix_test::Answer;

// Runs the built tix binary against a scripted fake server and compares exit status, output, files
// and the requests that arrived. `ArticleWork` stores a default instance before each test, so the
// commands need no instance option. Answers have to be scripted before the `tix` call that uses
// them, since that call returns only with the finished outcome. The push test carries one file
// through all its steps, so their order matters.
const std::string k_article =
    R"({"id":"226-0","idReadable":"KB-A-1","summary":"Notes","content":"# Notes\n\nOld.\n",)"
    R"("updated":1700000000000,"created":1,"project":{"id":"0-1","shortName":"KB","name":"K"},)"
    R"("tags":[]})";
// Differs from `k_article` only in the content and in `updated`, which is 5000 ms later, so the
// test can tell whether the file took its new timestamp from the answer to the push.
const std::string k_pushed =
    R"({"id":"226-0","idReadable":"KB-A-1","summary":"Notes","content":"# Notes\n\nNew.\n",)"
    R"("updated":1700000005000,"created":1,"project":{"id":"0-1","shortName":"KB","name":"K"},)"
    R"("tags":[]})";

class ArticleWork : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }
};

TEST_F(ArticleWork, PullEditPushWithTheirExitStatuses) {
  const fs::path file = root() / "notes.md";
  server().on("GET", "/api/articles/KB-A-1", Answer::json(200, k_article));
  const Outcome pulled = tix({"article", "pull", "KB-A-1", "--out", file.string()});
  ASSERT_EQ(pulled.status, 0) << pulled.err;
  EXPECT_EQ(pulled.out, fmt::format("Pulled article KB-A-1 to {}\n", file.string()));
  // The same path without --overwrite must be refused, which protects local edits from a second
  // pull.
  const Outcome again = tix({"article", "pull", "KB-A-1", "--out", file.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, fmt::format("Error: {} already exists; pass --overwrite to replace it\n",
                                   file.string()));

  std::string text = read_text(file);
  // Stops here if the text is not as expected: without "Old." the `find` below would give npos and
  // `replace` would throw.
  ASSERT_THAT(text, HasSubstr("\n---\n\n# Notes\n\nOld.\n"));
  text.replace(text.find("Old."), 4, "New.");
  write_file(file, text);

  // Someone else saved the article after the pull.
  server().on("GET", "/api/articles/226-0",
              {Answer::json(200, R"({"id":"226-0","summary":"Notes","updated":1700000000001})"),
               Answer::json(200, k_article)});
  // Takes the first scripted answer, whose `updated` of 1700000000001 is one millisecond past the
  // pulled 1700000000000. That is enough to refuse the push. The second answer has the pulled
  // timestamp again and serves the next push.
  const Outcome stale = tix({"article", "push", file.string()});
  EXPECT_EQ(stale.status, 1);
  EXPECT_THAT(stale.err,
              StartsWith("Error: remote article 226-0 was updated after local snapshot"));

  // Scripted only after the refusal, so no answer for a write was in place while the stale push
  // ran.
  server().on("POST", "/api/articles/226-0", Answer::json(200, k_pushed));
  const Outcome pushed = tix({"article", "push", file.string()});
  ASSERT_EQ(pushed.status, 0) << pushed.err;
  // Only the article text counts, not the header above it: "# Notes" is 7 bytes, the blank line's
  // two newlines 2, "New." 4 and the last newline 1, 14 in all.
  EXPECT_EQ(pushed.out, fmt::format("Pushed {} (14 bytes) to KB-A-1.\n", file.string()));
  // The header must take over the server's new timestamp, otherwise the next push of this file
  // would look stale.
  EXPECT_THAT(read_text(file), HasSubstr("\nupdated: 1700000005000\n"));
  EXPECT_THAT(read_text(file), ::testing::EndsWith("\n---\n\n# Notes\n\nNew.\n"));
}

// One run of a delete command with the text fed to its standard input. `deletes` decides both
// whether a DELETE answer is scripted for `route` and how many requests are expected.
struct PromptCase {
  const char* name;
  std::vector<std::string> args;
  std::string route;
  std::string input;
  std::string out;
  bool deletes;
};

// Lets GoogleTest print a case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PromptCase& c) {
  return os << c.name;
}

// `WithParamInterface` adds only the parameter, because the fixture already has its test base
// through `ArticleWork`; `TestWithParam` would bring in a second one.
class DeletePrompt : public ArticleWork, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(DeletePrompt, ReadsTheAnswerFromStandardInput) {
  const auto& c = GetParam();
  if (c.deletes) {
    server().on("DELETE", c.route, Answer::json(200, ""));
  }
  const Outcome o = tix(c.args, {}, c.input);
  // Declining is a normal end, so it exits with 0 just as a deletion does.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, c.out);
  // Zero requests show that the question comes before any contact with the server; one shows that
  // the DELETE needs no lookup first.
  EXPECT_EQ(server().requests().size(), c.deletes ? 1u : 0u);
}

// "yes" and "Y" confirm, while "n" and an input that ends at once abort. The result follows the
// question on the same line, because piped input is not echoed and the question ends without a
// newline. The names become parts of test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletePrompt,
    ::testing::Values(PromptCase{"article_declined",
                                 {"article", "delete", "KB-A-1"},
                                 "/api/articles/KB-A-1",
                                 "n\n",
                                 "Delete article KB-A-1? [y/N] Aborted.\n",
                                 false},
                      PromptCase{"article_confirmed",
                                 {"article", "delete", "KB-A-1"},
                                 "/api/articles/KB-A-1",
                                 "yes\n",
                                 "Delete article KB-A-1? [y/N] Deleted article KB-A-1.\n",
                                 true},
                      PromptCase{"work_closed_input",
                                 {"work", "delete", "P-1", "8-1"},
                                 "/api/issues/P-1/timeTracking/workItems/8-1",
                                 "",
                                 "Delete work item 8-1 from P-1? [y/N] Aborted.\n",
                                 false},
                      PromptCase{
                          "work_confirmed",
                          {"work", "delete", "P-1", "8-1"},
                          "/api/issues/P-1/timeTracking/workItems/8-1",
                          "Y\n",
                          "Delete work item 8-1 from P-1? [y/N] Deleted work item 8-1 from P-1.\n",
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArticleWork, WorkAddStatuses) {
  // "ten" is not a number and counts as a usage error with status 2, whereas "0" below is a number
  // that the command itself refuses with status 1. Neither may reach the server.
  const Outcome letters = tix({"work", "add", "P-1", "ten", "x"});
  EXPECT_EQ(letters.status, 2);
  EXPECT_THAT(letters.err, HasSubstr("ten"));
  const Outcome zero = tix({"work", "add", "P-1", "0", "x"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "Error: minutes must be a positive integer\n");
  EXPECT_TRUE(server().requests().empty());
}

// Today's local midnight in epoch milliseconds for a zone `offset` east of UTC.
std::int64_t local_midnight_ms(std::chrono::hours offset) {
  using namespace std::chrono;
  // Shifts the clock to local time before cutting to the day. At 12:00 UTC and +14 hours it reads
  // 02:00 of the next day, so the cut gives that day's 00:00, and taking 14 hours off again yields
  // 10:00 UTC of the current day.
  const auto local = floor<seconds>(system_clock::now()).time_since_epoch() + offset;
  return duration_cast<milliseconds>(floor<days>(local) - offset).count();
}

// Without --date the window is today in the zone of TZ: a work item at local midnight counts,
// one a millisecond earlier belongs to yesterday.
TEST_F(ArticleWork, WorkCheckWithoutDateUsesTheLocalDay) {
  // POSIX zone names count west of UTC: "UTC-14" is 14 hours ahead.
  for (const auto& [tz, offset] :
       std::vector<std::pair<std::string, std::chrono::hours>>{{"UTC-14", std::chrono::hours(14)},
                                                               {"UTC+11", std::chrono::hours(-11)},
                                                               {"UTC0", std::chrono::hours(0)}}) {
    // At any hour at least one of the zones +14 and -11 has another calendar date than UTC, so a
    // window built from the UTC date would show up whenever the test runs.
    const std::int64_t midnight = local_midnight_ms(offset);
    server().on("GET",
                "/api/issues?fields=idReadable,summary,updated&query=for:me&$top=100&$skip=0",
                Answer::json(200, R"([{"idReadable":"P-1","summary":"today"},
                                      {"idReadable":"P-2","summary":"yesterday"}])"));
    server().on("GET", "/api/issues/P-1/timeTracking/workItems",
                Answer::json(200, fmt::format(R"([{{"date":{}}}])", midnight)));
    server().on("GET", "/api/issues/P-2/timeTracking/workItems",
                Answer::json(200, fmt::format(R"([{{"date":{}}}])", midnight - 1)));
    const Outcome o = tix({"work", "check"}, {{"TZ", tz}});
    // If midnight passed in between, the command may have used either day and its output proves
    // nothing. The skip leaves the whole test, including the zones still to come.
    if (local_midnight_ms(offset) != midnight) {
      GTEST_SKIP() << "the local day changed during the run";
    }
    ASSERT_EQ(o.status, 0) << o.err;
    // The command lists issues without work today, so P-1 is absent because its item at midnight
    // counted.
    EXPECT_EQ(o.out, "- P-2: yesterday\n") << tz;
  }
}

}  // namespace
}  // namespace tix_cmd_e2e
