#pragma once
// The shape of a single-statement storage operation.

#include <string_view>

#include <common/error.hpp>
#include <gatekit/db/pool.hpp>

namespace gatekit::db::detail {

inline constexpr std::string_view k_log_target = "gatekit::db";

// Runs f on a pooled connection; any failure, acquiring included, gains the context phrase.
template <typename F>
decltype(auto) on_connection(const Pool& pool, std::string_view context, F&& f) {
  return common::with_context(context, [&]() -> decltype(auto) {
    auto lease = pool.acquire();
    return f(*lease);
  });
}

}  // namespace gatekit::db::detail
