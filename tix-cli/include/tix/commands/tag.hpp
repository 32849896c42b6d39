#pragma once
// `tix tag`: the instance's issue tags.

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>

namespace tix::commands::tag {

// The group's table of subcommands.
cli::Row row();

namespace list {
struct TagListArgs {
  bool json = false;
  friend bool operator==(const TagListArgs&, const TagListArgs&) = default;
};
cli::Row row();
// A "TAG" / "ID" table, "No tags." or the JSON array.
void run(const TagListArgs& args, Context& context);
}  // namespace list

}  // namespace tix::commands::tag
