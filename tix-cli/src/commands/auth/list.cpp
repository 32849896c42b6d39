/*
 * Lists the configured instances from the on-disk store and marks the one that the default pointer
 * names. Names and pointer are read separately and joined by comparing strings, for JSON and table
 * output alike.
 */
#include <tix/commands/auth.hpp>

#include <ostream>
#include <vector>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_config/instances.hpp>

namespace tix::commands::auth::list {

cli::Row row() {
  return cli::leaf<AuthListArgs>("list", "List configured instances, marking the default", run)
      .arg(cli::flag(&AuthListArgs::json, "json", "Emit JSON instead of a table"));
}

void run(const AuthListArgs& args, Context& context) {
  std::ostream& out = context.out;
  const auto store = youtrack_config::instances::Instances::on_disk();
  const auto names = common::with_context("list instances", [&] { return store.list(); });
  const auto default_name =
      common::with_context("read default", [&] { return store.read_default_pointer(); });
  // False for each name when no default is set, or when the pointer names an instance that is not
  // in the list.
  const auto is_default = [&](const std::string& name) {
    return default_name.has_value() && *default_name == name;
  };

  // Handled before the empty case, so having no instances yields an empty JSON array instead of
  // the login hint.
  if (args.json) {
    output::Json array = output::Json::array();
    for (const auto& name : names) {
      output::Json entry = output::Json::object();
      entry["name"] = name;
      entry["default"] = is_default(name);
      array.push_back(std::move(entry));
    }
    output::print_json(array, out);
    return;
  }
  if (names.empty()) {
    out << "No instances. Run `tix auth login --base-url <url>`.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(names.size());
  for (const auto& name : names) {
    rows.push_back({is_default(name) ? "*" : "", name});
  }
  output::print_table({"DEFAULT", "NAME"}, rows, out);
}

}  // namespace tix::commands::auth::list
