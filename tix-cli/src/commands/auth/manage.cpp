/*
 * Carries out the list, use, logout and verify actions of the auth commands, writing results to
 * the stream each handler is given. The first three work on the on-disk instance store, where a
 * default pointer names the default instance; verify instead loads the active configuration and
 * asks the server who the token belongs to. use and logout do their checks before looking at
 * runtime::dry_run(), so a dry run reports the same refusals as a real one.
 */
#include <tix/commands/auth.hpp>

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <tix/runtime.hpp>
#include <youtrack_client/api/users.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_config/instances.hpp>

namespace tix::commands::auth {

namespace {

using youtrack_config::instances::Instances;

}  // namespace

namespace list {
void run(const cli::AuthListArgs& args, std::ostream& out) {
  const auto store = Instances::on_disk();
  const auto names = common::with_context("list instances", [&] { return store.list(); });
  const auto default_name =
      common::with_context("read default", [&] { return store.read_default_pointer(); });
  // With no pointer set this is false for every name, and a pointer to a name that is not in the
  // list marks no entry.
  const auto is_default = [&](const std::string& name) {
    return default_name.has_value() && *default_name == name;
  };

  // Handled before the empty check so that JSON output stays parseable: an empty store prints an
  // empty array, not the hint text.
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
}  // namespace list

namespace use_cmd {
void run(const cli::AuthUseArgs& args, std::ostream& out) {
  const auto store = Instances::on_disk();
  // Checked before the write so that the pointer is not set to a name the store does not hold.
  if (!store.instance_exists(args.name)) {
    common::fail(
        "instance '{}' does not exist; run `tix auth login --base-url <url>` first or `tix auth "
        "list` to see what's available",
        args.name);
  }
  // Quiet silences the dry-run message too, so both together print nothing and write nothing.
  if (runtime::dry_run()) {
    if (!runtime::quiet()) {
      out << fmt::format("DRY-RUN: would set default instance to '{}' (write {})\n", args.name,
                         store.default_pointer_path().string());
    }
    return;
  }
  store.write_default_pointer(args.name);
  if (!runtime::quiet()) {
    out << fmt::format("Default instance is now '{}'.\n", args.name);
  }
}
}  // namespace use_cmd

namespace logout {
void run(const cli::AuthLogoutArgs& args, std::ostream& out) {
  const auto store = Instances::on_disk();
  std::string name;
  if (args.name) {
    name = *args.name;
  } else {
    // The default stands in for a missing name, but removing it that way still needs --force,
    // since was_default below is then true.
    auto pointer = store.read_default_pointer();
    if (!pointer) {
      throw common::Error(
          "no instance name supplied and no default set; pass a name or run `tix auth list`");
    }
    name = std::move(*pointer);
  }
  if (!store.instance_exists(name)) {
    common::fail("instance '{}' does not exist", name);
  }
  // The pointer is read after the name is settled, so that both an explicit name and a defaulted
  // one go through the same comparison.
  const auto pointer = store.read_default_pointer();
  const bool was_default = pointer.has_value() && *pointer == name;
  if (was_default && !args.force) {
    common::fail(
        "'{}' is the default instance; switch the default with `tix auth use <other>` first or "
        "pass `--force`",
        name);
  }
  if (runtime::dry_run()) {
    if (!runtime::quiet()) {
      out << fmt::format("DRY-RUN: would delete {}{}\n", store.instance_path(name).string(),
                         was_default ? " and clear the default pointer" : "");
    }
    return;
  }
  // Removal comes first and the pointer second; if clearing the pointer fails, the error has to
  // say that the instance is already gone.
  store.remove(name);
  if (was_default) {
    const auto pointer_path = store.default_pointer_path();
    std::error_code ec;
    if (std::filesystem::exists(pointer_path, ec)) {
      // Both filesystem calls use the error_code form, so a failure lands in ec and is reported
      // once below instead of being thrown from here.
      std::filesystem::remove(pointer_path, ec);
    }
    if (ec) {
      common::fail("instance '{}' removed but failed to clear default pointer: {}", name,
                   ec.message());
    }
  }
  if (!runtime::quiet()) {
    out << fmt::format("Removed instance '{}'.\n", name);
    if (was_default) {
      out << "(Was the default; no instance is currently default.)\n";
    }
  }
}
}  // namespace logout

namespace verify {
void run(const cli::AuthVerifyArgs& args, const cli::ConfigPath& config,
         const cli::InstanceName& instance, std::ostream& out) {
  const auto active = youtrack_config::Config::load_active(config, instance);
  const auto client = active.config.client();
  const auto user = common::with_context("verify token against /api/users/me",
                                         [&] { return youtrack_client::api::get_user_me(client); });
  if (args.json) {
    output::Json value = output::Json::object();
    // Always true, because this line is reached only after get_user_me has returned a user.
    value["ok"] = true;
    value["instance"] = active.source.label();
    value["user"] = youtrack_client::json::to_value(user);
    output::print_json(value, out);
    return;
  }
  // Quiet drops only this confirmation; the JSON above is printed regardless.
  if (!runtime::quiet()) {
    out << fmt::format("OK: authenticated as {} on {} ({}).\n",
                       display_name(user.login, user.full_name), active.config.url,
                       active.source.label());
  }
}
}  // namespace verify

}  // namespace tix::commands::auth
