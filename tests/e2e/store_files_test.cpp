// The configuration store as a process sees it: a write the file-size limit stops is an
// ordinary failure that leaves no temporary file holding the token.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_support.hpp"

namespace tix_cmd_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class StoreFiles : public CmdTest {};

TEST_F(StoreFiles, WritePastTheFileSizeLimitFailsCleanly) {
  add_instance("acme", true, "old-token");
  const std::string before = read_text(instance_file("acme"));
  const std::string token(64 * 1024, 'T');
  // dash counts the limit in 512-byte blocks: the first 512 bytes of the file fit, no more.
  const Outcome o = tix_test::run_process({"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"",
                                           tix_bin(), "config", "set", "token", token},
                                          {.env = env(), .new_session = true});
  EXPECT_EQ(o.signal, 0) << "killed by the size limit";
  EXPECT_EQ(o.status, 1);
  EXPECT_THAT(o.err, HasSubstr("Error: write " + instance_file("acme").string() +
                               "\n\nCaused by:\n    File too large (os error 27)\n"));
  EXPECT_EQ(read_text(instance_file("acme")), before);
  EXPECT_THAT(tix_test::entries_of(store_dir()), ElementsAre("config-acme.yml", "config.yml"));
}

}  // namespace
}  // namespace tix_cmd_e2e
