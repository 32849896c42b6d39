// tix auth's store management commands (list, use, logout, verify) in-process, on a private
// configuration home and against the fake YouTrack. Login's prompt is tested end to end.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tix_test::Answer;

constexpr const char* k_me = "/api/users/me?fields=login,fullName";

// Adds nothing to CmdTest; it gives the store tests a suite name of their own and a base that the
// parameterised suite below can extend.
class AuthStore : public CmdTest {};

// Covers the empty store first, then two instances. With nothing stored, the text form tells the
// user how to log in, while --json still prints an empty array that a script can parse.
TEST_F(AuthStore, ListShowsTheDefaultAsTableAndJson) {
  EXPECT_EQ(tix({"auth", "list"}).out, "No instances. Run `tix auth login --base-url <url>`.\n");
  EXPECT_EQ(tix({"auth", "list", "--json"}).out, "[]\n");

  // Beta is added before alpha, yet both outputs below expect alpha first, so a listing in order
  // of insertion fails here.
  add_instance("beta", true);
  add_instance("alpha", false);
  // A listing is the answer the user asked for and changes nothing, so --quiet must not silence it
  // and --dry-run must not alter it.
  const Outcome table = tix({"--quiet", "--dry-run", "auth", "list"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "+---------+-------+\n"
            "| DEFAULT | NAME  |\n"
            "+=================+\n"
            "|         | alpha |\n"
            "|---------+-------|\n"
            "| *       | beta  |\n"
            "+---------+-------+\n");
  const Outcome json = tix({"auth", "list", "--json"});
  EXPECT_EQ(json.out,
            "[\n  {\n    \"name\": \"alpha\",\n    \"default\": false\n  },\n"
            "  {\n    \"name\": \"beta\",\n    \"default\": true\n  }\n]\n");
}

// One command and everything it may affect. The cases fill this aggregate by position, so a new or
// moved field shifts the values of each case below.
struct StoreCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  // The placeholder is needed because the case table is built before a fixture exists, when the
  // private store directory is not known yet.
  std::string out;  // "{dir}" stands for the store directory
  std::string err;
  bool alpha_left;      // config-alpha.yml still there afterwards
  std::string pointer;  // content of config.yml afterwards ("" : absent)
};

// Lets gtest name the case in a failure message instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const StoreCase& c) {
  return os << c.name;
}

// AuthStore already brings in ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class AuthStoreCommands : public AuthStore, public ::testing::WithParamInterface<StoreCase> {};

// Each case starts from the same store, alpha as default and beta beside it, runs one command,
// then compares the status, both output streams and the files left behind. Checking the files as
// well catches a command that reports one thing and does another.
TEST_P(AuthStoreCommands, ChangeTheStoreAsTold) {
  const auto& c = GetParam();
  add_instance("alpha", true);
  add_instance("beta", false);
  const Outcome o = tix(c.args);

  const auto fill = [&](std::string text) {
    // Replaces the 5 characters of the placeholder until none is left. The search restarts at the
    // beginning each time, so the loop ends only if the directory's path does not itself contain
    // the placeholder.
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
      text.replace(at, 5, store_dir().string());
    }
    return text;
  };
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, fill(c.out));
  // Compared as written, without fill, so an expected error text cannot use the placeholder.
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(fs::exists(instance_file("alpha")), c.alpha_left);
  // Holds for the whole table: a case may change the default or remove alpha, but beta's file has
  // to survive.
  EXPECT_TRUE(fs::exists(instance_file("beta")));
  // An absent pointer file is read as empty text, so an expected "" also accepts a file that
  // exists but is empty.
  EXPECT_EQ(fs::exists(pointer_file()) ? read_text(pointer_file()) : "", c.pointer);
}

// The pointer as it stands after setup, without quotes. `auth use` writes the name in quotes, so a
// match with this text also shows that the command did not rewrite the file.
const std::string k_alpha = "default: alpha\n";

