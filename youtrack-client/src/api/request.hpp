/*
 * Thin wrappers that run a client call inside lift_client_errors, so operations built on them
 * handle one error type. The templates decode the answer into T, which the caller must name
 * because it cannot be deduced.
 */
#pragma once
// The client calls of the operations, with client errors lifted into ApiError.

#include <string_view>

#include <nlohmann/json.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>

namespace youtrack_client::api::request {

template <typename T>
T get(const client::Client& client, std::string_view path) {
  return lift_client_errors([&] { return client.get_json<T>(path); });
}

template <typename T>
T post(const client::Client& client, std::string_view path, const nlohmann::ordered_json& body) {
  return lift_client_errors([&] { return client.post_json<T>(path, body); });
}

// Hands no answer back; an operation that must confirm its effect has to read again.
inline void post_ignore(const client::Client& client, std::string_view path,
                        const nlohmann::ordered_json& body) {
  lift_client_errors([&] { client.post_ignore(path, body); });
}

inline void delete_ignore(const client::Client& client, std::string_view path) {
  lift_client_errors([&] { client.delete_ignore(path); });
}

}  // namespace youtrack_client::api::request
