#include <tixhub/db/instances.hpp>

#include <common/error.hpp>
#include <common/log.hpp>

namespace tixhub::db {

namespace gdb = gatekit::db;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "tixhub::db";

YouTrackInstance read_instance(const gdb::Row& row) {
  YouTrackInstance out;
  out.account_id = row.get<std::int64_t>("account_id");
  out.base_url = row.get<std::string>("base_url");
  out.token_enc = row.get<gdb::Blob>("token_enc");
  out.label = row.get<std::optional<std::string>>("label");
  out.created_at = row.get<std::int64_t>("created_at");
  out.updated_at = row.get<std::int64_t>("updated_at");
  out.verified_at = row.get<std::optional<std::int64_t>>("verified_at");
  return out;
}

}  // namespace

std::optional<YouTrackInstance> get_youtrack_instance(const gdb::Pool& pool,
                                                      std::int64_t account_id) {
  auto instance = common::with_context("fetching youtrack instance", [&] {
    auto lease = pool.acquire();
    return lease->query_optional("SELECT * FROM youtrack_instances WHERE account_id = ?",
                                 read_instance, account_id);
  });
  log::debug(k_target, "db: get youtrack instance",
             {{"account_id", account_id}, {"found", log::Value(instance.has_value())}});
  return instance;
}

}  // namespace tixhub::db
