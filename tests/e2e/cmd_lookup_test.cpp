// The lookup commands end to end against the fake YouTrack: tag list, user me/list/show,
// server version and open; and the instance they need.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using tix_test::Answer;

class Lookup : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }
};

struct LookupCase {
  const char* name;
  std::string method_path;  // route: path (any query)
  Answer answer;
  std::vector<std::string> args;
  std::string out;     // exact standard output; "{base}" stands for the server URL
  std::string target;  // exact request target, when not empty
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c) {
  return os << c.name;
}

class LookupCommands : public Lookup, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupCommands, PrintWhatTheServerSent) {
  const auto& c = GetParam();
  server().on("GET", c.method_path, c.answer);
  const Outcome o = tix(c.args);
  ASSERT_EQ(o.status, 0) << o.err;
  std::string want = c.out;
  if (const auto at = want.find("{base}"); at != std::string::npos) {
    want.replace(at, 6, server().base_url());
  }
  EXPECT_EQ(o.out, want);
  EXPECT_EQ(o.err, "");
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-123");
  if (!c.target.empty()) {
    EXPECT_EQ(requests[0].target, c.target);
  }
}

const std::string k_user =
    R"({"id":"1-2","login":"jdoe","fullName":"Jane Doe","email":"j@x.org","banned":true})";

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupCommands,
    ::testing::Values(
        LookupCase{
            "tags_none", "/api/tags", Answer::json(200, "[]"), {"tag", "list"}, "No tags.\n", ""},
        LookupCase{"tags_none_json",
                   "/api/tags",
                   Answer::json(200, "[]"),
                   {"tag", "list", "--json"},
                   "[]\n",
                   ""},
        LookupCase{"tags_table",
                   "/api/tags",
                   Answer::json(200, R"([{"id":"5-1","name":"urgent"},{"id":"5-22","name":"ux"}])"),
                   {"tag", "list"},
                   "+--------+------+\n| TAG    | ID   |\n+===============+\n| urgent | 5-1  |\n"
                   "|--------+------|\n| ux     | 5-22 |\n+--------+------+\n",
                   ""},
        LookupCase{"me_login_only",
                   "/api/users/me",
                   Answer::json(200, R"({"login":"solo"})"),
                   {"user", "me"},
                   "solo\n",
                   "/api/users/me?fields=id,login,fullName,email,banned"},
        LookupCase{"me_with_name",
                   "/api/users/me",
                   Answer::json(200, k_user),
                   {"user", "me"},
                   "jdoe (Jane Doe)\n",
                   ""},
        LookupCase{"me_json",
                   "/api/users/me",
                   Answer::json(200, k_user),
                   {"user", "me", "--json"},
                   "{\n  \"id\": \"1-2\",\n  \"login\": \"jdoe\",\n  \"fullName\": \"Jane Doe\",\n"
                   "  \"email\": \"j@x.org\",\n  \"banned\": true\n}\n",
                   ""},
        LookupCase{"users_none",
                   "/api/users",
                   Answer::json(200, "[]"),
                   {"user", "list", "--query", "zz"},
                   "No users matched.\n",
                   "/api/users?fields=id,login,fullName,email,banned&$top=50&query=zz"},
        LookupCase{"users_none_json",
                   "/api/users",
                   Answer::json(200, "[]"),
                   {"user", "list", "--json", "--top", "3"},
                   "[]\n",
                   "/api/users?fields=id,login,fullName,email,banned&$top=3"},
        LookupCase{"users_table",
                   "/api/users",
                   Answer::json(200, "[" + k_user + R"(,{"id":"1-3","login":"bo"}])"),
                   {"user", "list"},
                   "+-------+-----------+---------+\n| LOGIN | FULL NAME | EMAIL   |\n"
                   "+=============================+\n| jdoe  | Jane Doe  | j@x.org |\n"
                   "|-------+-----------+---------|\n| bo    |           |         |\n"
                   "+-------+-----------+---------+\n",
                   ""},
        LookupCase{"user_show",
                   "/api/users/jdoe",
                   Answer::json(200, k_user),
                   {"user", "show", "jdoe"},
                   "login:     jdoe\nfull name: Jane Doe\nemail:     j@x.org\nbanned:    true\n"
                   "id:        1-2\n",
                   "/api/users/jdoe?fields=id,login,fullName,email,banned"},
        LookupCase{"server_full",
                   "/api/config",
                   Answer::json(200, R"({"version":"2024.3","build":"123"})"),
                   {"server", "version"},
                   "YouTrack 2024.3 (build 123) at {base}\n",
                   "/api/config?fields=version,build"},
        LookupCase{"server_no_build",
                   "/api/config",
                   Answer::json(200, R"({"version":"2024.3"})"),
                   {"server", "version"},
                   "YouTrack 2024.3 at {base}\n",
                   ""},
        LookupCase{"server_nothing",
                   "/api/config",
                   Answer::json(200, R"({"build":""})"),
                   {"server", "version"},
                   "YouTrack unknown at {base}\n",
                   ""},
        LookupCase{"server_json",
                   "/api/config",
                   Answer::json(200, R"({"version":"2024.3"})"),
                   {"server", "version", "--json"},
                   "{\n  \"version\": \"2024.3\",\n  \"build\": null\n}\n",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string path;
  std::vector<std::string> args;
  std::string err_prefix;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
  return os << c.name;
}

class LookupFailures : public Lookup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LookupFailures, AddTheirContextAndPrintNothing) {
  const auto& c = GetParam();
  server().on("GET", c.path, Answer::json(404, R"({"error":"not found"})"));
  const Outcome o = tix(c.args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, StartsWith(c.err_prefix));
  EXPECT_THAT(o.err, HasSubstr("HTTP 404 from "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupFailures,
    ::testing::Values(
        FailureCase{"tags", "/api/tags", {"tag", "list"}, "Error: list tags\n\nCaused by:\n"},
        FailureCase{
            "me", "/api/users/me", {"user", "me"}, "Error: fetch /users/me\n\nCaused by:\n"},
        FailureCase{"users", "/api/users", {"user", "list"}, "Error: list users\n\nCaused by:\n"},
        FailureCase{"show",
                    "/api/users/nobody",
                    {"user", "show", "nobody"},
                    "Error: get user nobody\n\nCaused by:\n"},
        FailureCase{"server",
                    "/api/config",
                    {"server", "version"},
                    "Error: read server config\n\nCaused by:\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class NoInstance : public CmdTest {};

TEST_F(NoInstance, CommandsThatNeedOneFailWithTheLoadMessage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"config", "show"},
                                               {"open", "PROJ-1"},
                                               {"tag", "list"},
                                               {"list"},
                                               {"search", "x"},
                                               {"user", "me"},
                                               {"server", "version"},
                                               {"auth", "verify"}}) {
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err,
              "Error: no instance configured. Run `tix auth login --base-url <url>` to create "
              "one.\n")
        << args[0];
  }
}

TEST_F(NoInstance, EmptyTokenStopsClientsButNotOpen) {
  write_file(instance_file("acme"), "url: https://acme.example.com//\ntoken: \"\"\n");
  write_file(pointer_file(), "default: acme\n");
  const Outcome tags = tix({"tag", "list"});
  EXPECT_EQ(tags.status, 1);
  EXPECT_EQ(tags.err, "Error: url and token must be set; run 'tix auth login --base-url <url>'\n");
  const Outcome open = tix({"open", "PROJ-1"});
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.out, "https://acme.example.com/issue/PROJ-1\n");
}

