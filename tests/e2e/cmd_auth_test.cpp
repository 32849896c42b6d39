// tix auth login end to end: the token prompt on a pseudo-terminal against the fake YouTrack.
// The store management commands are tested in-process (tix-cli/tests/cmd_auth_store_test.cpp).

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tix_test::Answer;

// Logs in through the built binary with the token typed on a pseudo-terminal, then compares the
// printout, the requests received and the files written. A login tries the typed token with a GET
// of this target, and only an accepted answer leads to a stored entry and, if no default exists
// yet, a default pointer. The reply has to be scripted before the login starts. The refused cases
// share one parameterized test, which requires that no store directory appears.
constexpr const char* k_me = "/api/users/me?fields=login,fullName";

class AuthLogin : public CmdTest {
 protected:
  void answer_me(Answer answer) { server().on("GET", k_me, std::move(answer)); }
  // Puts `extra` ahead of `auth login`, where the global options belong, and appends the suffix to
  // the server's URL. `typed` needs its own newline, since that ends the line at the prompt.
  Outcome login(const std::vector<std::string>& extra, const std::string& typed,
                const std::string& base_url_suffix = "") {
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"auth", "login", "--base-url", server().base_url() + base_url_suffix});
    return run_tix_tty(args, env(), typed);
  }
};

TEST_F(AuthLogin, FirstLoginSavesSecurelyAndBecomesTheDefault) {
  answer_me(Answer::json(200, R"({"login":"jdoe","fullName":"Jane Doe","extra":1})"));
  // Blanks around the instance name and the URL, and all the slashes at the URL's end, must be
  // gone from the printout and the stored entry.
  std::vector<std::string> args = {
      "--instance", " acme ", "auth", "login", "--base-url", "  " + server().base_url() + "///  "};
  // The blanks around the token are dropped as well: both the Authorization header and the file
  // hold just `tok-abc`.
  const Outcome o = run_tix_tty(args, env(), "  tok-abc  \n");

  ASSERT_EQ(o.status, 0) << o.err;
  const std::string base = server().base_url();
  EXPECT_EQ(o.out, "Authenticated as jdoe (Jane Doe) on " + base +
                       "\nSaved credentials to instance 'acme'\nSet default instance to 'acme'\n");
  EXPECT_EQ(o.err, "");
  EXPECT_THAT(o.tty, HasSubstr("API token: "));
  EXPECT_THAT(o.tty, Not(HasSubstr("tok-abc")));  // typed with echo off

  const auto requests = server().requests();
  // Stops the test before `requests[0]` is read from an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, k_me);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-abc");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");

  EXPECT_EQ(read_text(instance_file("acme")), "url: \"" + base + "\"\ntoken: \"tok-abc\"\n");
  EXPECT_EQ(read_text(pointer_file()), "default: \"acme\"\n");
  // The entry holds the token in plain text, so the directory and both files are open to their
  // owner alone.
  EXPECT_EQ(mode_of(store_dir()), 0700u);
  EXPECT_EQ(mode_of(instance_file("acme")), 0600u);
  EXPECT_EQ(mode_of(pointer_file()), 0600u);
}

TEST_F(AuthLogin, LaterLoginsKeepTheDefaultAndTheStoredBoardAndSprint) {
  // Without a `fullName` the printout shows the login alone, with no parentheses after it.
  answer_me(Answer::json(200, R"({"login":"solo"})"));
  add_instance("first", true);
  // An existing entry with unquoted values: the login replaces `url` and `token`, and has to carry
  // the sprint and board over when it writes the file anew.
  write_file(instance_file("second"),
             "url: https://old.example.com\ntoken: old\n"
             "default_sprint: S1\nboard_name: Main\n");

  // Neither option changes the outcome here: --quiet keeps the report and --dry-run still saves
  // the credentials.
  const Outcome o = login({"--quiet", "--dry-run", "--instance", "second"}, "new-token\n");

  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Authenticated as solo on " + server().base_url() +
                       "\nSaved credentials to instance 'second'\n");
  EXPECT_EQ(read_text(instance_file("second")),
            "url: \"" + server().base_url() +
                "\"\ntoken: \"new-token\"\ndefault_sprint: \"S1\"\nboard_name: \"Main\"\n");
  // A pointer written by the login would have quotes, as in `default: "acme"`; the unquoted text
  // shows that the file was left alone.
  EXPECT_EQ(read_text(pointer_file()), "default: first\n");
}

