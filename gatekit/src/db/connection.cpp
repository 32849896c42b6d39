/*
 * Wraps the SQLite C API in owning types that turn its error codes into DbError. Connection::open
 * builds the URI and flags and sets the per-connection options; Statement compiles, binds and
 * steps SQL; Row reads the current row and checks the stored type; Transaction rolls back unless
 * commit succeeded. Statement and Transaction keep a plain pointer to their Connection, so it must
 * outlive them.
 */
#include <gatekit/db/connection.hpp>

#include <atomic>

#include <fmt/format.h>
#include <sqlite3.h>

namespace gatekit::db {

bool DbError::is_constraint_violation() const noexcept {
  // Extended codes are switched on in open, so a violation arrives as, say,
  // SQLITE_CONSTRAINT_UNIQUE, 2067, whose low byte 19 is SQLITE_CONSTRAINT.
  return primary_code() == SQLITE_CONSTRAINT;
}

namespace {

std::string_view storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

// A file URI, so the same options always mean the same thing whatever the library's URI
// default. Only unreserved characters and "/" stay as they are.
std::string file_uri(const ConnectOptions& options) {
  if (options.in_memory) {
    // The memdb VFS shares one database among every connection naming it, with ordinary
    // locking (busy waits apply), for as long as one connection stays open.
    return fmt::format("file:/{}?vfs=memdb", options.filename);
  }
  std::string uri = options.filename.starts_with('/') ? "file://" : "file:";
  for (unsigned char c : options.filename) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      uri.push_back(static_cast<char>(c));
    } else {
      // Without the escape, a '?' in a file name would start the query part; it becomes %3F, and a
      // space %20.
      uri += fmt::format("%{:02X}", c);
    }
  }
  if (options.immutable) {
    uri += "?immutable=1";
  }
  return uri;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const ConnectOptions& options) {
  // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use one at the same
  // time.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  if (options.in_memory) {
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  } else if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create_if_missing) {
      flags |= SQLITE_OPEN_CREATE;
    }
  }
  if (options.shared_cache.has_value()) {
    flags |= *options.shared_cache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file_uri(options).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle. The message belongs to it and has to be copied
    // before the close; the handle is null only if none could be allocated.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw DbError(std::move(message), code);
  }
  std::unique_ptr<Connection> connection(new Connection(db));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, static_cast<int>(options.busy_timeout.count()));
  // Foreign keys are a per-connection setting whose default depends on the build, so it is set
  // either way.
  connection->execute_script(options.foreign_keys ? "PRAGMA foreign_keys = ON"
                                                  : "PRAGMA foreign_keys = OFF");
  return connection;
}

Connection::~Connection() {
  sqlite3_close_v2(m_db);
}

void Connection::fail() const {
  throw DbError(sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
}

void Connection::execute_script(std::string_view sql) {
  // sqlite3_exec needs a terminated string, which a view doesn't promise.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string what = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw DbError(std::move(what), sqlite3_extended_errcode(m_db));
  }
}

// Counts rows changed directly by the last INSERT, UPDATE or DELETE; rows removed by a foreign-key
// cascade are not included.
std::uint64_t Connection::changes() const {
  return static_cast<std::uint64_t>(sqlite3_changes64(m_db));
}

bool Connection::in_autocommit() const {
  return sqlite3_get_autocommit(m_db) != 0;
}

bool Connection::ping() {
  return sqlite3_exec(m_db, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Compiles the first statement only; further SQL in the text is ignored. When this throws, the
// destructor doesn't run, but a failed prepare leaves nothing to finalize.
Statement::Statement(Connection& connection, std::string_view sql) : m_connection(&connection) {
  int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                              &m_stmt, nullptr);
  if (rc != SQLITE_OK) {
    connection.fail();
  }
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt) {
  other.m_stmt = nullptr;
}

Statement::~Statement() {
  sqlite3_finalize(m_stmt);
}

// True means a row is ready to read, false that the statement has finished.
bool Statement::step() {
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  m_connection->fail();
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) {
    m_connection->fail();
  }
}

void Statement::bind_null(int index) {
  check_bind(sqlite3_bind_null(m_stmt, index));
}

void Statement::bind_int(int index, std::int64_t value) {
  check_bind(sqlite3_bind_int64(m_stmt, index, value));
}

void Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the value, so the caller's buffer may go away before
  // step().
  check_bind(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8));
}

void Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
  // A zero-length blob is still a blob, not NULL.
  static const std::uint8_t k_empty = 0;
  const void* data = value.empty() ? &k_empty : value.data();
  check_bind(sqlite3_bind_blob64(m_stmt, index, data, value.size(), SQLITE_TRANSIENT));
}

int Row::index_of(std::string_view column) const {
  int count = sqlite3_column_count(m_stmt);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(m_stmt, i);
    if (name != nullptr && column == name) {
      return i;
    }
  }
  common::fail("no column `{}` in the result", column);
}

bool Row::is_null(int index) const {
  return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

// SQLite would quietly convert, reading the text 'abc' as 0, so the stored type is checked first.
// NULL is refused too.
std::int64_t Row::read_int(int index, std::string_view column) const {
  int type = sqlite3_column_type(m_stmt, index);
  if (type != SQLITE_INTEGER) {
    common::fail("column `{}`: expected INTEGER, found {}", column, storage_class_name(type));
  }
  return sqlite3_column_int64(m_stmt, index);
}

std::string Row::read_text(int index, std::string_view column) const {
  int type = sqlite3_column_type(m_stmt, index);
  if (type != SQLITE_TEXT) {
    common::fail("column `{}`: expected TEXT, found {}", column, storage_class_name(type));
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
  // The byte count is asked for after the text, as SQLite requires, and keeps embedded NULs.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

Blob Row::read_blob(int index, std::string_view column) const {
  int type = sqlite3_column_type(m_stmt, index);
  // TEXT is accepted as well and its bytes are returned unchanged.
  if (type != SQLITE_BLOB && type != SQLITE_TEXT) {
    common::fail("column `{}`: expected BLOB, found {}", column, storage_class_name(type));
  }
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, index));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index));
  return data == nullptr ? Blob{} : Blob(data, data + size);
}

Transaction::Transaction(Connection& connection) : m_connection(&connection) {
  // Takes the write lock at once, so waiting for another writer happens here and not at the first
  // UPDATE, midway through the work.
  connection.execute_script("BEGIN IMMEDIATE");
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(other.m_connection), m_open(other.m_open) {
  other.m_open = false;
}

Transaction::~Transaction() {
  // Some errors make SQLite roll back by itself; autocommit is then on again and a second ROLLBACK
  // would fail.
  if (m_open && !m_connection->in_autocommit()) {
    sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  m_connection->execute_script("COMMIT");
  // Cleared only after COMMIT succeeded, so if it throws the destructor still rolls back.
  m_open = false;
}

}  // namespace gatekit::db
