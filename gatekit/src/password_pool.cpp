/*
 * Offers password hashing and checking as awaitables, handing the work to run as a callable that
 * owns its password and stored hash, so nothing in it depends on the caller's arguments staying
 * alive.
 */
#include <gatekit/password_pool.hpp>

#include <algorithm>
#include <thread>

#include <gatekit/crypto.hpp>
#include <gatekit/password.hpp>

namespace gatekit::password {

namespace asio = boost::asio;

std::size_t HashingPool::default_threads() {
  // Half the reported hardware threads, kept within 1 to 4: 6 gives 3, 16 gives 4, and an unknown
  // count of 0 gives 1.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

HashingPool::HashingPool(std::size_t threads) : m_threads(std::max<std::size_t>(threads, 1)) {}

HashingPool::~HashingPool() {
  m_threads.join();
}

// Plain functions handing back the pool's awaitable, and named lambdas where a coroutine is
// needed: g++ 12 destroys a temporary inside a co_await expression twice.
asio::awaitable<std::string> HashingPool::hash(common::SecretString password) {
  return run<std::string>(
      [password = std::move(password)] { return hash_password(password.expose()); });
}

asio::awaitable<bool> HashingPool::verify(common::SecretString password, std::string stored_hash) {
  return run<bool>([password = std::move(password), stored = std::move(stored_hash)] {
    return verify_password(password.expose(), stored);
  });
}

// Does the work of a real check against a decoy hash and drops the result, for when there is no
// stored hash to compare.
asio::awaitable<void> HashingPool::verify_nothing(common::SecretString password) {
  auto check = [this, password = std::move(password)] {
    return verify_password(password.expose(), decoy_hash());
  };
  co_await run<bool>(std::move(check));
}

std::string HashingPool::decoy_hash() {
  // If hashing throws, call_once stays unset and the next call tries again.
  std::call_once(m_decoy_once, [this] { m_decoy = hash_password(crypto::generate_token()); });
  return m_decoy;
}

}  // namespace gatekit::password
