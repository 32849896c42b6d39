// A base URL that carries a password (http://user:pass@host) is used for the requests, and shown
// nowhere: not in the shell's own output, not in an error chain.

#include <functional>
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

constexpr const char* k_password = "s3cret";

struct UserinfoCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(tix_test::FakeServer&)> script;
  int status;
  // `H` stands for the host and port the user gave, shown as "http://***@H".
  std::string out;
  std::string err_part;  // a part of standard error; "" when it must be empty
};

void PrintTo(const UserinfoCase& c, std::ostream* os) {
  *os << c.name;
}

class UrlUserinfo : public CmdTest, public ::testing::WithParamInterface<UserinfoCase> {
 protected:
  std::string host() { return server().base_url().substr(std::string("http://").size()); }
  std::string with_host(std::string text) {
    for (auto at = text.find('H'); at != std::string::npos; at = text.find('H', at)) {
      if (at > 0 && text[at - 1] == '@') {
        text.replace(at, 1, host());
      } else {
        ++at;
      }
    }
    return text;
  }
};

TEST_P(UrlUserinfo, IsHiddenWhereverTheUrlIsShown) {
  const auto& c = GetParam();
  write_file(instance_file("acme"), "url: http://alice:" + std::string(k_password) + "@" + host() +
                                        "\ntoken: tok-123456789\n");
  write_file(pointer_file(), "default: acme\n");
  c.script(server());
  const Outcome o = tix(c.args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_EQ(o.out, with_host(c.out));
  if (c.err_part.empty()) {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_THAT(o.err, HasSubstr(with_host(c.err_part)));
  }
  EXPECT_THAT(o.out + o.err, Not(HasSubstr(k_password)));
  for (const auto& request : server().requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-123456789") << "the request keeps it";
  }
}

const auto no_routes = [](tix_test::FakeServer&) {};

INSTANTIATE_TEST_SUITE_P(
    Commands, UrlUserinfo,
    ::testing::Values(
        UserinfoCase{"config_show",
                     {"config", "show"},
                     no_routes,
                     0,
                     "YouTrack URL: http://***@H\nAPI Token: tok-...6789\nDefault Board: \n"
                     "Default Sprint: \n",
                     ""},
        UserinfoCase{"config_view",
                     {"config", "view"},
                     no_routes,
                     0,
                     "url: \"http://***@H\"\ntoken: \"tok-123456789\"\n",
                     ""},
        UserinfoCase{"open", {"open", "PROJ-7"}, no_routes, 0, "http://***@H/issue/PROJ-7\n", ""},
        UserinfoCase{"server_version",
                     {"server", "version"},
                     [](tix_test::FakeServer& s) {
                       s.on("GET", "/api/config",
                            Answer::json(200, R"({"version":"2026.1","build":"99"})"));
                     },
                     0,
                     "YouTrack 2026.1 (build 99) at http://***@H\n",
                     ""},
        UserinfoCase{"auth_verify",
                     {"auth", "verify"},
                     [](tix_test::FakeServer& s) {
                       s.on("GET", "/api/users/me",
                            Answer::json(200, R"({"id":"1-1","login":"jdoe"})"));
                     },
                     0,
                     "OK: authenticated as jdoe on http://***@H (instance 'acme').\n",
                     ""},
        UserinfoCase{"status_error_chain",
                     {"server", "version"},
                     [](tix_test::FakeServer& s) {
                       s.on("GET", "/api/config", Answer::json(404, "no such page"));
                     },
                     1,
                     "",
                     "Error: read server config\n\nCaused by:\n    HTTP 404 from "
                     "http://***@H/api/config?fields="}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tix_cmd_test
