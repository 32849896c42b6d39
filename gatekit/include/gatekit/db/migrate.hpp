#pragma once
// Embedded, versioned migrations over one ledger table in the database itself. Versions 1 to
// 999 belong to gatekit; a consumer passes its own from 1000 up, so they sort after ours and
// may reference our tables. A shipped migration's text never changes (its SHA-384 checksum is
// in every ledger); a schema change is a new migration.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <common/error.hpp>
#include <gatekit/db/pool.hpp>

namespace gatekit::db {

enum class MigrationKind { Simple };  // forward only, no reverse script

struct Migration {
  std::int64_t version = 0;
  std::string description;
  MigrationKind kind = MigrationKind::Simple;
  // One script; may hold several statements and "--" comments.
  std::string sql;
  // SHA-384 of the script's bytes, 48 bytes.
  std::vector<std::uint8_t> checksum;
  // Runs the script outside a transaction.
  bool no_tx = false;

  static Migration simple(std::int64_t version, std::string description, std::string sql);
};

// gatekit's own migrations: version 1, "initial".
std::vector<Migration> generic_migrations();

// What the migrator reports. The three findings mean the database's history does not match
// this build, and the migrator changed nothing; the other kinds are failures on the way.
class MigrationError : public common::Error {
 public:
  enum class Kind {
    Partial,   // a ledger row has success false: a migration was left half applied
    Missing,   // the ledger names a version this build does not ship
    Modified,  // an applied migration's text has changed since
    Failed,    // a script failed; its transaction was rolled back
    Ledger,    // the ledger could not be read or written
  };

  MigrationError(Kind kind, std::optional<std::int64_t> version, std::string message,
                 std::vector<std::string> causes = {})
      : common::Error(std::move(message), std::move(causes)), m_kind(kind), m_version(version) {}

  Kind kind() const noexcept { return m_kind; }
  std::optional<std::int64_t> version() const noexcept { return m_version; }
  bool is_finding() const noexcept {
    return m_kind == Kind::Partial || m_kind == Kind::Missing || m_kind == Kind::Modified;
  }

 private:
  Kind m_kind;
  std::optional<std::int64_t> m_version;
};

// Creates the ledger when absent, validates it against `migrations` and applies, each in a
// transaction of its own with its ledger row, the ones it does not hold, in ascending version
// order (equal versions keep their given order). Throws MigrationError.
void migrate(const Pool& pool, std::vector<Migration> migrations);

// The migrator's finding in an error that may have gathered context on the way up: its
// version, and whether it is the "modified" one. Nothing for any other error.
struct HistoryFinding {
  std::int64_t version = 0;
  bool modified = false;
};
std::optional<HistoryFinding> history_finding(const std::exception& error);

// The ledger table's name.
inline constexpr std::string_view k_ledger_table = "_gatekit_migrations";

}  // namespace gatekit::db
