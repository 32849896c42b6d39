/*
 * Groups the `vcs` subcommands and shortens processor type names for display.
 */
#include <tix/commands/project/vcs.hpp>

#include <array>

namespace tix::commands::project::vcs {

cli::Row row() {
  return cli::group("vcs", "Manage the VCS integration processors configured on a project",
                    {list::row(), show::row(), add::row(), update::row(), delete_cmd::row()});
}

// Strips one known suffix. The result is a view into `type`, so the caller's string must outlive
// it.
std::string_view short_processor_type(std::string_view type) {
  // Longest first, as each entry ends with the next: `GiteaProjectVcsChangesProcessor` becomes
  // `Gitea`, whereas trying `Processor` first would leave `GiteaProjectVcsChanges`.
  static constexpr std::array<std::string_view, 4> k_suffixes = {
      "ProjectVcsChangesProcessor", "VcsChangesProcessor", "ChangesProcessor", "Processor"};
  for (auto suffix : k_suffixes) {
    // The strict size test prevents an empty result, so plain `Processor` is returned whole.
    if (type.size() > suffix.size() && type.ends_with(suffix)) {
      return type.substr(0, type.size() - suffix.size());
    }
  }
  return type;
}

}  // namespace tix::commands::project::vcs
