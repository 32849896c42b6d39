/*
 * Makes an existing instance the default by rewriting the default pointer. row() declares the
 * required name and binds run, which checks the store, honours a dry run, then writes.
 */
#include <tix/commands/auth.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <youtrack_config/instances.hpp>

namespace tix::commands::auth::use_cmd {

cli::Row row() {
  return cli::leaf<AuthUseArgs>("use", "Switch the default instance (rewrites config.yml)", run)
      .arg(cli::positional(&AuthUseArgs::name, "NAME", "").required_());
}

void run(const AuthUseArgs& args, Context& context) {
  std::ostream& out = context.out;
  const auto store = youtrack_config::instances::Instances::on_disk();
  // This comes before the dry-run exit, so a dry run also fails for an unknown name, and the
  // pointer is not written for one.
  if (!store.instance_exists(args.name)) {
    common::fail(
        "instance '{}' does not exist; run `tix auth login --base-url <url>` first or `tix auth "
        "list` to see what's available",
        args.name);
  }
  if (context.dry_run) {
    if (!context.quiet) {
      out << fmt::format("DRY-RUN: would set default instance to '{}' (write {})\n", args.name,
                         store.default_pointer_path().string());
    }
    return;
  }
  store.write_default_pointer(args.name);
  if (!context.quiet) {
    out << fmt::format("Default instance is now '{}'.\n", args.name);
  }
}

}  // namespace tix::commands::auth::use_cmd
