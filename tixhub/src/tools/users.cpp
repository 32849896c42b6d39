/*
 * Answers the tool calls that look up YouTrack users: the current one, a list, or one by login.
 * Each handler makes one client call and returns the result as JSON text.
 */
#include <tixhub/tools/users.hpp>

#include <array>

#include <tixhub/server/tool.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/users.hpp>

namespace tixhub::tools::users {

namespace api = youtrack_client::api;

std::string get_current_user(const tixhub::server::ToolContext& context, NoArgs /*args*/) {
  return util::json(api::get_user_me(context.client));
}

// Without `top` the client's page size is the limit. The query stays optional, so the client can
// tell an absent filter from an empty one.
std::string list_users(const tixhub::server::ToolContext& context, ListUsersArgs args) {
  return util::json(
      api::list_users(context.client, args.query, args.top.value_or(api::k_page_size)));
}

std::string get_user(const tixhub::server::ToolContext& context, GetUserArgs args) {
  // The name passed to the check appears in the error, so a bad value is reported as `invalid
  // login: ...`.
  return util::json(api::get_user(context.client, util::path_argument("login", args.login)));
}

tixhub::server::ToolRows rows() {
  using namespace tixhub::server;
  static constexpr std::array k_rows = {
      read_only<NoArgs, &get_current_user>("get_current_user",
                                           "Get the current authenticated user."),
      read_only<ListUsersArgs, &list_users>(
          "list_users",
          "List users, optionally filtered by a query string matching login, full name, or email."),
      read_only<GetUserArgs, &get_user>("get_user", "Get a single user by login."),
  };
  return k_rows;
}

}  // namespace tixhub::tools::users
