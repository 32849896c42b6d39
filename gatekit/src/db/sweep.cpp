/*
 * Deletes expired authorization codes, access tokens and refresh tokens, plus codes already used,
 * with one clock reading shared by the three deletes so that they agree on what has expired, and
 * returns the summed row count.
 */
#include <gatekit/db/sweep.hpp>

#include <common/log.hpp>
#include <gatekit/db/values.hpp>

#include "operation.hpp"
#include "sweep_internal.hpp"

namespace gatekit::db {

namespace detail {

std::uint64_t sweep_expired_at(const Pool& pool, std::int64_t now) {
  std::uint64_t removed = on_connection(pool, "sweeping authorization codes", [&](Connection& c) {
    // The comparison is strict: with now at 1000, a row expiring at 999 goes and one expiring at
    // 1000 stays.
    return c.execute("DELETE FROM authorization_codes WHERE expires_at < ? OR used = 1", now);
  });
  removed += on_connection(pool, "sweeping access tokens", [&](Connection& c) {
    return c.execute("DELETE FROM access_tokens WHERE expires_at < ?", now);
  });
  removed += on_connection(pool, "sweeping refresh tokens", [&](Connection& c) {
    return c.execute("DELETE FROM refresh_tokens WHERE expires_at < ?", now);
  });
  if (removed > 0) {
    common::log::info(k_log_target, "db: swept expired codes and tokens", {{"removed", removed}});
  } else {
    common::log::debug(k_log_target, "db: sweep found nothing to remove");
  }
  return removed;
}

}  // namespace detail

std::uint64_t sweep_expired(const Pool& pool) {
  return detail::sweep_expired_at(pool, now_unix());
}

}  // namespace gatekit::db
