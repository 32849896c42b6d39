/*
 * Groups the set, view and show subcommands under `config` and supplies the token masking, which
 * counts decoded characters and not bytes.
 */
#include <tix/commands/config.hpp>

#include <vector>

#include <fmt/format.h>
#include <common/text.hpp>

namespace tix::commands::config {

cli::Row row() {
  return cli::group("config", "Manage CLI configuration", {set::row(), view::row(), show::row()});
}

std::string mask_token(std::string_view token) {
  std::size_t chars = 0;
  std::size_t first4_end = 0;
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t pos = 0; pos < token.size();) {
    starts.push_back(pos);
    pos += common::text::decode_at(token, pos).length;
    ++chars;
    if (chars == 4) {
      first4_end = pos;
    }
  }
  if (chars == 0) {
    return "";
  }
  // With eight characters or fewer, the first and last four would reveal the whole token, so a
  // fixed mask is returned that hides the length too. Nine characters, `abcdefghi`, give
  // `abcd...fghi`.
  if (chars <= 8) {
    return "********";
  }
  const std::size_t last4_start = starts[chars - 4];
  return fmt::format("{}...{}", token.substr(0, first4_end), token.substr(last4_start));
}

}  // namespace tix::commands::config
