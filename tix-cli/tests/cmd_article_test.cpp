// tix article in-process against the fake YouTrack: the grammar, list and inspect output, pull
// and push with the stale check and the unchanged-body skip, create from a heading, and the
// delete prompt. Files live in a private working directory.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <tix/commands/article.hpp>
#include <tix/commands/article/frontmatter.hpp>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using namespace tix::commands::article;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tix::commands::article::frontmatter::ArticleFrontmatter;
using tix::commands::article::frontmatter::sha256_hex;
using tix_test::Answer;
using Json = nlohmann::ordered_json;

// Twenty bytes, which is where the "(20 bytes)" of the summary-only push comes from: 8 for the
// heading line, 1 for the empty line, 11 for "Some text." and its line feed.
const std::string k_content = "# Notes\n\nSome text.\n";

// Builds the server's answer for one article. The defaults agree with those of pulled_text(), so a
// test that changes one argument on one side creates exactly that difference between the remote
// article and the local file. The ordered JSON type keeps the keys in the order written here.
Json article(const std::string& summary = "Notes", const std::string& content = k_content,
             std::int64_t updated = 1700000000000) {
  // The null parent is what inspect shows as "N/A" and what the front matter writes as parent: ''.
  // Both times are milliseconds since the epoch.
  return Json{{"id", "226-0"},
              {"idReadable", "KB-A-1"},
              {"summary", summary},
              {"content", content},
              {"updated", updated},
              {"created", 1690000000000},
              {"hasChildren", false},
              {"parentArticle", nullptr},
              {"project", {{"id", "0-1"}, {"shortName", "KB"}, {"name", "Knowledge"}}},
              {"tags", Json::array({{{"id", "t1"}, {"name", "howto"}}})}};
}

Answer ok(const Json& value) {
  return Answer::json(200, value.dump());
}

// The file a pull of article() writes.
std::string pulled_text(const std::string& summary = "Notes", const std::string& body = k_content,
                        std::int64_t updated = 1700000000000,
                        const std::string& content = k_content) {
  // The digest is taken from `content`, not from `body`. With body "edited\n" and the default
  // content, the text is a pulled file whose body was changed afterwards: its digest still
  // describes the 20 bytes the server had, so push sees an edit. To describe a file in step with
  // the server, pass the same text for both, as the create tests do.
  return "---\nid: 226-0\nid_readable: KB-A-1\nsummary: " + summary +
         "\nproject: KB\nparent: ''\ntags:\n- howto\nupdated: " + std::to_string(updated) +
         "\ncontent_sha256: " + sha256_hex(content) + "\n---\n\n" + body;
}

// Fixture with one configured instance and a working directory of its own under root(). Commands
// run inside this process, so relative paths such as "KB-A-1.md" resolve against the directory set
// here.
class Article : public CmdTest {
 protected:
  // The base set-up comes first because root() and the instance store are used right after it. The
  // old directory must be saved before the change, or TearDown could not return to it. Without the
  // instance, commands end with "no instance configured".
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
    m_previous = fs::current_path();
    fs::create_directories(work());
    fs::current_path(work());
  }
  // The current directory belongs to the whole process, so it is restored before the base class
  // tears down; otherwise the process would still stand inside the test's own directory, and later
  // tests would start there.
  void TearDown() override {
    fs::current_path(m_previous);
    CmdTest::TearDown();
  }
  fs::path work() const { return root() / "work"; }
  // Entries of the working directory, used to show that a command left nothing behind except the
  // expected files.
  std::vector<std::string> files() const { return tix_test::entries_of(work()); }

 private:
  fs::path m_previous;
};

// ---- grammar

template <typename Args>
struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  Args want;
};

template <typename Args>
void PrintTo(const ParseCase<Args>& c, std::ostream* os) {
  *os << c.name;
}

// The expected records are brace-initialised by position, so the order of fields in the Args
// structs matters here: swapping two booleans, such as the last two of ArticleInspectArgs, would
// change what these lines mean without a compile error.
TEST(ArticleParse, FillsEachRecord) {
  using list::ArticleListArgs;
  // With no options the parsed record must equal a value-initialised one, so the parser adds no
  // defaults of its own.
  EXPECT_EQ(parsed_args<ArticleListArgs>({"article", "list"}), ArticleListArgs{});
  EXPECT_EQ(parsed_args<ArticleListArgs>(
                {"article", "list", "--project", "KB", "-q", "setup", "--top", "5", "--json"}),
            (ArticleListArgs{"KB", "setup", 5, true}));
  EXPECT_EQ(parsed_args<inspect::ArticleInspectArgs>({"article", "inspect", "KB-A-1", "--full"}),
            (inspect::ArticleInspectArgs{"KB-A-1", true, false}));
  EXPECT_EQ(parsed_args<pull::ArticlePullArgs>(
                {"article", "pull", "KB-A-1", "--out", "x/a.md", "--overwrite"}),
            (pull::ArticlePullArgs{"KB-A-1", fs::path("x/a.md"), true}));
  EXPECT_EQ(parsed_args<push::ArticlePushArgs>({"article", "push", "a.md", "--ignore-stale"}),
            (push::ArticlePushArgs{"a.md", true, false}));
  EXPECT_EQ(
      parsed_args<create::ArticleCreateArgs>({"article", "create", "a.md", "--project", "KB",
                                              "--parent", "226-1", "--summary", "S", "--json"}),
      (create::ArticleCreateArgs{"a.md", "KB", "226-1", "S", true}));
  EXPECT_EQ(parsed_args<delete_cmd::ArticleDeleteArgs>({"article", "delete", "KB-A-1", "-y"}),
            (delete_cmd::ArticleDeleteArgs{"KB-A-1", true}));
  // -q belongs to --query here, so the global switch is written --quiet.
  const auto cli = parse_command_line({"--quiet", "article", "list", "-q", "x"});
  EXPECT_TRUE(cli.quiet);
}