TEST_F(AuthLogin, ExplicitConfigFileBypassesTheStore) {
  // `k_me` already starts with /api, so a base that keeps its own /api leads to /api/api/users/me.
  server().on("GET", "/api" + std::string(k_me),
              Answer::json(200, R"({"login":"jdoe","fullName":""})"));
  const auto file = root() / "single.yml";
  // No --instance is needed although the host is an IP address, because the file is named directly
  // and no instance name has to be derived.
  const Outcome o = login({"--config", file.string()}, "tok\n", "/api/");

  ASSERT_EQ(o.status, 0) << o.err;
  // A base ending in /api keeps it.
  ASSERT_EQ(server().requests().size(), 1u);
  EXPECT_EQ(server().requests()[0].target, "/api" + std::string(k_me));
  EXPECT_EQ(o.out, "Authenticated as jdoe on " + server().base_url() +
                       "/api\nSaved credentials to " + file.string() + "\n");
  EXPECT_EQ(read_text(file), "url: \"" + server().base_url() + "/api\"\ntoken: \"tok\"\n");
  EXPECT_FALSE(fs::exists(store_dir()));
}

// One login that must fail, with the token typed and the exact error expected. `requests` is the
// number of requests the server should see; at 0 the login has to fail before contact, and
// `answer` is not even scripted.
struct RefusedLogin {
  const char* name;
  Answer answer;
  std::string typed;
  std::vector<std::string> global;  // options before the command
  std::string error;                // the whole printout, "{base}" standing for the server URL
  std::size_t requests;
};

std::ostream& operator<<(std::ostream& os, const RefusedLogin& c) {
  return os << c.name;
}

class AuthLoginRefused : public AuthLogin, public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(AuthLoginRefused, SavesNothing) {
  const auto& c = GetParam();
  if (c.requests > 0) {
    answer_me(c.answer);
  }
  const Outcome o = login(c.global, c.typed);

  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  std::string want = c.error;
  // The rows are built outside the fixture and cannot ask it for the server's URL, so the text is
  // filled in here. Only the first "{base}", 6 characters long, is replaced; a row must not use it
  // twice.
  if (const auto at = want.find("{base}"); at != std::string::npos) {
    want.replace(at, 6, server().base_url());
  }
  EXPECT_EQ(o.err, want);
  EXPECT_EQ(server().requests().size(), c.requests);
  EXPECT_FALSE(fs::exists(store_dir()));
}

