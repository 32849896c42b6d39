/*
 * Runs the tag commands from a config path and an instance name instead of a Context. The entry
 * point loads the configuration, builds the client and visits the command variant, which sends the
 * list arguments and standard output to the listing function.
 */
#include <tix/commands/tag.hpp>

#include <iostream>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/tags.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::tag {

void list(const cli::TagListArgs& args, const youtrack_client::client::Client& client,
          std::ostream& out) {
  const auto tags =
      common::with_context("list tags", [&] { return youtrack_client::api::list_tags(client); });
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(tags), out);
    return;
  }
  if (tags.empty()) {
    out << "No tags.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(tags.size());
  for (const auto& tag : tags) {
    rows.push_back({tag.name, tag.id});
  }
  output::print_table({"TAG", "ID"}, rows, out);
}

void run(cli::TagCommands command, const cli::ConfigPath& config,
         const cli::InstanceName& instance) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const auto client = active.config.client();
  // The visitor accepts TagListArgs alone, so a new alternative in the variant stops this from
  // compiling until it is handled.
  std::visit([&](const cli::TagListArgs& args) { list(args, client, std::cout); }, command);
}

}  // namespace tix::commands::tag
