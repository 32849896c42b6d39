#pragma once

#include <cstdint>

#include <gatekit/db/pool.hpp>

namespace gatekit::db::detail {

// sweep_expired with the clock reading given.
std::uint64_t sweep_expired_at(const Pool& pool, std::int64_t now);

}  // namespace gatekit::db::detail
