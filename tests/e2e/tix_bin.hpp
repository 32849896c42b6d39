#pragma once
// The tix these tests run: TIX_BIN, which CTest sets to the binary of the tests' own build tree.
// Without it they fail rather than guess a path, which could name another tree's binary (the
// optimised build/tix) and quietly test that one.

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tix_e2e {

inline std::string tix_bin() {
  const char* bin = std::getenv("TIX_BIN");
  if (bin == nullptr || *bin == '\0') {
    throw std::runtime_error(
        "TIX_BIN is not set: run the end-to-end tests through ctest, which names the tix of "
        "their build tree");
  }
  return bin;
}

}  // namespace tix_e2e
