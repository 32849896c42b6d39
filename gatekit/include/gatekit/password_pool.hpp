#pragma once
// Password hashing off the I/O threads, on a few threads of its own: each Argon2id run takes
// about 19 MiB and tens of milliseconds, so a burst of sign-ins waits its turn here instead of
// stalling every other request or the database workers.

#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <common/secret_string.hpp>

namespace gatekit::password {

class HashingPool {
 public:
  // Half the hardware threads, at least one and at most four.
  static std::size_t default_threads();

  explicit HashingPool(std::size_t threads = default_threads());
  ~HashingPool();
  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // hash_password and verify_password (password.hpp) on a pool thread.
  boost::asio::awaitable<std::string> hash(common::SecretString password);
  boost::asio::awaitable<bool> verify(common::SecretString password, std::string stored_hash);
  // Costs what a verify costs and answers nothing: run for a sign-in whose email has no
  // account, so the answer takes as long as for a wrong password.
  boost::asio::awaitable<void> verify_nothing(common::SecretString password);

 private:
  template <typename R, typename Fn>
  boost::asio::awaitable<R> run(Fn fn);

  std::string decoy_hash();

  boost::asio::thread_pool m_threads;
  std::once_flag m_decoy_once;
  std::string m_decoy;
};

template <typename R, typename Fn>
boost::asio::awaitable<R> HashingPool::run(Fn fn) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                     void(std::exception_ptr, R)>(
      [this](auto handler, Fn f) {
        auto work = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
        boost::asio::post(m_threads, [f = std::move(f), handler = std::move(handler),
                                      work = std::move(work)]() mutable {
          std::exception_ptr error;
          R result{};
          try {
            result = f();
          } catch (...) {
            error = std::current_exception();
          }
          auto executor = work.get_executor();
          boost::asio::post(executor,
                            [h = std::move(handler), error, r = std::move(result)]() mutable {
                              std::move(h)(error, std::move(r));
                            });
          work.reset();
        });
      },
      boost::asio::use_awaitable, std::move(fn));
}

}  // namespace gatekit::password
