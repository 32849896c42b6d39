/*
 * Builds the tag command group, whose one subcommand is list.
 */
#include <tix/commands/tag.hpp>

namespace tix::commands::tag {

cli::Row row() {
  return cli::group("tag", "Inspect the instance-wide issue tags", {list::row()});
}

}  // namespace tix::commands::tag
