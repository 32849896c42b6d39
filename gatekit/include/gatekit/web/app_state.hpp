#pragma once
// What every handler and layer of the service shares: built once at start-up, never changed
// afterwards (so it needs no lock; the attempt limiter and the hashing pool lock inside),
// released when the last holder lets go.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include <gatekit/crypto.hpp>
#include <gatekit/db/pool.hpp>
#include <gatekit/password_pool.hpp>
#include <gatekit/web/attempts.hpp>
#include <gatekit/web/config.hpp>
#include <gatekit/web/session.hpp>

namespace gatekit::web {

// What the server built on gatekit tells about each account's upstream instance. Shared by every
// request, so its operations may run on several threads at once. The first two block on the
// database: run them on a pool thread (db::async_call).
class UpstreamDirectory {
 public:
  virtual ~UpstreamDirectory() = default;

  virtual bool is_connected(const db::Pool& pool, std::int64_t account_id) const = 0;
  virtual std::unordered_set<std::int64_t> connected_account_ids(const db::Pool& pool) const = 0;
  // The local path of the page on which an account configures its instance.
  virtual std::string settings_path() const = 0;
  // Tells an MCP caller that the account has no instance yet and where to add one.
  virtual std::string not_configured_message(std::string_view settings_url) const = 0;
};

struct AppState {
  db::Pool pool;
  crypto::Crypto crypto;
  HttpConfig config;
  session::SessionSigner signer;
  std::shared_ptr<const UpstreamDirectory> upstream;
  // The sign-in protections every request shares; both are safe to use from any thread.
  std::shared_ptr<AttemptLimiter> attempts = std::make_shared<AttemptLimiter>();
  std::shared_ptr<password::HashingPool> hashing = std::make_shared<password::HashingPool>();
};

}  // namespace gatekit::web
