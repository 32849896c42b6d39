/*
 * Opens the SQLite database behind a URL and returns its pool once the schema is current: it
 * creates the parent directory, parses the URL, opens the pool and runs the built-in and extra
 * migrations.
 */
#include <gatekit/db/open.hpp>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include <common/log.hpp>
#include <gatekit/db/url.hpp>

namespace gatekit::db {

Pool open_with(std::string_view url, std::vector<Migration> extra) {
  // SQLite creates a missing database file but not its directory, so this must come before the
  // pool opens.
  if (auto dir = parent_dir_for_url(url)) {
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) {
      throw common::Error(
          fmt::format("creating parent directory for SQLite database: {}", dir->string()),
          {ec.message()});
    }
  }
  ConnectOptions options = common::with_context_lazy(
      [&] { return fmt::format("invalid SQLite URL: {}", url); }, [&] { return parse_url(url); });
  options.create_if_missing = true;
  // SQLite enforces foreign keys per connection; the schema's cascading deletes depend on this.
  options.foreign_keys = true;
  options.busy_timeout = std::chrono::seconds(5);
  Pool pool = common::with_context("opening SQLite pool", [&] { return Pool::open(options); });
  std::vector<Migration> migrations = generic_migrations();
  for (auto& m : extra) {
    migrations.push_back(std::move(m));
  }
  common::with_context("running SQLite migrations", [&] { migrate(pool, std::move(migrations)); });
  common::log::info("gatekit::db", "opened SQLite pool and ran migrations",
                    {{"database_url", url}});
  return pool;
}

}  // namespace gatekit::db
