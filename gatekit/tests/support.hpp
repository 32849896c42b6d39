#pragma once
// Small fixtures of the gatekit tests: a temporary directory, captured log events, and a
// freshly migrated database file.

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <common/log.hpp>
#include <gatekit/db/open.hpp>

namespace gatekit_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gatekit-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string url(std::string_view file = "test.db") const {
    return fmt::format("sqlite://{}", (m_path / file).string());
  }

 private:
  std::filesystem::path m_path;
};

// Every event the filter lets through, as parsed JSON lines, while the capture lives.
class LogCapture {
 public:
  explicit LogCapture(std::string_view filter = "trace") {
    common::log::Settings s;
    s.filter = *common::log::Filter::parse(filter);
    s.format = common::log::Format::Json;
    s.writer = [this](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_events.push_back(nlohmann::json::parse(line));
    };
    common::log::reinstall_for_tests(std::move(s));
  }
  ~LogCapture() { common::log::reinstall_for_tests(std::nullopt); }

  std::vector<nlohmann::json> events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // The events with this message.
  std::vector<nlohmann::json> named(std::string_view message) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events()) {
      if (e["fields"]["message"] == message) {
        out.push_back(e);
      }
    }
    return out;
  }
  // The one event with this message; fails the test otherwise.
  nlohmann::json only(std::string_view message) const {
    auto found = named(message);
    EXPECT_EQ(found.size(), 1u) << "events named \"" << message << "\"";
    return found.empty() ? nlohmann::json() : found.front();
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<nlohmann::json> m_events;
};

// A consumer's migration as a server on top of gatekit would ship one: a table of its own
// that hangs on accounts.
inline gatekit::db::Migration consumer_migration(std::string extra_sql = "") {
  return gatekit::db::Migration::simple(1000, "upstream instance",
                                        "CREATE TABLE upstream_instances (\n"
                                        "    account_id INTEGER NOT NULL PRIMARY KEY\n"
                                        "        REFERENCES accounts(id) ON DELETE CASCADE,\n"
                                        "    base_url TEXT NOT NULL\n"
                                        ");\n" +
                                            extra_sql);
}

// A migrated database file in its own temporary directory.
struct TestDb {
  TempDir dir;
  gatekit::db::Pool pool = gatekit::db::open_with(dir.url(), {});

  // Runs one statement and returns the first column of its first row as an integer.
  std::int64_t scalar(const std::string& sql) const {
    auto lease = pool.acquire();
    return lease
        ->query_optional(sql, [](const gatekit::db::Row& r) { return r.get<std::int64_t>("v"); })
        .value();
  }
  void exec(const std::string& sql) const { pool.acquire()->execute_script(sql); }
};

}  // namespace gatekit_test
