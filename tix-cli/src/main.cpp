#include <tix/build_info.hpp>
#include <tix/main.hpp>

#include <cstdio>
#include <string_view>

#include <fmt/format.h>

namespace tix {

// Minimal start-up until the command grammar lands.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
    fmt::print("tix {} ({}, built {})\n", build_info::k_version, build_info::k_commit,
               build_info::k_build_time);
    return 0;
  }
  fmt::print(stderr, "Usage: tix <COMMAND>\n");
  return 2;
}

}  // namespace tix
