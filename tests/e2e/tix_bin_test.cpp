// Which tix the end-to-end tests run.

#include "tix_bin.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tix_test/env.hpp>

namespace {

TEST(TixBin, NamedByTheEnvironmentOnly) {
  // Covers both ways of naming no binary: nullopt for an unset variable, and a variable that is
  // set but empty.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), {""}}) {
    tix_test::EnvGuard env;
    env.set("TIX_BIN", value);
    try {
      tix_e2e::tix_bin();
      // Reached only if tix_bin() returned instead of throwing.
      ADD_FAILURE() << "no binary was named, yet one was chosen";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("TIX_BIN is not set: run the end-to-end tests "
                                                  "through ctest"));
    }
  }
  tix_test::EnvGuard env;
  env.set("TIX_BIN", "/tmp/tree/tix");
  // The path comes back unchanged and is not looked up, so no such file has to exist.
  EXPECT_EQ(tix_e2e::tix_bin(), "/tmp/tree/tix");
}

}  // namespace
