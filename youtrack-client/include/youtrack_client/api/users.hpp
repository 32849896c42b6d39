#pragma once
// Users: the token's own user, one user by login, users by query.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_user_fields = "id,login,fullName,email,banned";

models::User get_user_me(const client::Client& client);
// An unknown login is YouTrack's own HTTP error, unchanged.
models::User get_user(const client::Client& client, std::string_view login);
// One read of at most `top` users; an empty query sends no query parameter.
std::vector<models::User> list_users(const client::Client& client,
                                     const std::optional<std::string>& query, std::uint32_t top);

}  // namespace youtrack_client::api
