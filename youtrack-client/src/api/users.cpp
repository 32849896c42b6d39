/*
 * Fetches the current user, one user by login, or a list, with the same field set each time so
 * that the results are equally filled.
 */
#include <youtrack_client/api/users.hpp>

#include <fmt/format.h>
#include <youtrack_client/api/core.hpp>

#include "api/request.hpp"

namespace youtrack_client::api {

models::User get_user_me(const client::Client& client) {
  return request::get<models::User>(client, fmt::format("/api/users/me?fields={}", k_user_fields));
}

models::User get_user(const client::Client& client, std::string_view login) {
  return request::get<models::User>(
      client, fmt::format("/api/users/{}?fields={}", path_id(login), k_user_fields));
}

// Makes a single request, so at most top users are wanted and no further pages are fetched. An
// empty query is treated like an absent one and adds no filter.
std::vector<models::User> list_users(const client::Client& client,
                                     const std::optional<std::string>& query, std::uint32_t top) {
  auto path = fmt::format("/api/users?fields={}&$top={}", k_user_fields, top);
  if (query && !query->empty()) {
    path += fmt::format("&query={}", percent_encode(*query));
  }
  return request::get<std::vector<models::User>>(client, path);
}

}  // namespace youtrack_client::api
