/*
 * Brings a database up to a given list of migrations and records what was applied in a ledger
 * table. A run keeps one leased connection throughout: it creates the ledger if absent, refuses a
 * database that has an unsuccessful row or an applied version unknown to the list, then walks the
 * list in version order, comparing checksums of applied entries and running the others. Failures
 * of these steps leave as MigrationError with a kind, which history_finding can reduce to a
 * version and a flag.
 */
#include <gatekit/db/migrate.hpp>

#include <algorithm>
#include <chrono>
#include <map>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace gatekit::db {

namespace {

std::vector<std::uint8_t> sha384(std::string_view text) {
  // SHA-384 yields 384 / 8 = 48 bytes; the size OpenSSL reports must agree before the digest is
  // used as a checksum.
  std::vector<std::uint8_t> digest(48);
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha384(), nullptr) != 1 ||
      size != digest.size()) {
    throw common::Error("computing the SHA-384 checksum of a migration failed");
  }
  return digest;
}

using Kind = MigrationError::Kind;

// Runs a ledger step; a database failure becomes the Ledger kind.
template <typename F>
decltype(auto) ledger_step(std::string_view what, F&& f) {
  // A MigrationError passes unchanged so that its kind and version survive. Other standard
  // exceptions are wrapped with no version, so history_finding returns nothing for them.
  try {
    return std::forward<F>(f)();
  } catch (const MigrationError&) {
    throw;
  } catch (const std::exception& e) {
    throw MigrationError(Kind::Ledger, std::nullopt, std::string(what), common::error_chain(e));
  }
}

void apply(Connection& c, const Migration& m) {
  auto started = std::chrono::steady_clock::now();
  // The running time is known only once the work is done, so the row starts with -1 and the update
  // at the end replaces it. If that update fails, the migration still counts as applied.
  std::string insert = fmt::format(
      "INSERT INTO {} (version, description, success, checksum, execution_time) "
      "VALUES (?, ?, TRUE, ?, -1)",
      k_ledger_table);
  try {
    if (m.no_tx) {
      c.execute_script(m.sql);
      c.execute(insert, m.version, m.description, m.checksum);
    } else {
      // The script and its ledger row commit together, so the schema change and the record of it
      // stand or fall as one. With no_tx the script runs outside this transaction and the row is a
      // separate statement after it.
      Transaction tx(c);
      c.execute_script(m.sql);
      c.execute(insert, m.version, m.description, m.checksum);
      tx.commit();
    }
  } catch (const std::exception& e) {
    throw MigrationError(Kind::Failed, m.version,
                         fmt::format("migration {} ({}) failed", m.version, m.description),
                         common::error_chain(e));
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - started);
  ledger_step("recording the running time of a migration", [&] {
    c.execute(fmt::format("UPDATE {} SET execution_time = ? WHERE version = ?", k_ledger_table),
              static_cast<std::int64_t>(elapsed.count()), m.version);
  });
}

}  // namespace

Migration Migration::simple(std::int64_t version, std::string description, std::string sql) {
  Migration m;
  m.version = version;
  m.description = std::move(description);
  // Hash before the move below: afterwards the parameter no longer reliably holds the text.
  m.checksum = sha384(sql);
  m.sql = std::move(sql);
  return m;
}

void migrate(const Pool& pool, std::vector<Migration> migrations) {
  // Callers may pass the list in any order. The sort is stable, so of two entries with one version
  // the earlier in the list runs first, and the later is then checked against its checksum.
  std::stable_sort(migrations.begin(), migrations.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  auto lease =
      ledger_step("acquiring a connection for the migrations", [&] { return pool.acquire(); });
  Connection& c = *lease;
  ledger_step("creating the migration ledger", [&] {
    c.execute_script(
        fmt::format("CREATE TABLE IF NOT EXISTS {} ("
                    "version BIGINT PRIMARY KEY, "
                    "description TEXT NOT NULL, "
                    "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                    "success BOOLEAN NOT NULL, "
                    "checksum BLOB NOT NULL, "
                    "execution_time BIGINT NOT NULL)",
                    k_ledger_table));
  });
  // An unsuccessful row stops the run before any script is executed; the lowest such version is
  // the one reported.
  auto partial = ledger_step("reading the migration ledger", [&] {
    return c.query_optional(
        fmt::format("SELECT version FROM {} WHERE success = false ORDER BY version LIMIT 1",
                    k_ledger_table),
        [](const Row& r) { return r.get<std::int64_t>("version"); });
  });
  if (partial) {
    throw MigrationError(
        Kind::Partial, *partial,
        fmt::format("migration {} is partially applied; repair the schema by hand and remove "
                    "its row from the {} table",
                    *partial, k_ledger_table));
  }
  auto applied = ledger_step("reading the migration ledger", [&] {
    auto rows = c.query_all(
        fmt::format("SELECT version, checksum FROM {} ORDER BY version", k_ledger_table),
        [](const Row& r) {
          return std::pair(r.get<std::int64_t>("version"), r.get<Blob>("checksum"));
        });
    return std::map<std::int64_t, Blob>(rows.begin(), rows.end());
  });
  // Each applied version must be in the list. With 1 and 2 in the ledger and only 1 in the list,
  // the run stops here with Missing for 2, before anything is applied.
  for (const auto& entry : applied) {
    // A named copy, not a structured binding: clang before 16 cannot capture bindings.
    const std::int64_t version = entry.first;
    bool shipped = std::any_of(migrations.begin(), migrations.end(),
                               [&](const Migration& m) { return m.version == version; });
    if (!shipped) {
      throw MigrationError(
          Kind::Missing, version,
          fmt::format("migration {} was applied to this database but is not part of this build",
                      version));
    }
  }
  for (const Migration& m : migrations) {
    // Lookup is by version, not by the highest one applied: with 1 and 3 in the ledger and 2 new
    // in the list, 2 still runs.
    auto it = applied.find(m.version);
    if (it != applied.end()) {
      if (it->second != m.checksum) {
        throw MigrationError(
            Kind::Modified, m.version,
            fmt::format("migration {} was applied to this database but has been modified since",
                        m.version));
      }
      continue;
    }
    apply(c, m);
    // Makes a second entry with the same version take the checksum path above instead of running
    // again.
    applied.emplace(m.version, m.checksum);
  }
}

std::optional<HistoryFinding> history_finding(const std::exception& error) {
  const auto* m = dynamic_cast<const MigrationError*>(&error);
  // Errors of other types, kinds that are not findings and errors without a version give no
  // result. The flag is true for Modified and false for any other finding.
  if (m == nullptr || !m->is_finding() || !m->version()) {
    return std::nullopt;
  }
  return HistoryFinding{*m->version(), m->kind() == MigrationError::Kind::Modified};
}

}  // namespace gatekit::db