TEST_F(NoInstance, InstanceAndConfigSelectWhatIsLoaded) {
  write_file(instance_file("other"), "url: https://other.example.com\ntoken: t\n");
  const auto file = root() / "single.yml";
  write_file(file, "url: https://file.example.com/\ntoken: t\n");
  EXPECT_EQ(tix({"--instance", "other", "open", "A-1"}).out,
            "https://other.example.com/issue/A-1\n");
  EXPECT_EQ(tix({"--config", file.string(), "open", "A-1"}).out,
            "https://file.example.com/issue/A-1\n");
  EXPECT_EQ(tix({"open", "A-1"}, {{"TIXLINE_INSTANCE", "other"}}).out,
            "https://other.example.com/issue/A-1\n");
}

TEST_F(NoInstance, OpenWithoutUrlFails) {
  write_file(instance_file("acme"), "token: t\n");
  write_file(pointer_file(), "default: acme\n");
  const Outcome o = tix({"open", "A-1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: url not set; run 'tix auth login --base-url <url>'\n");
}

class OpenBrowser : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    write_file(instance_file("acme"), "url: https://acme.example.com\ntoken: t\n");
    write_file(pointer_file(), "default: acme\n");
    fs::create_directories(root() / "bin");
  }
};

TEST_F(OpenBrowser, StartsXdgOpenWithTheUrlAsItsOnlyArgument) {
  // The stand-in reports on the inherited standard error, which the test reads to its end.
  const auto script = root() / "bin" / "xdg-open";
  write_file(script, "#!/bin/sh\necho \"browser got $# argument(s): $1\" >&2\n");
  ::chmod(script.c_str(), 0755);
  const Outcome o =
      tix({"open", "--browser", "A-1;touch x"}, {{"PATH", (root() / "bin").string()}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "https://acme.example.com/issue/A-1;touch x\n");
  EXPECT_EQ(o.err, "browser got 1 argument(s): https://acme.example.com/issue/A-1;touch x\n");
  EXPECT_FALSE(fs::exists(root() / "x"));
}

TEST_F(OpenBrowser, MissingXdgOpenFailsWithoutPrintingTheAddress) {
  const Outcome o = tix({"open", "--browser", "A-1"}, {{"PATH", (root() / "bin").string()}});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "Error: spawn xdg-open https://acme.example.com/issue/A-1\n\nCaused by:\n    No such "
            "file or directory\n");
}

}  // namespace
}  // namespace tix_cmd_e2e
