#pragma once
// Private helpers of the administration operations: permission wording around one step, a
// lenient reader of nested JSON members, and the user lookups that read a 404 as
// "user '<login>' not found".

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/people.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api::admin {

// Runs f(); an ApiError it throws leaves through require_permission(permission, action).
template <typename F>
decltype(auto) needing(std::string_view permission, std::string_view action, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const ApiError& e) {
    throw require_permission(e, permission, action);
  }
}

// value[path[0]][path[1]]...; nullptr when a step is missing or not an object. Never fails.
const nlohmann::ordered_json* json_at(const nlohmann::ordered_json& value,
                                      std::initializer_list<std::string_view> path);
// The string at value[path[0]][path[1]]...; "" when a step is missing or not an object, or the
// last member is not a string. Never fails.
std::string str_at(const nlohmann::ordered_json& value,
                   std::initializer_list<std::string_view> path);
// value[key] when it is a boolean, else false.
bool bool_at(const nlohmann::ordered_json& value, std::string_view key);

// An instance-level field from its JSON (id, name, fieldType.valueType, fieldType.id), leniently.
models::CustomFieldPrototype prototype_from_json(const nlohmann::ordered_json& value);

// get_user(login); a 404 becomes Invalid "user '<login>' not found", any other failure (401,
// 5xx, transport, decode) leaves unchanged.
models::User user_by_login(const client::Client& client, std::string_view login);
// A login that is blank after trimming means the signed-in user (get_user_me, errors
// unchanged); otherwise user_by_login with the trimmed login.
models::User user_or_me(const client::Client& client, const std::optional<std::string>& login);

// An optional template name trimmed and ASCII lower-cased; blank counts as none. Anything but
// "kanban" or "scrum" is refused with "unknown <what> template '<t>'; expected one of kanban,
// scrum".
std::optional<std::string> checked_template(const std::optional<std::string>& given,
                                            std::string_view what);

}  // namespace youtrack_client::api::admin
