/*
 * Removes one configured instance from the on-disk store, and the default pointer with it when
 * that instance was the default. row() describes the command line and binds run as its handler.
 * run settles the name, checks that the instance exists, applies the --force rule, and only then
 * either reports a dry run or deletes.
 */
#include <tix/commands/auth.hpp>

#include <filesystem>
#include <ostream>
#include <system_error>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_config/instances.hpp>

namespace tix::commands::auth::logout {

cli::Row row() {
  return cli::leaf<AuthLogoutArgs>(
             "logout", "Remove a configured instance (deletes its config-<name>.yml)", run)
      .arg(cli::positional(&AuthLogoutArgs::name, "NAME",
                           "Instance name to remove (defaults to the active one)"))
      .arg(cli::flag(&AuthLogoutArgs::force, "force", "Allow removing the default instance"));
}

void run(const AuthLogoutArgs& args, Context& context) {
  std::ostream& out = context.out;
  const auto store = youtrack_config::instances::Instances::on_disk();
  std::string name;
  if (args.name) {
    name = *args.name;
  } else {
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
  // Read here even when a name was given, because an explicit name can still be the default one
  // and must then meet the --force rule.
  const auto pointer = store.read_default_pointer();
  const bool was_default = pointer.has_value() && *pointer == name;
  if (was_default && !args.force) {
    common::fail(
        "'{}' is the default instance; switch the default with `tix auth use <other>` first or "
        "pass `--force`",
        name);
  }
  if (context.dry_run) {
    if (!context.quiet) {
      out << fmt::format("DRY-RUN: would delete {}{}\n", store.instance_path(name).string(),
                         was_default ? " and clear the default pointer" : "");
    }
    return;
  }
  // The instance goes before the pointer, so a failure below leaves it already removed, which is
  // why that message says so.
  store.remove(name);
  if (was_default) {
    const auto pointer_path = store.default_pointer_path();
    std::error_code ec;
    // A pointer file that is already gone leaves ec clear and counts as success.
    if (std::filesystem::exists(pointer_path, ec)) {
      std::filesystem::remove(pointer_path, ec);
    }
    if (ec) {
      common::fail("instance '{}' removed but failed to clear default pointer: {}", name,
                   ec.message());
    }
  }
  if (!context.quiet) {
    out << fmt::format("Removed instance '{}'.\n", name);
    if (was_default) {
      out << "(Was the default; no instance is currently default.)\n";
    }
  }
}

}  // namespace tix::commands::auth::logout
