#pragma once
// `tix search`: free-text issue search.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::search {

struct SearchArgs {
  std::vector<std::string> query;  // at least one word
  std::optional<std::uint32_t> top;
  bool json = false;
  friend bool operator==(const SearchArgs&, const SearchArgs&) = default;
};

cli::Row row();
// The words joined by single spaces, results in server order.
void run(const SearchArgs& args, Context& context);

}  // namespace tix::commands::search