// Status 2 marks a command line that does not parse, while failures of a parsed command end with
// 1. The value 4294967296 is 2^32, one more than an unsigned 32-bit number can hold, so it must be
// refused and not wrap to 0. The last two rows show that pull and delete take no --json.
TEST(ArticleParse, RefusalsEndWithStatusTwo) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"article"},
                                             {"article", "inspect"},
                                             {"article", "pull"},
                                             {"article", "list", "--top", "-1"},
                                             {"article", "list", "--top", "4294967296"},
                                             {"article", "pull", "X", "--json"},
                                             {"article", "delete", "X", "--json"}}) {
    // No fixture is needed, since parsing fails before an instance or a server would matter. The
    // joined arguments in the message tell which row failed.
    const Outcome o = run_in_process(args);
    EXPECT_EQ(o.status, 2) << fmt::format("{}", fmt::join(args, " "));
  }
}

// ---- list

TEST_F(Article, ListShowsDisplayIdsProjectParentAndDate) {
  // Two rows chosen for their gaps. The first has `updated` 0, shown as unknown-date, and no
  // parent. The second has an empty idReadable, so its entity id 226-7 stands in the ID column;
  // its parent falls back to 226-0 in the same way, and the absent project leaves an empty cell.
  const Json rows = Json::array(
      {{{"id", "226-0"},
        {"idReadable", "KB-A-1"},
        {"summary", "Notes"},
        {"updated", 0},
        {"project", {{"id", "0-1"}, {"shortName", "KB"}, {"name", "Knowledge"}}}},
       {{"id", "226-7"},
        {"idReadable", ""},
        {"summary", "Child"},
        {"updated", 1700000000000},
        {"parentArticle", {{"id", "226-0"}, {"idReadable", ""}, {"summary", "Notes"}}}}});
  server().on("GET", "/api/articles", ok(rows));
  const Outcome o = tix({"article", "list", "--top", "5", "--project", "KB"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The whole table is compared, so column widths count too: each column is as wide as its longest
  // cell or heading. The time 22:13 is 1700000000000 ms read in UTC.
  EXPECT_EQ(o.out,
            "+--------+---------+---------+--------+------------------+\n"
            "| ID     | SUMMARY | PROJECT | PARENT | UPDATED          |\n"
            "+========================================================+\n"
            "| KB-A-1 | Notes   | KB      |        | unknown-date     |\n"
            "|--------+---------+---------+--------+------------------|\n"
            "| 226-7  | Child   |         | 226-0  | 2023-11-14 22:13 |\n"
            "+--------+---------+---------+--------+------------------+\n");
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The target is compared in its encoded form. The query decodes to "project: {KB}", with the
  // short name in braces, and --top 5 becomes a single request with $top=5 and no $skip.
  EXPECT_EQ(requests[0].target,
            "/api/articles?fields=id,idReadable,summary,updated,parentArticle(id,idReadable,"
            "summary),project(id,shortName,name)&query=project%3A%20%7BKB%7D&$top=5");
}

TEST_F(Article, ListWithoutArticles) {
  server().on("GET", "/api/articles", Answer::json(200, "[]"));
  EXPECT_EQ(tix({"article", "list"}).out, "No articles.\n");
  // --quiet drops messages but not requested data: the JSON array is still printed, and an empty
  // result is "[]", not the "No articles." sentence.
  EXPECT_EQ(tix({"--quiet", "article", "list", "--json"}).out, "[]\n");
  // Without --top every page is read.
  EXPECT_THAT(server().requests()[0].target, ::testing::EndsWith("&$top=100&$skip=0"));
}

TEST_F(Article, ListFailureHasItsContext) {
  server().on("GET", "/api/articles", Answer::json(400, "bad query"));
  const Outcome o = tix({"article", "list", "--top", "1"});
  EXPECT_EQ(o.status, 1);
  // The outer line names the action and the cause follows below it. Only the start is matched, so
  // the rest of the HTTP error text may change freely.
  EXPECT_THAT(o.err, ::testing::StartsWith("Error: list articles\n\nCaused by:\n    HTTP 400"));
}

// ---- inspect

std::string numbered_lines(int count, const std::string& end = "\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += fmt::format("line {}{}", i, i < count ? "\n" : end);
  }
  return text;
}

// The preview's form of the same lines: indented by two blanks and with a line feed after each,
// even where the content itself had no final one.
std::string shown_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += fmt::format("  line {}\n", i);
  }
  return text;
}

// What inspect prints above the content for the defaults of article(). The dates are the UTC
// readings of 1700000000000 and 1690000000000 ms, so local time in the output would break the
// comparison on machines in other zones.
const std::string k_fields =
    "KB-A-1: Notes\n"
    "\n"
    "Fields:\n"
    "  Project:     Knowledge (KB)\n"
    "  Parent:      N/A\n"
    "  Updated:     2023-11-14 22:13\n"
    "  Created:     2023-07-22 04:26\n"
    "  Tags:        howto\n"
    "  Internal ID: 226-0\n"
    "\n"
    "Content:\n";

// One content and its expected preview. The name becomes part of the test's name, so GoogleTest
// accepts only letters, digits and underscores in it, and it must be unique in its suite. The same
// holds for the other case structs.
struct InspectCase {
  const char* name;
  std::string content;
  std::vector<std::string> flags;
  std::string shown;  // what follows "Content:\n"
};