// Dry-run cases expect the pointer and alpha's file unchanged, and with quiet added even the
// announcement goes. The forced logout gives no name and so falls back to the default: alpha's
// file and the pointer both disappear, and beta is not promoted in its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthStoreCommands,
    ::testing::Values(
        StoreCase{"use",
                  {"auth", "use", "beta"},
                  0,
                  "Default instance is now 'beta'.\n",
                  "",
                  true,
                  "default: \"beta\"\n"},
        StoreCase{
            "use_quiet", {"-q", "auth", "use", "beta"}, 0, "", "", true, "default: \"beta\"\n"},
        StoreCase{"use_dry_run",
                  {"--dry-run", "auth", "use", "beta"},
                  0,
                  "DRY-RUN: would set default instance to 'beta' (write {dir}/config.yml)\n",
                  "",
                  true,
                  k_alpha},
        StoreCase{"use_dry_run_quiet",
                  {"--dry-run", "-q", "auth", "use", "beta"},
                  0,
                  "",
                  "",
                  true,
                  k_alpha},
        StoreCase{"use_missing",
                  {"auth", "use", "gamma"},
                  1,
                  "",
                  "Error: instance 'gamma' does not exist; run `tix auth login --base-url <url>` "
                  "first or `tix auth list` to see what's available\n",
                  true,
                  k_alpha},
        StoreCase{"logout_default_needs_force",
                  {"auth", "logout", "alpha"},
                  1,
                  "",
                  "Error: 'alpha' is the default instance; switch the default with `tix auth use "
                  "<other>` first or pass `--force`\n",
                  true,
                  k_alpha},
        StoreCase{
            "logout_default_forced",
            {"auth", "logout", "--force"},
            0,
            "Removed instance 'alpha'.\n(Was the default; no instance is currently default.)\n",
            "",
            false,
            ""},
        StoreCase{"logout_dry_run",
                  {"--dry-run", "auth", "logout", "alpha", "--force"},
                  0,
                  "DRY-RUN: would delete {dir}/config-alpha.yml and clear the default pointer\n",
                  "",
                  true,
                  k_alpha},
        StoreCase{"logout_dry_run_quiet",
                  {"--dry-run", "--quiet", "auth", "logout", "alpha", "--force"},
                  0,
                  "",
                  "",
                  true,
                  k_alpha},
        StoreCase{"logout_missing",
                  {"auth", "logout", "gamma"},
                  1,
                  "",
                  "Error: instance 'gamma' does not exist\n",
                  true,
                  k_alpha}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the default instance needs --force. Removing beta works without it and must leave the
// pointer to alpha as it was.
TEST_F(AuthStore, LogoutOfAnotherInstanceKeepsTheDefault) {
  add_instance("alpha", true);
  add_instance("beta", false);
  const Outcome o = tix({"auth", "logout", "beta"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Removed instance 'beta'.\n");
  EXPECT_FALSE(fs::exists(instance_file("beta")));
  EXPECT_EQ(read_text(pointer_file()), k_alpha);
}

// --force lifts the protection of the default but does not choose a target. Even with a single
// instance stored, the command must refuse rather than guess, and must delete nothing.
TEST_F(AuthStore, LogoutWithoutNameOrDefaultIsRefused) {
  add_instance("beta", false);
  const Outcome o = tix({"auth", "logout", "--force"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "Error: no instance name supplied and no default set; pass a name or run `tix auth "
            "list`\n");
  EXPECT_TRUE(fs::exists(instance_file("beta")));
}

TEST_F(AuthStore, VerifyChecksTheActiveInstancesToken) {
  add_instance("acme", true, "secret-1");
  // The answer holds more than the text line uses: text prints login and full name, while --json
  // passes on the id, email and banned members too.
  server().on(
      "GET", "/api/users/me",
      Answer::json(
          200,
          R"({"id":"1-1","login":"jdoe","fullName":"Jane Doe","email":"j@x","banned":false})"));

  const Outcome text = tix({"auth", "verify"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "OK: authenticated as jdoe (Jane Doe) on " + server().base_url() +
                          " (instance 'acme').\n");
  // Quiet drops the success line, but the next check shows that --json output is printed despite
  // -q.
  EXPECT_EQ(tix({"-q", "auth", "verify"}).out, "");
  EXPECT_EQ(tix({"-q", "auth", "verify", "--json"}).out,
            "{\n  \"ok\": true,\n  \"instance\": \"instance 'acme'\",\n  \"user\": {\n"
            "    \"id\": \"1-1\",\n    \"login\": \"jdoe\",\n    \"fullName\": \"Jane Doe\",\n"
            "    \"email\": \"j@x\",\n    \"banned\": false\n  }\n}\n");
  // Looks at the last request made, which proves that the token stored for this instance is the
  // one sent.
  EXPECT_EQ(server().requests().back().header("Authorization"), "Bearer secret-1");

  // Has to take the place of the 200 answer registered above for the same path; otherwise the next
  // run would still succeed.
  server().on("GET", "/api/users/me", Answer::json(401, "denied"));
  const Outcome refused = tix({"auth", "verify"});
  EXPECT_EQ(refused.status, 1);
  // Only the start of the message is fixed, up to the status code, so the details after it may
  // change freely.
  EXPECT_THAT(refused.err,
              ::testing::StartsWith(
                  "Error: verify token against /api/users/me\n\nCaused by:\n    HTTP 401"));
}

}  // namespace
}  // namespace tix_cmd_test
