#pragma once
// What the account handlers share beyond their public header.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/attempts.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::accounts::detail {

inline constexpr std::string_view k_target = "gatekit::web::accounts";

// The chain of an error on one line, outermost first.
std::string one_line(const std::exception& e);

// Characters, not bytes: every ill-formed subpart counts as one.
std::size_t character_count(std::string_view text);

// The session cookie the request carries, or the empty text.
std::string session_value(const RequestMessage& headers);

// Runs a blocking call on the database pool's threads.
template <typename F>
auto on_pool(const AppState& state, F fn) -> boost::asio::awaitable<decltype(fn())> {
  co_return co_await state.pool.async_run(std::move(fn), boost::asio::use_awaitable);
}

// The limiter's keys for a check about this account (if known) from this request.
std::vector<std::string> attempt_keys(const Request& request, std::optional<std::int64_t> account);

}  // namespace gatekit::web::accounts::detail
