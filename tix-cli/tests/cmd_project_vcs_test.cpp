// tix project vcs in-process against the fake YouTrack: the processor table and key/value
// lines, the whole-list bodies of add, update and delete, their previews (which send nothing),
// and the checks of what YouTrack answers.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tix/commands/project/vcs.hpp>
#include <tix/output.hpp>

#include "cmd_project_support.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tix::commands::project::vcs::short_processor_type;

// Runs the `project vcs` commands against canned YouTrack answers and compares the output and the
// posted JSON as exact text. Writes go to one settings path that takes the complete processor
// list, so add, update and delete all read the current list, change it and POST it back;
// processors that stay as they are go out as id and type only. The answer to that POST then
// decides success: it must contain the added or updated processor, and must no longer contain the
// deleted one. Previews skip the reads as well, and show the project key in angle brackets where
// the id would be.
constexpr std::string_view k_settings = "/api/admin/projects/0-1/plugins/vcsIntegrationSettings";

// Wraps a JSON array in the shape of a project read. Doubled braces are literal ones for fmt, so
// "[]" gives {"plugins":{"vcsIntegrationSettings":{"processors":[]}}}.
std::string project_with(std::string_view processors) {
  return fmt::format(R"({{"plugins":{{"vcsIntegrationSettings":{{"processors":{}}}}}}})",
                     processors);
}

// Each entry covers a different gap: v1 has all the fields, v2 is disabled and has no server, v3
// has a type that cannot be shortened, and v4 has no type at all. Tests depend on these ids, paths
// and their order.
constexpr std::string_view k_four =
    R"([{"id":"v1","$type":"GiteaChangesProcessor","enabled":true,"path":"o/a",)"
    R"("branchSpecification":"+:*","committers":"ann","server":{"id":"s1","url":"https://git.example/"}},)"
    R"({"id":"v2","$type":"ProjectVcsChangesProcessor","enabled":false,"path":"o/b"},)"
    R"({"id":"v3","$type":"Processor","enabled":true,"path":"o/c","server":{"id":"s0","url":"https://other"}},)"
    R"({"id":"v4","enabled":true,"path":"o/d"}])";

// The smallest useful list. Served as the answer to a POST as well, it stands for a server that
// accepted the request and changed nothing.
constexpr std::string_view k_one =
    R"([{"id":"v1","$type":"GiteaChangesProcessor","enabled":true,"path":"o/a"}])";

// The order of the suffixes matters: cutting "ChangesProcessor" first would turn
// ProjectVcsChangesProcessor into "ProjectVcs" instead of "Project". A bare "Processor" is kept,
// because cutting it would leave nothing to show.
TEST(ShortProcessorType, CutsTheFirstSuffixThatLeavesSomething) {
  EXPECT_EQ(short_processor_type("GiteaChangesProcessor"), "Gitea");
  EXPECT_EQ(short_processor_type("ProjectVcsChangesProcessor"), "Project");
  EXPECT_EQ(short_processor_type("GitHubVcsChangesProcessor"), "GitHub");
  EXPECT_EQ(short_processor_type("Processor"), "Processor");
  EXPECT_EQ(short_processor_type("Other"), "Other");
  EXPECT_EQ(short_processor_type(""), "");
}

