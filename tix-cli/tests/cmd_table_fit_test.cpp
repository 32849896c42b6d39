// Which tables fit themselves to the terminal: the issue tag, attachment and timeline tables and
// the article and work-item lists do; every other table is drawn at its natural width whatever
// the terminal. Without a terminal (pipes, files) all of them are drawn at their natural width.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using tix_test::Answer;

// The limit used on both sides: each table must be wider than this on its own, and a fitting one
// must stay within it on the terminal.
constexpr std::size_t k_width = 50;

// A command, the scripted answer to its request, and which rule its table follows: fits means
// bounded by the terminal, otherwise the output must not change at all.
struct FitRun {
  const char* name;
  std::vector<std::string> args;
  std::string path;  // the one GET the command makes
  std::string answer;
  bool fits;
};

void PrintTo(const FitRun& c, std::ostream* os) {
  *os << c.name;
}

// Counts bytes, which equal columns only for ASCII text. For "ab\nabcd" the lines measure 2 and 4,
// so the result is 4; empty text gives 0.
std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // When no newline is left, find returns npos, the largest value, and the minimum turns it into
    // the end of the text.
    const auto end = std::min(text.find('\n', start), text.size());
    widest = std::max(widest, end - start);
    start = end + 1;
  }
  return widest;
}

class TableFit : public CmdTest, public ::testing::WithParamInterface<FitRun> {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    // Being the default, this instance lets the cases leave out any instance option.
    add_instance("acme", true);
  }
};

// Runs the same command twice against the same answer, first without a terminal and then on a
// narrow one. The order matters, because a width once set stays for later runs of the test.
TEST_P(TableFit, FollowsTheTerminalWhereAsked) {
  const FitRun& c = GetParam();
  server().on("GET", c.path, Answer::json(200, c.answer));
  const Outcome natural = tix(c.args);
  ASSERT_EQ(natural.status, 0) << natural.err;
  // A table already within the limit would pass either check below without showing whether the
  // width was used.
  ASSERT_GT(widest_line(natural.out), k_width) << "the case must not fit on its own";

  set_terminal_width(k_width);
  const Outcome on_terminal = tix(c.args);
  ASSERT_EQ(on_terminal.status, 0) << on_terminal.err;
  if (c.fits) {
    EXPECT_LE(widest_line(on_terminal.out), k_width) << on_terminal.out;
  } else {
    EXPECT_EQ(on_terminal.out, natural.out);
  }
}

// The tag list of an issue and the general tag list get the same answer yet follow different
// rules, which shows that the command decides, not the data.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableFit,
    ::testing::Values(
        FitRun{"issue_tag_list",
               {"issue", "tag", "list", "PROJ-1"},
               "/api/issues/PROJ-1/tags",
               R"([{"id":"6-12","name":"needs a design review before the next release"}])",
               true},
        FitRun{"issue_attachment_list",
               {"issue", "attachment", "list", "PROJ-1"},
               "/api/issues/PROJ-1/attachments",
               R"([{"id":"8-1","name":"screenshot of the failing login page.png","size":1152,)"
               R"("created":1772356500000}])",
               true},
        FitRun{"issue_timeline",
               {"issue", "timeline", "PROJ-1"},
               "/api/issues/PROJ-1",
               R"({"idReadable":"PROJ-1","summary":"Review the login page"})",
               true},
        FitRun{"article_list",
               {"article", "list"},
               "/api/articles",
               R"([{"id":"226-0","idReadable":"KB-A-1","summary":"How we review designs",)"
               R"("updated":0,"project":{"id":"0-1","shortName":"KB","name":"Knowledge"}}])",
               true},
        FitRun{"work_list",
               {"work", "list", "P-1"},
               "/api/issues/P-1/timeTracking/workItems",
               R"([{"id":"8-1","date":0,"duration":{"minutes":90,"presentation":"1h 30m"},)"
               R"("author":{"login":"ann","fullName":"Ann Lee"},)"
               R"("text":"went through the login page with the team"}])",
               true},
        FitRun{"tag_list",
               {"tag", "list"},
               "/api/tags",
               R"([{"id":"6-12","name":"needs a design review before the next release"}])",
               false},
        FitRun{"board_list",
               {"board", "list"},
               "/api/agiles",
               R"([{"id":"1-1","name":"the board of the team that reviews designs"}])",
               false},
        FitRun{"project_list",
               {"project", "list"},
               "/api/admin/projects",
               R"([{"id":"0-1","shortName":"ABC","name":"Alpha","description":"The first one",)"
               R"("archived":false,"leader":null}])",
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The width reaches the renderer unchanged: the tag table wraps exactly as the renderer does.
TEST_F(TableFit, TagTableAtAGivenWidth) {
  // This test takes no parameter, so GetParam() must not be called here; it shares the fixture
  // only for the default instance.
  server().on("GET", "/api/issues/PROJ-1/tags",
              Answer::json(200, R"([{"id":"6-12","name":"needs a design review"}])"));
  set_terminal_width(20);
  const Outcome o = tix({"--quiet", "issue", "tag", "list", "PROJ-1"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Borders and padding take 7 of the 20 columns and the ID 4, leaving 9 for the tag. "needs a
  // design" needs 14, so the text breaks at words; its longest piece has 7, and the table ends up
  // 18 wide.
  EXPECT_EQ(o.out,
            "+---------+------+\n"
            "| TAG     | ID   |\n"
            "+================+\n"
            "| needs a | 6-12 |\n"
            "| design  |      |\n"
            "| review  |      |\n"
            "+---------+------+\n");
}

}  // namespace
}  // namespace tix_cmd_test
