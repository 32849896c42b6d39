/*
 * Implements `server version`, which asks the active instance for its version and build. `run`
 * fetches the config once and prints it as JSON, or as text through the group's `summary_line`.
 */
#include <tix/commands/server.hpp>

#include <ostream>

#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/server.hpp>

namespace tix::commands::server::version {

cli::Row row() {
  return cli::leaf<ServerVersionArgs>(
             "version", "Show the YouTrack server version and build of the active instance", run)
      .arg(cli::flag(&ServerVersionArgs::json, "json", "Emit JSON instead of a one-line summary"));
}

void run(const ServerVersionArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto info = common::with_context(
      "read server config", [&] { return youtrack_client::api::get_server_config(client); });
  if (args.json) {
    output::Json value = output::Json::object();
    // An absent value becomes null rather than a missing key, and an empty build stays an empty
    // string here although the text form omits it.
    value["version"] = info.version ? output::Json(*info.version) : output::Json(nullptr);
    value["build"] = info.build ? output::Json(*info.build) : output::Json(nullptr);
    output::print_json(value, context.out);
    return;
  }
  context.out << summary_line(info, active.config.url) << '\n';
}

}  // namespace tix::commands::server::version
