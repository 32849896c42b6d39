#pragma once
// Tools on YouTrack users: the token's own user, users by query, one user by login.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <tixhub/server/tool_entry.hpp>
#include <tixhub/tools/util.hpp>
#include <youtrack_client/json/describe.hpp>

namespace tixhub::tools::users {

// get_current_user: nothing to pass.
struct NoArgs {
  std::optional<bool> dry_run;

  std::string log_summary() const { return {}; }
};

// list_users.
struct ListUsersArgs {
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  std::optional<bool> dry_run;

  std::string log_summary() const {
    return util::Summary().opt("query", query).opt("top", top).finish();
  }
};

// get_user.
struct GetUserArgs {
  std::string login;
  std::optional<bool> dry_run;

  std::string log_summary() const { return util::Summary().add("login", login).finish(); }
};

// The user the call's token belongs to.
std::string get_current_user(const tixhub::server::ToolContext& context, NoArgs args);
// One read of at most `top` users (100 unless given), in YouTrack's order.
std::string list_users(const tixhub::server::ToolContext& context, ListUsersArgs args);
// An unknown login is YouTrack's own HTTP error; an empty login, "." or ".." is -32602.
std::string get_user(const tixhub::server::ToolContext& context, GetUserArgs args);

// This module's rows of the tool table.
tixhub::server::ToolRows rows();

}  // namespace tixhub::tools::users

template <>
struct youtrack_client::json::Describe<tixhub::tools::users::NoArgs> {
  using T = tixhub::tools::users::NoArgs;
  static constexpr std::string_view name = "NoArgs";
  static constexpr auto fields = std::make_tuple(field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::users::ListUsersArgs> {
  using T = tixhub::tools::users::ListUsersArgs;
  static constexpr std::string_view name = "ListUsersArgs";
  static constexpr auto fields =
      std::make_tuple(field("query", &T::query, Read::Optional, Write::Always,
                            "Query string to filter users (matches login, full name, or email)."),
                      field("top", &T::top, Read::Optional, Write::Always,
                            "Maximum number of users to return (default 100)."),
                      field("dry_run", &T::dry_run, Read::Optional));
};

template <>
struct youtrack_client::json::Describe<tixhub::tools::users::GetUserArgs> {
  using T = tixhub::tools::users::GetUserArgs;
  static constexpr std::string_view name = "GetUserArgs";
  static constexpr auto fields = std::make_tuple(
      field("login", &T::login, Read::Required, Write::Always, "User login to look up."),
      field("dry_run", &T::dry_run, Read::Optional));
};
