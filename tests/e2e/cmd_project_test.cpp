// `tix project` as a process: the exit statuses of a refusal by the parser, a failed command
// and a declined or confirmed prompt read from a pipe.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using tix_test::Answer;

constexpr const char* k_projects =
    R"([{"id":"0-1","shortName":"ABC","name":"Alpha","description":"","archived":false}])";

class Project : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true);
  }
};

TEST_F(Project, UsageErrorsEndWithStatusTwo) {
  for (const auto& args : {std::vector<std::string>{"project"},
                           std::vector<std::string>{"project", "team", "add", "ABC"},
                           std::vector<std::string>{"project", "fields", "ABC", "list"}}) {
    const Outcome o = tix(args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(o.out, "");
  }
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(Project, FailureEndsWithStatusOne) {
  server().on("GET", "/api/admin/projects", Answer::json(200, k_projects));
  const Outcome o = tix({"project", "show", "abc"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: project 'abc' not found\n");
}

TEST_F(Project, DeclinedPromptSendsNothingAndSucceeds) {
  const Outcome o = tix({"project", "delete", "ABC", "--quiet"}, {}, "no\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Delete project ABC and every issue in it? [y/N] Aborted.\n");
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(Project, ConfirmedDetachFromAPipe) {
  server().on("GET", "/api/admin/projects", Answer::json(200, k_projects));
  server().on("GET", "/api/admin/projects/0-1/customFields",
              {Answer::json(200, R"([{"id":"82-1","field":{"id":"58-1","name":"Type"}}])"),
               Answer::json(200, "[]")});
  server().on("DELETE", "/api/admin/projects/0-1/customFields/82-1", Answer::json(200, ""));
  const Outcome o = tix({"project", "fields", "remove", "ABC", "--field", "Type"}, {}, "y\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Detach field Type from ABC? [y/N] Detached field Type from ABC.\n");
  EXPECT_EQ(server().requests_to("DELETE", "/api/admin/projects/0-1/customFields/82-1").size(), 1u);
}

}  // namespace
}  // namespace tix_cmd_e2e
