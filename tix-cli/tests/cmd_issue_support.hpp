#pragma once
// Shared set-up of the `tix issue` run tests: one instance on the fake YouTrack, a table case
// naming the routes it scripts, and the requests it must send, each written as
// "METHOD target" followed by " body" when the request has one.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {

using tix_test::Answer;

struct Route {
  std::string method;
  std::string path;  // with a query, only that exact target matches
  std::vector<Answer> answers;
};

struct RunCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<Route> routes;
  std::vector<std::string> sent;  // every request, in order
  int status = 0;
  std::string out;
  std::string err;
  std::string input;  // standard input
};

inline void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

inline std::string case_name(const ::testing::TestParamInfo<RunCase>& info) {
  return info.param.name;
}

// An error printout with one cause.
inline std::string error_text(const std::string& message, const std::string& cause) {
  return "Error: " + message + "\n\nCaused by:\n    " + cause + "\n";
}

class IssueCmdTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }

  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& r : server().requests()) {
      out.push_back(r.method + " " + r.target + (r.body.empty() ? "" : " " + r.body));
    }
    return out;
  }

  // `text` with every "{base}" replaced by the fake server's base URL.
  std::string with_base(std::string text) {
    const std::string base = server().base_url();
    for (auto at = text.find("{base}"); at != std::string::npos; at = text.find("{base}", at)) {
      text.replace(at, 6, base);
      at += base.size();
    }
    return text;
  }

  // Scripts the case's routes, runs it, and checks status, output and every request sent.
  void check(const RunCase& c) {
    for (const auto& r : c.routes) {
      server().on(r.method, r.path, r.answers);
    }
    const Outcome o = tix(c.args, {}, c.input);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.out, with_base(c.out));
    EXPECT_EQ(o.err, with_base(c.err));
    EXPECT_EQ(sent(), c.sent);
  }
};

// "/api/admin/projects?fields=...&$top=100&$skip=0" as every project lookup reads it.
inline const std::string k_projects_page =
    "/api/admin/projects?fields=id,shortName,name,description,archived,"
    "leader(id,login,fullName,email,banned)&$top=100&$skip=0";

}  // namespace tix_cmd_test