// GoogleTest prints the parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const InspectCase& c) {
  return os << c.name;
}

class ArticleInspect : public Article, public ::testing::WithParamInterface<InspectCase> {};

TEST_P(ArticleInspect, ShowsFieldsAndAPreview) {
  const auto& c = GetParam();
  server().on("GET", "/api/articles/KB-A-1", ok(article("Notes", c.content)));
  // The global switches must not matter for inspect: its output is the requested data, which
  // --quiet keeps, and it changes nothing, so --dry-run still sends the GET.
  std::vector<std::string> args = {"--quiet", "--dry-run", "article", "inspect", "KB-A-1"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const Outcome o = tix(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, k_fields + c.shown);
}

// The preview stops after 20 lines. Twenty lines with a final line feed show no note, so that line
// feed does not count as a 21st line; with 21 lines the note says 1 more. --full lifts the limit,
// and CRLF endings are shown as plain line feeds. Empty content gets a marker instead of a blank
// section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleInspect,
    ::testing::Values(InspectCase{"empty", "", {}, "  (empty)\n"},
                      InspectCase{"twenty_lines", numbered_lines(20), {}, shown_lines(1, 20)},
                      InspectCase{
                          "twenty_one_lines",
                          numbered_lines(21),
                          {},
                          shown_lines(1, 20) +
                              "  ... (1 more lines, pass --full or `tix article pull` to read the "
                              "rest)\n"},
                      InspectCase{"full", numbered_lines(21, ""), {"--full"}, shown_lines(1, 21)},
                      InspectCase{"crlf", "a\r\nb\r\n", {}, "  a\n  b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer with keys left out or names empty must still print every field row. An empty project
// name leaves just the short name without brackets, an empty parent falls back to its id, missing
// times read unknown-date, and missing content counts as empty.
TEST_F(Article, InspectOfABareArticle) {
  server().on("GET", "/api/articles/226-0",
              Answer::json(200, R"({"id":"226-0","idReadable":"","summary":"Bare",
                                    "project":{"id":"0-1","shortName":"KB","name":""},
                                    "parentArticle":{"id":"226-1","idReadable":"","summary":""}})"));
  const Outcome o = tix({"article", "inspect", "226-0"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "226-0: Bare\n\nFields:\n"
            "  Project:     KB\n"
            "  Parent:      226-1\n"
            "  Updated:     unknown-date\n"
            "  Created:     unknown-date\n"
            "  Tags:        N/A\n"
            "  Internal ID: 226-0\n\nContent:\n  (empty)\n");
}

TEST_F(Article, InspectJsonWritesTheWholeRecord) {
  server().on("GET", "/api/articles/KB-A-1", ok(article()));
  const Outcome o = tix({"article", "inspect", "KB-A-1", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json got = Json::parse(o.out);
  // The keys are collected in printed order and ElementsAre checks that order. visibility and
  // reporter are not in the scripted answer, so the output comes from the full record and not from
  // a copy of the server's text.
  std::vector<std::string> keys;
  for (const auto& [k, v] : got.items()) {
    keys.push_back(k);
  }
  EXPECT_THAT(keys, ElementsAre("id", "idReadable", "summary", "content", "updated", "created",
                                "hasChildren", "parentArticle", "project", "tags", "visibility",
                                "reporter"));
  EXPECT_EQ(got["content"], k_content);
}

// Ids that would reach another resource never leave the machine.
TEST_F(Article, BadIdsAreRefusedBeforeAnyRequest) {
  // Push takes its id from the front matter, not from the command line, so this file carries the
  // bad id to the same check that the other commands apply to their argument.
  write_file(work() / "dots.md", "---\nid: ..\nsummary: x\n---\n\nbody");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"article", "inspect", ""},
                                             {"article", "pull", ".."},
                                             {"article", "delete", ".", "--yes"},
                                             {"--dry-run", "article", "delete", ""},
                                             {"--dry-run", "article", "push", "dots.md"},
                                             {"article", "push", "dots.md"}}) {
    const Outcome o = tix(args);
    // Status 1, not 2: the command line itself is well formed and the id is refused later. The dry
    // runs fail as well, so they do not announce a request that a real run would refuse to send.
    EXPECT_EQ(o.status, 1) << fmt::format("{}", fmt::join(args, " "));
    EXPECT_THAT(o.err, HasSubstr("cannot be used in a request path"));
    EXPECT_EQ(o.out, "");
  }
  EXPECT_THAT(server().requests(), IsEmpty());
}

// ---- pull

TEST_F(Article, PullWritesTheFileNamedAfterTheReadableId) {
  server().on("GET", "/api/articles/KB-A-1", ok(article()));
  const Outcome o = tix({"article", "pull", "KB-A-1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Pulled article KB-A-1 to KB-A-1.md\n");
  EXPECT_EQ(read_text(work() / "KB-A-1.md"), pulled_text());
  // Only the owner's bits are compared, because those for group and others may depend on the umask
  // of whoever runs the tests.
  EXPECT_EQ(mode_of(work() / "KB-A-1.md") & 0600, 0600u);
  EXPECT_THAT(files(), ElementsAre("KB-A-1.md"));  // no temporary file left
}

TEST_F(Article, PullRefusesAnExistingPathUnlessOverwrite) {
  server().on("GET", "/api/articles/KB-A-1", ok(article()));
  write_file(work() / "KB-A-1.md", "mine");
  // A link whose target does not exist. A check that follows links would report the path as free,
  // so this row makes sure that the link itself counts as an existing path.
  fs::create_symlink(work() / "nowhere", work() / "dangling.md");
  for (const char* out : {"KB-A-1.md", "dangling.md"}) {
    const Outcome o = tix({"article", "pull", "KB-A-1", "--out", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              fmt::format("Error: {} already exists; pass --overwrite to replace it\n", out));
  }
  EXPECT_EQ(read_text(work() / "KB-A-1.md"), "mine");
  // Had pull written through the link, the missing target would now exist.
  EXPECT_FALSE(fs::exists(work() / "nowhere"));

  ::chmod((work() / "KB-A-1.md").c_str(), 0640);
  const Outcome o = tix({"--quiet", "article", "pull", "KB-A-1", "--overwrite"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(read_text(work() / "KB-A-1.md"), pulled_text());
  // Here the full mode is compared: the file was set to 0640 before the overwrite and must keep it
  // when its text is replaced.
  EXPECT_EQ(mode_of(work() / "KB-A-1.md"), 0640u);
  // The dangling link is still in place, and the replacement left no extra file beside the two
  // entries.
  EXPECT_THAT(files(), ElementsAre("KB-A-1.md", "dangling.md"));
}

// A dry-run pull does send its GET, since the file name comes from the answer. The existing file
// causes no refusal here even without --overwrite; the dry run just reports the path it would
// write.
TEST_F(Article, PullDryRunReadsButWritesNothing) {
  server().on("GET", "/api/articles/KB-A-1", ok(article()));
  write_file(work() / "KB-A-1.md", "mine");
  const Outcome o = tix({"--dry-run", "article", "pull", "KB-A-1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "DRY-RUN: would write article KB-A-1 to KB-A-1.md\n");
  EXPECT_EQ(read_text(work() / "KB-A-1.md"), "mine");
  EXPECT_EQ(server().requests().size(), 1u);

  server().on("GET", "/api/articles/KB-A-9", Answer::json(404, "no such article"));
  // Because the article is really fetched, a missing one fails under --dry-run just as in a real
  // run.
  const Outcome missing = tix({"--dry-run", "article", "pull", "KB-A-9"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, ::testing::StartsWith("Error: fetch article KB-A-9\n"));
}

// The two ids in the server's answer and the file name that should follow from them.
struct PathCase {
  const char* name;
  std::string id_readable;
  std::string id;
  std::string file;  // empty: refused
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
  return os << c.name;
}

class ArticlePullPath : public Article, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ArticlePullPath, NamesTheFileAfterTheDisplayIdOrAsksForOut) {
  const auto& c = GetParam();
  // The ids come from the answer, while the command asks for X-1. So the file name is shown to
  // depend on what the server sent and not on what was typed.
  Json a = article();
  a["id"] = c.id;
  a["idReadable"] = c.id_readable;
  server().on("GET", "/api/articles/X-1", ok(a));
  const Outcome o = tix({"article", "pull", "X-1"});
  if (c.file.empty()) {
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(o.err, HasSubstr("cannot name a file in the current directory; pass --out <path>"));
    // A refusal must come before anything is written in the working directory.
    EXPECT_THAT(files(), IsEmpty());
  } else {
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_THAT(files(), ElementsAre(c.file));
  }
}

// The readable id wins and the entity id is used when it is empty. There is no second fallback:
// with "../../etc/x" the pull is refused although 226-0 would make a usable name. The NUL case
// passes its length of 3, since a plain literal would end at the NUL and become the valid name
// "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticlePullPath,
    ::testing::Values(PathCase{"readable", "KB-A-1", "226-0", "KB-A-1.md"},
                      PathCase{"entity_id_without_readable", "", "226-0", "226-0.md"},
                      PathCase{"slash", "../../etc/x", "226-0", ""},
                      PathCase{"dot_dot", "..", "226-0", ""}, PathCase{"dot", "", ".", ""},
                      PathCase{"nul", std::string("a\0b", 3), "226-0", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- push

class ArticlePush : public Article {
 protected:
  fs::path file() const { return work() / "KB-A-1.md"; }
  // Counts only the POSTs, so the GET that push sends for its stale check does not disturb the
  // number.
  std::vector<tix_test::RecordedRequest> updates() {
    return server().requests_to("POST", "/api/articles/226-0");
  }
};

// One push of `local` against a server whose article has the default summary and content. `out` is
// used as a format string at run time, so a literal brace in it would have to be doubled.
struct PushCase {
  const char* name;
  std::string local;            // the file
  std::int64_t remote_updated;  // the server's `updated`
  std::vector<std::string> flags;
  int status;
  std::string out;  // "{}" stands for the file's path
  std::string err;  // exact standard error
  bool sends_update;
};

std::ostream& operator<<(std::ostream& os, const PushCase& c) {
  return os << c.name;
}

class ArticlePushCases : public ArticlePush, public ::testing::WithParamInterface<PushCase> {};

TEST_P(ArticlePushCases, StaleCheckThenSkipOrSend) {
  const auto& c = GetParam();
  write_file(file(), c.local);
  server().on("GET", "/api/articles/226-0", ok(article("Notes", k_content, c.remote_updated)));
  // The POST route is scripted only where an update is expected; the count below then also proves
  // that the other cases sent none. The stored content differs from the local body on purpose, as
  // the printed byte count must be that of the file.
  if (c.sends_update) {
    server().on("POST", "/api/articles/226-0", ok(article("Notes", "stored", 1700000009999)));
  }
  std::vector<std::string> args = {"article", "push", file().string()};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const Outcome o = tix(args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_EQ(o.out, fmt::format(fmt::runtime(c.out), file().string()));
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(updates().size(), c.sends_update ? 1u : 0u);
  // A skipped or refused push must leave the file byte for byte as it was, including its `updated`
  // value and digest.
  if (!c.sends_update) {
    EXPECT_EQ(read_text(file()), c.local);
  }
}

// The remote time is a single millisecond newer than the local one, the smallest difference that
// counts as stale.
const std::string k_stale =
    "Error: remote article 226-0 was updated after local snapshot (remote: 1700000000001, local: "
    "1700000000000); pass --ignore-stale to push anyway\n";

// Stale means strictly newer, so an equal or older remote time passes. The stale cases without the
// flag have an unchanged body, which shows that the check comes before the skip. A missing
// `updated` key counts as 0, so a remote time of 1 is already newer. A changed summary is enough
// to send, with the unchanged 20-byte body. When nothing is sent, --json still prints the plain
// sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticlePushCases,
    ::testing::Values(
        PushCase{"unchanged",
                 pulled_text(),
                 1700000000000,
                 {},
                 0,
                 "No changes to push for 226-0 ({}).\n",
                 "",
                 false},
        PushCase{"unchanged_json_prints_the_line",
                 pulled_text(),
                 1700000000000,
                 {"--json"},
                 0,
                 "No changes to push for 226-0 ({}).\n",
                 "",
                 false},
        PushCase{"unchanged_older_remote",
                 pulled_text(),
                 1600000000000,
                 {},
                 0,
                 "No changes to push for 226-0 ({}).\n",
                 "",
                 false},
        PushCase{"stale_by_one_ms", pulled_text(), 1700000000001, {}, 1, "", k_stale, false},
        PushCase{"stale_without_updated_key",
                 "---\nid: 226-0\nsummary: Notes\ncontent_sha256: " + sha256_hex(k_content) +
                     "\n---\n\n" + k_content,
                 1,
                 {},
                 1,
                 "",
                 "Error: remote article 226-0 was updated after local snapshot (remote: 1, "
                 "local: 0); pass --ignore-stale to push anyway\n",
                 false},
        PushCase{"stale_ignored",
                 pulled_text("Notes", "edited\n"),
                 1700000000001,
                 {"--ignore-stale"},
                 0,
                 "Pushed {} (7 bytes) to KB-A-1.\n",
                 "",
                 true},
        PushCase{"edited_body",
                 pulled_text("Notes", "edited\n"),
                 1700000000000,
                 {},
                 0,
                 "Pushed {} (7 bytes) to KB-A-1.\n",
                 "",
                 true},
        PushCase{"edited_summary_only",
                 pulled_text("New title"),
                 1700000000000,
                 {},
                 0,
                 "Pushed {} (20 bytes) to KB-A-1.\n",
                 "",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArticlePush, SendsSummaryAndLocalBodyThenRefreshesTheFrontMatter) {
  write_file(file(), pulled_text("New title", "edited\n"));
  server().on("GET", "/api/articles/226-0", ok(article()));
  Json answer = article("New title", "edited", 1700000009999);
  // The local file lists the tag howto; the answer has none. The rewritten front matter below says
  // tags: [], so it is built from the answer and not carried over from the old file.
  answer["tags"] = Json::array();
  server().on("POST", "/api/articles/226-0", ok(answer));
  const Outcome o = tix({"--quiet", "article", "push", file().string(), "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Braces are doubled because the raw string passes through fmt::format, which fills in the file
  // path. The JSON is printed in spite of --quiet.
  EXPECT_EQ(o.out, fmt::format(R"({{
  "action": "article_push",
  "id": "226-0",
  "id_readable": "KB-A-1",
  "summary": "New title",
  "updated": 1700000009999,
  "file": "{}",
  "ok": true
}}
)",
                               file().string()));
  const auto sent = updates();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].target, ::testing::StartsWith("/api/articles/226-0?fields=id,idReadable,"));
  // Only summary and content travel. Edits to project, parent or tags in the front matter are
  // therefore not part of the update.
  EXPECT_EQ(sent[0].body, R"({"summary":"New title","content":"edited\n"})");
  // The server stored the body without its final line feed: the file keeps the local body, and
  // its digest is that of what the server holds, so the next push sends again.
  EXPECT_EQ(read_text(file()),
            "---\nid: 226-0\nid_readable: KB-A-1\nsummary: New title\nproject: KB\nparent: ''\n"
            "tags: []\nupdated: 1700000009999\ncontent_sha256: " +
                sha256_hex("edited") + "\n---\n\nedited\n");
  EXPECT_THAT(files(), ElementsAre("KB-A-1.md"));
}

TEST_F(ArticlePush, PullEditPushPushRoundTrip) {
  // Pull reads the article by the typed KB-A-1, while push uses the entity id 226-0 from the front
  // matter, hence two GET routes. The two answers here serve the two pushes in turn: first the old
  // state, then the one after the update.
  server().on("GET", "/api/articles/226-0",
              {ok(article()), ok(article("Notes", "# Notes\n\nMore.\n", 1700000005000))});
  server().on("GET", "/api/articles/KB-A-1", ok(article()));
  server().on("POST", "/api/articles/226-0",
              ok(article("Notes", "# Notes\n\nMore.\n", 1700000005000)));
  ASSERT_EQ(tix({"article", "pull", "KB-A-1"}).status, 0);
  std::string text = read_text(file());
  // 10 is the length of "Some text.". The new body has 15 bytes: 9 up to the empty line, then
  // "More." and a line feed.
  text.replace(text.find("Some text."), 10, "More.");
  write_file(file(), text);
  const Outcome first = tix({"article", "push", "KB-A-1.md"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Pushed KB-A-1.md (15 bytes) to KB-A-1.\n");
  // The first push stored the POST answer's time 1700000005000 and the digest of the new body in
  // the file. The second GET returns the same time, summary and body, so the article is neither
  // stale nor changed. Had the front matter not been refreshed, this push would be refused as
  // stale.
  const Outcome second = tix({"article", "push", "KB-A-1.md"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "No changes to push for 226-0 (KB-A-1.md).\n");
  EXPECT_EQ(updates().size(), 1u);
}

// A dry-run push sends no request, so it has no remote summary or time to compare with. It can
// only hold the body against the digest in the file, which is why same.md is reported as unchanged
// although its summary was edited.
TEST_F(ArticlePush, DryRunLooksAtTheBodyDigestOnly) {
  write_file(work() / "same.md", pulled_text("Changed summary"));
  write_file(work() / "edited.md", pulled_text("Notes", "edited\n"));
  EXPECT_EQ(tix({"--dry-run", "article", "push", "same.md"}).out,
            "DRY-RUN: body unchanged for 226-0 (same.md); would skip POST\n");
  EXPECT_EQ(tix({"--dry-run", "article", "push", "edited.md"}).out,
            "DRY-RUN: would POST /api/articles/226-0 with updated content from edited.md\n");
  EXPECT_EQ(tix({"--dry-run", "--quiet", "article", "push", "edited.md"}).out, "");
  EXPECT_THAT(server().requests(), IsEmpty());
}

TEST_F(ArticlePush, RefusalsBeforeAnyRequest) {
  write_file(work() / "no-id.md", "---\nsummary: x\n---\n\nbody");
  write_file(work() / "plain.md", "# Just markdown\n");
  // Two lone 0xE9 bytes, which are not valid UTF-8. The hex escape ends before "t" because that is
  // not a hex digit; a following letter such as "a" would be taken into the escape.
  write_file(work() / "latin1.md", "---\nid: 1\n---\n\n\xe9t\xe9");
  struct Case {
    std::string file;
    std::string err;
  };
  // Each of these fails on the local file alone, before the stale check could ask the server. The
  // file name appears in the message as typed.
  for (const Case& c : std::vector<Case>{
           {"no-id.md",
            "Error: frontmatter is missing `id:`; cannot push without an article id. Use `tix "
            "article create` for new articles.\n"},
           {"plain.md",
            "Error: parse frontmatter in plain.md\n\nCaused by:\n    missing opening `---` "
            "frontmatter fence; file was not produced by `tix article pull`\n"},
           {"latin1.md",
            "Error: read latin1.md\n\nCaused by:\n    stream did not contain valid UTF-8\n"},
           {"absent.md", "Error: read absent.md\n\nCaused by:\n    No such file or directory\n"}}) {
    const Outcome o = tix({"article", "push", c.file});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_THAT(server().requests(), IsEmpty());
}

// The front matter may be rewritten only after the server accepted the update. A new digest or
// time written too early would make the unsent edit look as if it had been pushed.
TEST_F(ArticlePush, RefusedUpdateLeavesTheFileAlone) {
  const std::string text = pulled_text("Notes", "edited\n");
  write_file(file(), text);
  server().on("GET", "/api/articles/226-0", ok(article()));
  server().on("POST", "/api/articles/226-0", Answer::json(400, "bad"));
  const Outcome o = tix({"article", "push", "KB-A-1.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err,
              ::testing::StartsWith("Error: update article 226-0\n\nCaused by:\n    HTTP 400"));
  EXPECT_EQ(read_text(file()), text);
}

// ---- create

class ArticleCreate : public Article {
 protected:
  // Create first looks up the project list to turn a short name into an entity id, then posts. Two
  // projects are offered so that picking the wrong one, 0-2 for KB, would show in the sent body.
  void script_create(const Json& answer) {
    server().on(
        "GET", "/api/admin/projects",
        Answer::json(200, R"([{"id":"0-1","shortName":"KB"},{"id":"0-2","shortName":"DOC"}])"));
    server().on("POST", "/api/articles", ok(answer));
  }
  // The body of the one create request, or null when there was none or more than one. A comparison
  // with the expected body then fails cleanly instead of reading past the end of the list.
  Json sent_body() {
    const auto posts = server().requests_to("POST", "/api/articles");
    return posts.size() == 1 ? Json::parse(posts[0].body) : Json();
  }
};

TEST_F(ArticleCreate, FromAHeadingThenWritesTheFrontMatterBack) {
  // The heading is on the third line, indented and followed by blanks. The summary is its trimmed
  // text, while the content stays the whole body with the heading still in it.
  const std::string body = "Intro line\n\n  # Release notes  \nText\n";
  write_file(work() / "new.md", body);
  script_create(article("Release notes", body));
  const Outcome o = tix({"article", "create", "new.md", "--project", "KB"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Created article KB-A-1: Release notes (frontmatter written back to new.md)\n");
  EXPECT_EQ(sent_body(),
            (Json{{"project", {{"id", "0-1"}}}, {"summary", "Release notes"}, {"content", body}}));
  // Front matter is put in front of the unchanged body. Its digest is that of the stored content,
  // which here equals the body, and that is what lets the push below find nothing to send.
  EXPECT_EQ(read_text(work() / "new.md"), pulled_text("Release notes", body, 1700000000000, body));
  EXPECT_THAT(files(), ElementsAre("new.md"));

  // Pushed right away, the file has nothing to send.
  server().on("GET", "/api/articles/226-0", ok(article("Release notes", body)));
  EXPECT_EQ(tix({"article", "push", "new.md"}).out, "No changes to push for 226-0 (new.md).\n");
}

TEST_F(ArticleCreate, FlagsWinOverFrontMatterAndReplaceIt) {
  // The file already has an id, as after a pull. Create does not use it to address an article: the
  // request still goes to /api/articles as a new one.
  write_file(work() / "pulled.md",
             "---\nid: 226-0\nsummary: From file\nproject: DOC\nparent: 226-5\n---\n\nBody\n");
  script_create(article("Flag title", "Body\n"));
  const Outcome o = tix({"--quiet", "article", "create", "pulled.md", "--project", "KB",
                         "--summary", "Flag title", "--parent", "", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Compared as ordered JSON, so the order of the keys counts as well as their values.
  EXPECT_EQ(Json::parse(o.out), (Json{{"action", "article_create"},
                                      {"id", "226-0"},
                                      {"id_readable", "KB-A-1"},
                                      {"summary", "Flag title"},
                                      {"project", "KB"},
                                      {"file", "pulled.md"},
                                      {"ok", true}}));
  // KB from the flag beats DOC from the file and is sent as id 0-1. The empty --parent counts as
  // not given, so 226-5 from the front matter is still used.
  EXPECT_EQ(sent_body(), (Json{{"project", {{"id", "0-1"}}},
                               {"summary", "Flag title"},
                               {"content", "Body\n"},
                               {"parentArticle", {{"id", "226-5"}}}}));
  // The old front matter is replaced and not merged: parent is '' again because the scripted
  // answer has a null parent, although 226-5 was sent.
  EXPECT_EQ(read_text(work() / "pulled.md"),
            pulled_text("Flag title", "Body\n", 1700000000000, "Body\n"));
}

struct ResolveCase {
  const char* name;
  std::string file;
  std::vector<std::string> flags;
  std::string out;  // standard output of the dry run; empty: refused with `err`
  std::string err;
};

std::ostream& operator<<(std::ostream& os, const ResolveCase& c) {
  return os << c.name;
}

class ArticleCreateResolve : public Article, public ::testing::WithParamInterface<ResolveCase> {};

// Also expected for an empty --project, which counts as not given. A project of blanks does pass,
// since only emptiness is tested there.
const std::string k_no_project =
    "Error: project short name is required: pass --project or set `project:` in the file's "
    "frontmatter\n";
// Names the three sources in the order they are tried: the flag, the front matter, then the
// heading. A value made of blanks is passed over in the first two.
const std::string k_no_summary =
    "Error: article summary is required: pass --summary, set `summary:` in the file's "
    "frontmatter, or start the body with a `# Heading` line\n";

std::string fifty_lines_then_heading() {
  std::string text;
  for (int i = 0; i < 50; ++i) {
    text += "text\n";
  }
  return text + "# Too late\n";
}

// Under --dry-run nothing is looked up, so only the resolution shows.
TEST_P(ArticleCreateResolve, ResolvesProjectAndSummary) {
  const auto& c = GetParam();
  write_file(work() / "a.md", c.file);
  std::vector<std::string> args = {"--dry-run", "article", "create", "a.md"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const Outcome o = tix(args);
  if (c.out.empty()) {
    EXPECT_EQ(o.status, 1);
    // The full error text is compared, so a refusal for another reason than the expected one does
    // not pass.
    EXPECT_EQ(o.err, c.err);
  } else {
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_THAT(server().requests(), IsEmpty());
  // A dry run must not write front matter back either, whether it resolves or refuses.
  EXPECT_EQ(read_text(work() / "a.md"), c.file);
}

// A heading needs "#" and a blank, so "##", "#Title", a tab or a lone "#" do not count. Front
// matter is recognised by its fence: an opening "---" without a closing one is an error even when
// meant as a Markdown rule, and so is a fence after an empty first line. A blank summary in the
// front matter lets the heading in the body take over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleCreateResolve,
    ::testing::Values(
        ResolveCase{"heading_on_third_line",
                    "Intro\n\n# Release notes\n",
                    {"--project", "KB"},
                    "DRY-RUN: would POST /api/articles for project 'KB' with summary 'Release "
                    "notes'\n",
                    ""},
        ResolveCase{"no_project", "# Title\n", {}, "", k_no_project},
        ResolveCase{
            "empty_project_flag_is_absent", "# Title\n", {"--project", ""}, "", k_no_project},
        ResolveCase{"front_matter_project",
                    "---\nproject: DOC\n---\n\n# Title\n",
                    {},
                    "DRY-RUN: would POST /api/articles for project 'DOC' with summary 'Title'\n",
                    ""},
        ResolveCase{"flag_beats_front_matter",
                    "---\nproject: DOC\nsummary: S\n---\n\n",
                    {"--project", "KB"},
                    "DRY-RUN: would POST /api/articles for project 'KB' with summary 'S'\n",
                    ""},
        ResolveCase{"blank_project_passes",
                    "# T\n",
                    {"--project", "  "},
                    "DRY-RUN: would POST /api/articles for project '  ' with summary 'T'\n",
                    ""},
        ResolveCase{"blank_summary_flag_is_absent",
                    "---\nsummary: From file\n---\n\n",
                    {"--project", "KB", "--summary", "   "},
                    "DRY-RUN: would POST /api/articles for project 'KB' with summary 'From file'\n",
                    ""},
        ResolveCase{"heading_with_inner_blanks",
                    "#   Title  \n",
                    {"--project", "KB"},
                    "DRY-RUN: would POST /api/articles for project 'KB' with summary 'Title'\n",
                    ""},
        ResolveCase{"second_level_heading_only", "## Sub\n", {"--project", "KB"}, "", k_no_summary},
        ResolveCase{
            "hash_without_blank", "#Title\n#\tTab\n#\n", {"--project", "KB"}, "", k_no_summary},
        ResolveCase{"heading_beyond_fifty_lines",
                    fifty_lines_then_heading(),
                    {"--project", "KB"},
                    "",
                    k_no_summary},
        ResolveCase{"front_matter_heading_in_body",
                    "---\nsummary: ' '\n---\n\n# From body\n",
                    {"--project", "KB"},
                    "DRY-RUN: would POST /api/articles for project 'KB' with summary 'From body'\n",
                    ""},
        ResolveCase{"empty_first_line_then_fence",
                    "\n---\nproject: KB\n---\n",
                    {},
                    "",
                    "Error: parse frontmatter in a.md\n\nCaused by:\n    missing opening `---` "
                    "frontmatter fence; file was not produced by `tix article pull`\n"},
        ResolveCase{"markdown_rule_is_read_as_fence",
                    "---\n\n# Title\n",
                    {"--project", "KB"},
                    "",
                    "Error: parse frontmatter in a.md\n\nCaused by:\n    missing closing `---` "
                    "frontmatter fence\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArticleCreate, UnknownProjectWritesNothing) {
  write_file(work() / "a.md", "# T\n");
  // No POST route is scripted: the lookup has to fail first, and the file must then stay without
  // front matter.
  server().on("GET", "/api/admin/projects",
              Answer::json(200, R"([{"id":"0-1","shortName":"KB"}])"));
  const Outcome o = tix({"article", "create", "a.md", "--project", "NOPE"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: create article\n\nCaused by:\n    project 'NOPE' not found\n");
  EXPECT_EQ(read_text(work() / "a.md"), "# T\n");
}

// ---- delete

struct DeleteCase {
  const char* name;
  std::vector<std::string> args;
  std::string answer;  // standard input
  std::string out;
  bool deletes;
};

std::ostream& operator<<(std::ostream& os, const DeleteCase& c) {
  return os << c.name;
}

class ArticleDelete : public Article, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ArticleDelete, AsksUnlessToldAndDeletes) {
  const auto& c = GetParam();
  if (c.deletes) {
    server().on("DELETE", "/api/articles/KB-A-1", Answer::json(200, ""));
  }
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"article", "delete", "KB-A-1"});
  const Outcome o = tix(args, {}, c.answer);
  // Declining is not an error: an aborted delete ends with status 0 just like a completed one.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(server().requests_to("DELETE", "/api/articles/KB-A-1").size(), c.deletes ? 1u : 0u);
}

// Ends without a line feed. The typed answer is not part of the captured output, so the next
// message follows directly on the same line in the expected texts.
const std::string k_question = "Delete article KB-A-1? [y/N] ";

// Only y or yes deletes, whatever the case and the blanks around it, and also without a final line
// feed. An empty line and end of input mean no, so a run without input cannot delete by accident.
// --quiet hides the result after a yes but not the question, which needs an answer. A dry run does
// not ask at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleDelete,
    ::testing::Values(
        DeleteCase{"y_upper", {}, "Y\n", k_question + "Deleted article KB-A-1.\n", true},
        DeleteCase{"yes_in_blanks", {}, "  yes \n", k_question + "Deleted article KB-A-1.\n", true},
        DeleteCase{"YES", {}, "YES", k_question + "Deleted article KB-A-1.\n", true},
        DeleteCase{"n", {}, "n\n", k_question + "Aborted.\n", false},
        DeleteCase{"no", {}, "no\n", k_question + "Aborted.\n", false},
        DeleteCase{"empty_line", {}, "\n", k_question + "Aborted.\n", false},
        DeleteCase{"end_of_input", {}, "", k_question + "Aborted.\n", false},
        DeleteCase{"quiet_still_asks", {"--quiet"}, "n\n", k_question + "Aborted.\n", false},
        DeleteCase{"quiet_yes", {"--quiet"}, "y\n", k_question, true},
        DeleteCase{
            "dry_run", {"--dry-run"}, "", "DRY-RUN: would DELETE /api/articles/KB-A-1\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Article, DeleteWithYesEncodesTheIdAndPrintsItAsTyped) {
  // The slash becomes %2F and the blank %20, so the id stays one path segment. Messages use the
  // typed form.
  server().on("DELETE", "/api/articles/KB%2FA%201", Answer::json(200, ""));
  const Outcome o = tix({"article", "delete", "KB/A 1", "--yes"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Deleted article KB/A 1.\n");
  // With --yes the DELETE is the sole request; the article is not fetched first.
  EXPECT_EQ(server().requests().size(), 1u);
  EXPECT_EQ(tix({"--quiet", "article", "delete", "KB/A 1", "-y"}).out, "");

  server().on("DELETE", "/api/articles/KB-A-2", Answer::json(403, "denied"));
  const Outcome refused = tix({"article", "delete", "KB-A-2", "-y"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err,
              ::testing::StartsWith("Error: delete article KB-A-2\n\nCaused by:\n    HTTP 403"));
}

TEST_F(Article, EveryCommandNeedsAnInstanceFirst) {
  // Removes the instance that SetUp added. The arguments would fail for other reasons too, a
  // missing file and an empty id, so the expected message shows that the instance is checked
  // before either of them.
  fs::remove_all(store_dir());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"article", "list"}, {"article", "push", "absent.md"}, {"article", "delete", ""}}) {
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(o.err, HasSubstr("no instance configured"));
  }
}

}  // namespace
}  // namespace tix_cmd_test
