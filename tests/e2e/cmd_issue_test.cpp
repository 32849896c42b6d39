// tix issue end to end: the exit status of a confirmed, a declined, a failed and a partly done
// change, the delete prompt answered on a pipe, and the instance chosen by the environment.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::HasSubstr;
using tix_test::Answer;

class IssueE2E : public CmdTest {};

TEST_F(IssueE2E, DeleteAnsweredOnAPipe) {
  add_instance("acme", true);
  server().on("DELETE", "/api/issues/PROJ-1", Answer::json(200, ""));
  const Outcome yes = tix({"issue", "delete", "PROJ-1"}, {}, "Yes\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.out, "Delete issue PROJ-1? [y/N] Deleted issue PROJ-1.\n");
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-123");

  server().clear_requests();
  const Outcome no = tix({"issue", "delete", "PROJ-1"}, {}, "nope\n");
  EXPECT_EQ(no.status, 0) << no.err;
  EXPECT_EQ(no.out, "Delete issue PROJ-1? [y/N] Aborted.\n");
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(IssueE2E, RefusedWriteExitsOne) {
  add_instance("acme", true);
  server().on("POST", "/api/issues/PROJ-1", Answer::text(403, "read only"));
  const Outcome o = tix({"issue", "set-state", "PROJ-1", "Done"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Error: update state\n\nCaused by:\n    HTTP 403 from " + server().base_url() +
                       "/api/issues/PROJ-1?fields=idReadable,customFields(name,value(name)): read "
                       "only\n");
}

TEST_F(IssueE2E, PartialDailySyncExitsOneAfterListingWhatWasDone) {
  add_instance("acme", true);
  server().on("POST", "/api/issues/PROJ-1/timeTracking/workItems", Answer::json(200, "{}"));
  server().on("POST", "/api/issues/PROJ-1/comments", Answer::text(500, "down"));
  const Outcome o = tix(
      {"issue", "daily-sync", "PROJ-1", "--minutes", "30", "--comment", "Standup", "--state", "x"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Partial sync for PROJ-1:\n- logged 30 minutes\n");
  EXPECT_EQ(o.err, "Error: HTTP 500 from " + server().base_url() +
                       "/api/issues/PROJ-1/comments?fields=id,text: down\n");
  EXPECT_EQ(server().requests().size(), 2u);  // a write is sent once, and the state never
}

TEST_F(IssueE2E, DryRunStillNeedsAnInstance) {
  const Outcome o =
      tix({"--dry-run", "issue", "create", "--project", "PROJ", "--summary", "Crash"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_THAT(o.err, HasSubstr("no instance configured"));
}

TEST_F(IssueE2E, InstanceFromTheEnvironment) {
  add_instance("home", true, "tok-home");
  add_instance("work", false, "tok-work");
  server().on("POST", "/api/issues/PROJ-1/comments", Answer::json(200, "{}"));
  const Outcome o = tix({"issue", "comment", "PROJ-1", "--comment-file", "-"},
                        {{"TIXLINE_INSTANCE", "work"}}, "from a pipe\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Comment added to PROJ-1.\n");
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-work");
  EXPECT_EQ(requests[0].body, R"({"text":"from a pipe\n"})");
}

}  // namespace
}  // namespace tix_cmd_e2e
