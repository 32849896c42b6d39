/*
 * Reads nested JSON members, looks up users and checks template words for the administration
 * operations. The string and prototype readers go through json_at, so a missing or mistyped member
 * ends as an empty string instead of an exception. A blank login selects the signed-in user; any
 * other goes through user_by_login, the one step here that turns a 404 into a message naming the
 * login.
 */
#include "api/admin.hpp"

#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/text.hpp>
#include <youtrack_client/api/users.hpp>

namespace youtrack_client::api::admin {

const nlohmann::ordered_json* json_at(const nlohmann::ordered_json& value,
                                      std::initializer_list<std::string_view> path) {
  const nlohmann::ordered_json* at = &value;
  for (auto key : path) {
    if (!at->is_object()) {
      return nullptr;
    }
    auto it = at->find(key);
    if (it == at->end()) {
      return nullptr;
    }
    // Points into the caller's JSON, so the result holds only while `value` lives unchanged. An
    // empty path never enters the loop and gives `value` itself.
    at = &*it;
  }
  return at;
}

std::string str_at(const nlohmann::ordered_json& value,
                   std::initializer_list<std::string_view> path) {
  const auto* at = json_at(value, path);
  return at != nullptr && at->is_string() ? at->get<std::string>() : std::string();
}

bool bool_at(const nlohmann::ordered_json& value, std::string_view key) {
  if (!value.is_object()) {
    return false;
  }
  auto it = value.find(key);
  return it != value.end() && it->is_boolean() && it->get<bool>();
}

models::CustomFieldPrototype prototype_from_json(const nlohmann::ordered_json& value) {
  models::CustomFieldPrototype p;
  p.id = str_at(value, {"id"});
  p.name = str_at(value, {"name"});
  p.value_type = str_at(value, {"fieldType", "valueType"});
  p.field_type_id = str_at(value, {"fieldType", "id"});
  return p;
}

models::User user_by_login(const client::Client& client, std::string_view login) {
  try {
    return get_user(client, login);
  } catch (const ApiError& e) {
    // Only YouTrack's own "no such user" means that; an expired token, a server failure or
    // a lost connection must not read as a missing user.
    if (e.http_status() == 404) {
      invalid("user '{}' not found", login);
    }
    // The bare throw passes on the same exception object, with its status and type kept for
    // callers.
    throw;
  }
}

models::User user_or_me(const client::Client& client, const std::optional<std::string>& login) {
  auto trimmed = login ? common::text::trim(*login) : std::string_view();
  if (trimmed.empty()) {
    return get_user_me(client);
  }
  return user_by_login(client, trimmed);
}

std::optional<std::string> checked_template(const std::optional<std::string>& given,
                                            std::string_view what) {
  static constexpr std::array<std::string_view, 2> k_templates = {"kanban", "scrum"};
  if (!given) {
    return std::nullopt;
  }
  auto trimmed = common::text::trim(*given);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  // For example, " Scrum " is trimmed to "Scrum", lowered to "scrum" and returned in that form;
  // the refusal below also quotes the lowered word.
  auto lower = common::text::ascii_lower(trimmed);
  for (auto t : k_templates) {
    if (lower == t) {
      return lower;
    }
  }
  invalid("unknown {} template '{}'; expected one of {}", what, lower,
          fmt::join(k_templates, ", "));
}

}  // namespace youtrack_client::api::admin