// A blank token is refused without a request, but the two rows with a missing or invalid instance
// name expect one: the token is tried before the name is settled. Column 16 in the parse error is
// the closing brace of `{"fullName":"X"}`, where the object ends without a `login`.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthLoginRefused,
    ::testing::Values(
        RefusedLogin{"http_401",
                     Answer::json(401, R"({"error":"unauthorized"})"),
                     "bad\n",
                     {"--instance", "acme"},
                     "Error: token rejected by {base} (HTTP 401 Unauthorized); not saved\n",
                     1},
        RefusedLogin{"http_403",
                     Answer::json(403, "{}"),
                     "bad\n",
                     {"--instance", "acme"},
                     "Error: token rejected by {base} (HTTP 403 Forbidden); not saved\n",
                     1},
        RefusedLogin{"http_500",
                     Answer::text(500, "server on fire"),
                     "tok\n",
                     {"--instance", "acme"},
                     "Error: unexpected response from {base} (HTTP 500 Internal Server Error): "
                     "server on fire\n",
                     1},
        RefusedLogin{"blank_token",
                     Answer::json(200, R"({"login":"x"})"),
                     " \t \n",
                     {"--instance", "acme"},
                     "Error: token is empty\n",
                     0},
        RefusedLogin{"answer_without_login",
                     Answer::json(200, R"({"fullName":"X"})"),
                     "tok\n",
                     {"--instance", "acme"},
                     "Error: parse {base}/api/users/me?fields=login,fullName response\n\nCaused "
                     "by:\n    missing field `login` at line 1 column 16\n",
                     1},
        RefusedLogin{"ip_host_needs_a_name",
                     Answer::json(200, R"({"login":"x"})"),
                     "tok\n",
                     {},
                     "Error: could not derive instance name from --base-url; pass --instance "
                     "<name> explicitly\n\nCaused by:\n    cannot derive instance name from IP "
                     "address 127.0.0.1; pass --instance <name>\n",
                     1},
        RefusedLogin{"invalid_instance_name",
                     Answer::json(200, R"({"login":"x"})"),
                     "tok\n",
                     {"--instance", "Acme"},
                     "Error: instance name must start with a lowercase letter: 'Acme'\n",
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthLogin, FailedSaveLeavesNoDefaultPointer) {
  answer_me(Answer::json(200, R"({"login":"x"})"));
  // A valid name whose file name is too long for the file system: the save must fail.
  const std::string name = "a" + std::string(300, 'b');
  const Outcome o = login({"--instance", name}, "tok\n");

  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // A pointer left behind here would name a default instance that has no entry.
  EXPECT_FALSE(fs::exists(pointer_file()));
}

// The password of a base URL goes into the request and the store, and nowhere it is shown.
TEST_F(AuthLogin, PasswordInTheBaseUrlIsNeverShown) {
  std::string base = server().base_url();
  // Inserts the user and password right after "://", whose length is the 3 added to its position.
  base.insert(base.find("://") + 3, "alice:s3cret@");
  // The mask covers the user name along with the password, while host and port stay readable.
  const std::string shown = "http://***@127.0.0.1:" + std::to_string(server().port());

  answer_me(Answer::json(200, R"({"login":"jdoe"})"));
  const Outcome saved =
      run_tix_tty({"--instance", "acme", "auth", "login", "--base-url", base}, env(), "tok\n");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "Authenticated as jdoe on " + shown +
                           "\nSaved credentials to instance 'acme'\nSet default instance to "
                           "'acme'\n");
  EXPECT_EQ(read_text(instance_file("acme")), "url: \"" + base + "\"\ntoken: \"tok\"\n");

  // Scripts the same target again, so the second login meets a 401 where the first was accepted.
  answer_me(Answer::json(401, "denied"));
  const Outcome refused =
      run_tix_tty({"--instance", "acme", "auth", "login", "--base-url", base}, env(), "tok\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error: token rejected by " + shown + " (HTTP 401 Unauthorized); not saved\n");
  // `refused.err` is left out because its whole text was compared above.
  for (const auto& text : {saved.out, saved.err, saved.tty, refused.out, refused.tty}) {
    EXPECT_THAT(text, Not(HasSubstr("s3cret")));
  }
}

TEST_F(AuthLogin, WithoutATerminalTheTokenCannotBeRead) {
  // Here the token arrives on ordinary standard input instead of a terminal. The prompt must fail
  // rather than read it, so nothing is sent or stored.
  const Outcome o =
      tix({"--instance", "acme", "auth", "login", "--base-url", server().base_url()}, {}, "tok\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err, ::testing::StartsWith("Error: read token from stdin\n\nCaused by:\n    "));
  EXPECT_TRUE(server().requests().empty());
  EXPECT_FALSE(fs::exists(store_dir()));
}

}  // namespace
}  // namespace tix_cmd_e2e
