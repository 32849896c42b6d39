#pragma once
// One pass of the expiry sweep.

#include <cstdint>

#include <gatekit/db/pool.hpp>

namespace gatekit::db {

// Deletes authorization codes that expired or were redeemed, and access and refresh tokens
// that expired ("expired" is strictly before now; a row expiring this second survives). Three
// separate statements with one clock reading; the first failure ends the pass, with the
// statements before it done. Returns the rows removed.
std::uint64_t sweep_expired(const Pool& pool);

}  // namespace gatekit::db
