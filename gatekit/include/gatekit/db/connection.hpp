#pragma once
// A thin RAII layer over one SQLite connection: prepared statements with positional "?"
// parameters, rows read by column name, and transactions that roll back unless committed.
// A connection is used by one thread at a time (the pool hands it out that way).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <common/error.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace gatekit::db {

// An error reported by SQLite; code() is the extended result code.
class DbError : public common::Error {
 public:
  DbError(std::string message, int code) : common::Error(std::move(message)), m_code(code) {}
  int code() const noexcept { return m_code; }
  int primary_code() const noexcept { return m_code & 0xff; }
  // UNIQUE, PRIMARY KEY, FOREIGN KEY, NOT NULL or CHECK.
  bool is_constraint_violation() const noexcept;

 private:
  int m_code;
};

// Where and how to open a database; made from a database URL by parse_url (url.hpp).
struct ConnectOptions {
  // File path, or the in-memory database's process-wide name.
  std::string filename;
  bool in_memory = false;
  bool read_only = false;
  bool create_if_missing = false;
  bool immutable = false;
  // cache=shared / cache=private; SQLite's default when absent.
  std::optional<bool> shared_cache;
  bool foreign_keys = true;
  std::chrono::milliseconds busy_timeout{5000};
};

using Blob = std::vector<std::uint8_t>;

class Connection;

// One result row, valid until the statement steps again.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : m_stmt(stmt) {}

  // T is std::int64_t, bool, std::string or Blob, or std::optional of one of them (NULL reads
  // as nullopt). Throws common::Error when the column is missing, is NULL for a non-optional
  // T, or holds another storage class.
  template <typename T>
  T get(std::string_view column) const;

 private:
  int index_of(std::string_view column) const;
  bool is_null(int index) const;
  std::int64_t read_int(int index, std::string_view column) const;
  std::string read_text(int index, std::string_view column) const;
  Blob read_blob(int index, std::string_view column) const;

  template <typename T>
  struct Tag {};
  std::int64_t read(int i, std::string_view c, Tag<std::int64_t>) const { return read_int(i, c); }
  bool read(int i, std::string_view c, Tag<bool>) const { return read_int(i, c) != 0; }
  std::string read(int i, std::string_view c, Tag<std::string>) const { return read_text(i, c); }
  Blob read(int i, std::string_view c, Tag<Blob>) const { return read_blob(i, c); }

  sqlite3_stmt* m_stmt;
};

// A NULL parameter.
struct Null {};

class Statement {
 public:
  Statement(Connection& connection, std::string_view sql);
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Binds the parameters to "?1", "?2", ... in order. Accepted: integers, bool, text
  // (std::string_view and what converts to it), Blob / std::span<const std::uint8_t>, Null,
  // and std::optional of those (nullopt binds NULL).
  template <typename... P>
  Statement& bind_all(const P&... params) {
    int index = 0;
    (bind_one(++index, params), ...);
    return *this;
  }

  // Steps once: true while a row is available. Throws DbError.
  bool step();
  Row row() const { return Row(m_stmt); }

 private:
  void bind_null(int index);
  void bind_int(int index, std::int64_t value);
  void bind_text(int index, std::string_view value);
  void bind_blob(int index, std::span<const std::uint8_t> value);
  void check_bind(int rc);

  template <typename T>
  void bind_one(int index, const T& value) {
    if constexpr (std::is_same_v<T, Null> || std::is_same_v<T, std::nullopt_t>) {
      bind_null(index);
    } else if constexpr (std::is_same_v<T, bool>) {
      bind_int(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T>) {
      bind_int(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      bind_text(index, std::string_view(value));
    } else if constexpr (std::is_convertible_v<const T&, std::span<const std::uint8_t>>) {
      bind_blob(index, std::span<const std::uint8_t>(value));
    } else {
      // std::optional<X>
      if (value.has_value()) {
        bind_one(index, *value);
      } else {
        bind_null(index);
      }
    }
  }

  Connection* m_connection;
  sqlite3_stmt* m_stmt = nullptr;
};

class Connection {
 public:
  // Opens (or creates, when the options allow) the database and applies the per-connection
  // settings: extended result codes, the busy timeout and foreign-key enforcement.
  static std::unique_ptr<Connection> open(const ConnectOptions& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const noexcept { return m_db; }
  std::chrono::steady_clock::time_point opened_at() const noexcept { return m_opened_at; }

  // Runs a script of several statements (no parameters); used for migrations.
  void execute_script(std::string_view sql);

  // Runs one statement to completion and returns the number of rows it changed.
  template <typename... P>
  std::uint64_t execute(std::string_view sql, const P&... params) {
    Statement stmt(*this, sql);
    stmt.bind_all(params...);
    while (stmt.step()) {
    }
    return changes();
  }

  // The first row read with `read`, or nothing.
  template <typename Read, typename... P>
  auto query_optional(std::string_view sql, Read&& read, const P&... params)
      -> std::optional<std::invoke_result_t<Read&, const Row&>> {
    Statement stmt(*this, sql);
    stmt.bind_all(params...);
    if (!stmt.step()) {
      return std::nullopt;
    }
    return read(stmt.row());
  }

  template <typename Read, typename... P>
  auto query_all(std::string_view sql, Read&& read, const P&... params)
      -> std::vector<std::invoke_result_t<Read&, const Row&>> {
    Statement stmt(*this, sql);
    stmt.bind_all(params...);
    std::vector<std::invoke_result_t<Read&, const Row&>> rows;
    while (stmt.step()) {
      rows.push_back(read(stmt.row()));
    }
    return rows;
  }

  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::uint64_t changes() const;
  // False while a transaction is open.
  bool in_autocommit() const;
  // A cheap round trip through SQLite; false when the connection is unusable.
  bool ping();

  // Throws the DbError SQLite holds for the last failed call.
  [[noreturn]] void fail() const;

 private:
  Connection(sqlite3* db) : m_db(db), m_opened_at(std::chrono::steady_clock::now()) {}

  sqlite3* m_db;
  std::chrono::steady_clock::time_point m_opened_at;
};

// BEGIN IMMEDIATE on construction, so the write lock is taken (waiting out the busy timeout)
// before any statement runs; rolled back when destroyed without commit().
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  void commit();

 private:
  Connection* m_connection;
  bool m_open = true;
};

template <typename T>
T Row::get(std::string_view column) const {
  int index = index_of(column);
  if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string> &&
                !std::is_same_v<T, Blob>) {
    using V = typename T::value_type;
    if (is_null(index)) {
      return std::nullopt;
    }
    return read(index, column, Tag<V>{});
  } else {
    if (is_null(index)) {
      common::fail("column `{}` is NULL", column);
    }
    return read(index, column, Tag<T>{});
  }
}

}  // namespace gatekit::db