// Sets up the answers in the order the commands need them: project list, project with its
// processors, configured servers, and the POST.
class Vcs : public ProjectCmdTest {
 protected:
  // The project's processors, answered to every read (or in turn).
  void serve_processors(std::vector<Answer> answers) {
    // The commands take the short name ABC, so the list that maps it to 0-1 has to be served
    // before the project itself can be read.
    serve_projects();
    server().on("GET", "/api/admin/projects/0-1", std::move(answers));
  }
  // Shorthand for one unchanging list. A POST does not alter what later reads return, so a second
  // run in the same test starts from the same processors.
  void serve_processors(std::string_view processors) {
    serve_processors({Answer::json(200, project_with(processors))});
  }
  // One URL ends in a slash and the other does not, which lets the add tests check that trailing
  // slashes are ignored when --server is matched.
  void serve_servers() {
    server().on(
        "GET", "/api/admin/vcsServers",
        Answer::json(
            200,
            R"([{"id":"s0","url":"https://other"},{"id":"s1","url":"https://git.example/"}])"));
  }
  // The settings endpoint answers with the processors at the top level, without the "plugins"
  // wrapping that project_with() adds for reads.
  void answer_post(std::string_view processors) {
    server().on("POST", std::string(k_settings),
                Answer::json(200, fmt::format(R"({{"processors":{}}})", processors)));
  }
};

// ---- list and show

TEST_F(Vcs, ListTableEnabledOnlyAndJson) {
  // A missing server, branch specification or committers field reads as an empty string. The table
  // shortens the type and leaves ENABLED blank for false, while JSON keeps the full type and a
  // boolean.
  serve_processors(k_four);
  const Outcome all = tix({"project", "vcs", "list", "ABC", "-q", "--dry-run"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out,
            tix::output::render_table({"ID", "SERVER URL", "PATH", "ENABLED", "TYPE"},
                                      {{"v1", "https://git.example/", "o/a", "yes", "Gitea"},
                                       {"v2", "", "o/b", "", "Project"},
                                       {"v3", "https://other", "o/c", "yes", "Processor"},
                                       {"v4", "", "o/d", "yes", ""}}) +
                "\n");
  // v2 is the only disabled entry and the only one with path o/b, so the absence of that path
  // shows that the filter worked.
  EXPECT_THAT(tix({"project", "vcs", "list", "ABC", "--enabled-only"}).out,
              ::testing::Not(::testing::HasSubstr("o/b")));
  EXPECT_THAT(tix({"project", "vcs", "list", "ABC", "--json"}).out,
              ::testing::HasSubstr("  {\n    \"id\": \"v2\",\n"
                                   "    \"$type\": \"ProjectVcsChangesProcessor\",\n"
                                   "    \"enabled\": false,\n    \"path\": \"o/b\",\n"
                                   "    \"branchSpecification\": \"\",\n    \"committers\": \"\",\n"
                                   "    \"serverUrl\": \"\"\n  },\n"));
}

TEST_F(Vcs, NoIntegrationLine) {
  // Three runs share two answers: the first run gets a project without VCS settings, and the last
  // answer is repeated for the other two. There the list is not empty until --enabled-only removes
  // its single disabled entry, and the message is the same.
  serve_processors({Answer::json(200, R"({"plugins":{}})"),
                    Answer::json(200, project_with(R"([{"id":"v2","enabled":false}])"))});
  EXPECT_EQ(tix({"project", "vcs", "list", "ABC", "-q"}).out,
            "No VCS integration configured for ABC.\n");
  EXPECT_EQ(tix({"project", "vcs", "list", "ABC", "--enabled-only"}).out,
            "No VCS integration configured for ABC.\n");
  EXPECT_EQ(tix({"project", "vcs", "list", "ABC", "--enabled-only", "--json"}).out, "[]\n");
}

TEST_F(Vcs, ShowLinesJsonAndMiss) {
  serve_processors(k_four);
  // Unlike the table, this view prints the full type. Values start after 21 characters, but
  // "branch specification:" fills all 21 by itself, so its value sits one column further right.
  EXPECT_EQ(tix({"project", "vcs", "show", "ABC", "v1"}).out,
            "id:                  v1\ntype:                GiteaChangesProcessor\n"
            "enabled:             yes\nserver url:          https://git.example/\n"
            "server id:           s1\npath:                o/a\n"
            "branch specification: +:*\ncommitters:          ann\n");
  EXPECT_EQ(tix({"project", "vcs", "show", "ABC", "v2", "-q"}).out,
            "id:                  v2\ntype:                ProjectVcsChangesProcessor\n"
            "enabled:             no\nserver url:          \nserver id:           \n"
            "path:                o/b\nbranch specification: \ncommitters:          \n");
  // The JSON of a single processor ends with serverId, which the entries of the list output do not
  // have after serverUrl.
  EXPECT_THAT(tix({"project", "vcs", "show", "ABC", "v1", "--json"}).out,
              ::testing::EndsWith("\"serverUrl\": \"https://git.example/\",\n"
                                  "  \"serverId\": \"s1\"\n}\n"));
  const Outcome miss = tix({"project", "vcs", "show", "ABC", "v9"});
  EXPECT_EQ(miss.status, 1);
  EXPECT_EQ(miss.err, failure("show VCS processor v9 for ABC",
                              "VCS processor 'v9' not found on project 'ABC'"));
}

// ---- add

TEST_F(Vcs, AddPostsTheWholeListAndReportsTheNewProcessor) {
  serve_processors(k_one);
  serve_servers();
  // v1 was there before the request and v5 was not, so v5 has to be the one reported, although it
  // comes second.
  answer_post(R"([{"id":"v1","$type":"GiteaChangesProcessor","path":"o/a"},)"
              R"({"id":"v5","$type":"GiteaChangesProcessor","enabled":false,"path":"o/new"}])");
  const Outcome o = tix({"project", "vcs", "add", "ABC", "--server", "https://git.example//",
                         "--path", "o/new", "--disabled"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Added VCS processor v5 (o/new) to ABC.\n");
  // v1 goes along with id and type only; leaving it out would mean posting a list without it. The
  // new entry has no id, since YouTrack assigns one. This is read before the next run posts again.
  EXPECT_EQ(
      only("POST", k_settings).body,
      R"({"processors":[{"id":"v1","$type":"GiteaChangesProcessor"},)"
      R"({"$type":"GiteaChangesProcessor","server":{"id":"s1"},"path":"o/new","enabled":false}]})");
  EXPECT_EQ(tix({"project", "vcs", "add", "ABC", "--server", "https://git.example", "--path",
                 "o/new", "-q"})
                .out,
            "");
}

TEST_F(Vcs, AddToAProjectWithoutProcessorsTakesTheFirstAnswered) {
  // A project answer without "plugins" has to count as an empty processor list, not as a failure.
  serve_processors({Answer::json(200, "{}")});
  serve_servers();
  answer_post(R"([{"id":"v7","path":"o/r","enabled":true}])");
  const Outcome o = tix({"project", "vcs", "add", "ABC", "--server", "https://other", "--path",
                         "o/r", "--branch-spec", "+:refs/heads/*", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // branchSpecification comes before enabled here, while the preview prints them the other way
  // round, so the two expected texts cannot be shared.
  EXPECT_EQ(only("POST", k_settings).body,
            R"({"processors":[{"$type":"GiteaChangesProcessor","server":{"id":"s0"},"path":"o/r",)"
            R"("branchSpecification":"+:refs/heads/*","enabled":true}]})");
  // v7 was answered without a type, so the output goes straight from id to enabled instead of
  // showing an empty "$type".
  EXPECT_THAT(o.out, ::testing::StartsWith("{\n  \"id\": \"v7\",\n  \"enabled\": true,\n"));
}

TEST_F(Vcs, AddRefusalsComeBeforeThePost) {
  // Nothing is served yet: the blank path is refused from the arguments alone, before the project
  // is looked up.
  const Outcome blank =
      tix({"project", "vcs", "add", "ABC", "--server", "https://other", "--path", "  "});
  EXPECT_EQ(blank.err, failure("add VCS processor to ABC", "path is required"));
  EXPECT_THAT(calls(), IsEmpty());

  serve_projects();
  serve_servers();
  // Trailing slashes are forgiven but case is not: GIT.example does not match git.example. The
  // message quotes the URL as typed, slash included.
  const Outcome other_case =
      tix({"project", "vcs", "add", "ABC", "--server", "https://GIT.example/", "--path", "o/r"});
  EXPECT_EQ(other_case.err,
            failure("add VCS processor to ABC",
                    "VCS server 'https://GIT.example/' is not configured in YouTrack; add it under "
                    "Administration > Integrations > VCS first"));
  EXPECT_TRUE(server().requests_to("POST", k_settings).empty());
}

TEST_F(Vcs, AddNotReturnedIsAFailure) {
  serve_processors(k_one);
  serve_servers();
  // The answer holds just the old v1, so there is no new processor to report and the command must
  // not claim success.
  answer_post(k_one);
  EXPECT_EQ(tix({"project", "vcs", "add", "ABC", "--server", "https://other", "--path", "o/r"}).err,
            failure("add VCS processor to ABC",
                    "processor was created but was not returned by the project"));
}

// ---- previews send nothing

struct PreviewCase {
  const char* name;
  // Holds just the part after "project vcs"; the test adds that prefix and --dry-run.
  std::vector<std::string> args;
  std::string out;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.name;
}

class VcsPreview : public Vcs, public ::testing::WithParamInterface<PreviewCase> {};

// No answers are registered, and calls() must stay empty, so a preview that began to resolve the
// project or the server would fail here.
TEST_P(VcsPreview, SendsNothing) {
  std::vector<std::string> args = {"project", "vcs"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  args.push_back("--dry-run");
  const Outcome o = tix(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, GetParam().out);
  EXPECT_THAT(calls(), IsEmpty());
}

// Since nothing is looked up or checked, an unknown project, an unconfigured server and even a
// blank path are previewed as typed, though a real add refuses the blank path. Endpoints show the
// key, as in <ABC>, and a new processor shows its server by url instead of id. -q silences the
// text preview but not the JSON one.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcsPreview,
    ::testing::Values(
        PreviewCase{"add_with_a_blank_path",
                    {"add", "NOPE", "--server", "https://nowhere", "--path", " "},
                    "DRY-RUN: would send POST /api/admin/projects/<NOPE>/plugins/"
                    "vcsIntegrationSettings (processors, add)\n"
                    "payload: {\"$type\":\"GiteaChangesProcessor\",\"server\":{\"url\":"
                    "\"https://nowhere\"},\"path\":\" \",\"enabled\":true}\n"},
        PreviewCase{
            "add_disabled_with_branch_spec",
            {"add", "ABC", "--server", "s", "--path", "p", "--disabled", "--branch-spec", "b"},
            "DRY-RUN: would send POST /api/admin/projects/<ABC>/plugins/"
            "vcsIntegrationSettings (processors, add)\n"
            "payload: {\"$type\":\"GiteaChangesProcessor\",\"server\":{\"url\":\"s\"},"
            "\"path\":\"p\",\"enabled\":false,\"branchSpecification\":\"b\"}\n"},
        PreviewCase{"update_without_options",
                    {"update", "ABC", "v9"},
                    "DRY-RUN: would send POST /api/admin/projects/<ABC>/plugins/"
                    "vcsIntegrationSettings (processors, id=v9)\npayload: {}\n"},
        PreviewCase{
            "update_with_all_options",
            {"update", "ABC", "v9", "--branch-spec", "b", "--path", "p", "--enabled", "false"},
            "DRY-RUN: would send POST /api/admin/projects/<ABC>/plugins/"
            "vcsIntegrationSettings (processors, id=v9)\n"
            "payload: {\"enabled\":false,\"path\":\"p\",\"branchSpecification\":\"b\"}\n"},
        PreviewCase{"delete_has_no_payload_line",
                    {"delete", "ABC", "v9"},
                    "DRY-RUN: would send POST /api/admin/projects/<ABC>/plugins/"
                    "vcsIntegrationSettings (processors, remove id=v9)\n"},
        PreviewCase{"quiet_prints_nothing", {"delete", "ABC", "v9", "-q"}, ""},
        PreviewCase{"delete_json_envelope",
                    {"delete", "ABC", "v9", "--json", "-q"},
                    "{\n  \"project\": \"ABC\",\n  \"action\": \"vcs-delete\",\n"
                    "  \"dry_run\": true,\n  \"endpoint\": \"POST /api/admin/projects/<ABC>/"
                    "plugins/vcsIntegrationSettings (processors, remove id=v9)\",\n"
                    "  \"payload\": null\n}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The url is filled in, so the empty token alone causes the refusal. A preview sends nothing but
// still loads the instance settings first.
TEST_F(Vcs, PreviewStillNeedsACompleteInstance) {
  write_file(instance_file("acme"), "url: " + server().base_url() + "\ntoken: \"\"\n");
  const Outcome o = tix({"project", "vcs", "delete", "ABC", "v1", "--dry-run"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: url and token must be set; run 'tix auth login --base-url <url>'\n");
}

// ---- update and delete

TEST_F(Vcs, UpdateChangesOnlyTheTargetInItsPlace) {
  serve_processors(k_four);
  answer_post(R"([{"id":"v2","enabled":true,"path":"o/b2"}])");
  const Outcome o =
      tix({"project", "vcs", "update", "ABC", "v2", "--enabled", "true", "--path", "o/b2"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Updated VCS processor v2 for ABC.\n");
  // The target keeps its type and id and gains only the given options. The others are reduced to
  // id and type, and v4, which has no type, to its id alone.
  EXPECT_EQ(only("POST", k_settings).body,
            R"({"processors":[{"id":"v1","$type":"GiteaChangesProcessor"},)"
            R"({"$type":"ProjectVcsChangesProcessor","path":"o/b2","enabled":true,"id":"v2"},)"
            R"({"id":"v3","$type":"Processor"},{"id":"v4"}]})");
}

// An update with nothing to change is not refused or skipped: the list is posted with the target
// reduced to type and id, and the answer is checked as usual.
TEST_F(Vcs, UpdateWithoutOptionsStillPostsTheList) {
  serve_processors(k_one);
  answer_post(k_one);
  const Outcome o = tix({"project", "vcs", "update", "ABC", "v1", "-q"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(only("POST", k_settings).body,
            R"({"processors":[{"$type":"GiteaChangesProcessor","id":"v1"}]})");
}

// v9 fails on the list that was read. v1 is found there, so its request is posted, and the empty
// answer then makes the update fail.
TEST_F(Vcs, UpdateFailures) {
  serve_processors(k_one);
  answer_post("[]");
  EXPECT_EQ(
      tix({"project", "vcs", "update", "ABC", "v9"}).err,
      failure("update VCS processor v9 for ABC", "VCS processor 'v9' not found on project 'ABC'"));
  EXPECT_EQ(tix({"project", "vcs", "update", "ABC", "v1"}).err,
            failure("update VCS processor v1 for ABC",
                    "VCS processor 'v1' was not returned after the update"));
}

// Deleting means posting the list without the processor, so removing the last one sends an
// explicit empty array.
TEST_F(Vcs, DeleteOfTheOnlyProcessorPostsAnEmptyList) {
  serve_processors(k_one);
  answer_post("[]");
  const Outcome o = tix({"project", "vcs", "delete", "ABC", "v1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Deleted VCS processor v1 from ABC.\n");
  // Checked before the second delete posts again. That run succeeds too, because the fake server
  // still returns v1 on reads.
  EXPECT_EQ(only("POST", k_settings).body, R"({"processors":[]})");
  EXPECT_EQ(tix({"project", "vcs", "delete", "ABC", "v1", "--json", "-q"}).out,
            "{\n  \"project\": \"ABC\",\n  \"action\": \"vcs-delete\",\n  \"id\": \"v1\",\n"
            "  \"dry_run\": false,\n  \"ok\": true\n}\n");
}

// The answer still contains v1, so the accepted request counts as a failure and the message sends
// the user to the settings page of the project, named by its key.
TEST_F(Vcs, DeleteKeptByYouTrackPointsToTheWebUi) {
  serve_processors(k_one);
  answer_post(k_one);
  EXPECT_EQ(tix({"project", "vcs", "delete", "ABC", "v1"}).err,
            failure("delete VCS processor v1 for ABC",
                    "VCS processor 'v1' could not be removed via the API on this YouTrack; remove "
                    "it from Administration > Projects > ABC > VCS in the web UI"));
}

}  // namespace
}  // namespace tix_cmd_test
