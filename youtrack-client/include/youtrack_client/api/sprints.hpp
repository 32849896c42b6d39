#pragma once
// The sprints of a board named by the user: listing, creating, changing, and putting issues
// on one (through a YouTrack command).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/issue.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_sprint_fields = "id,name,isCurrent,start,finish,archived";

std::vector<models::Sprint> list_sprints(const client::Client& client, std::string_view board);
// Only the given values, in the order "name", "start", "finish" (epoch milliseconds).
nlohmann::ordered_json build_sprint_body(const std::optional<std::string>& name,
                                         std::optional<std::int64_t> start,
                                         std::optional<std::int64_t> finish);
// The name is checked trimmed but sent as given.
models::Sprint create_sprint(const client::Client& client, std::string_view board,
                             std::string_view name, std::optional<std::int64_t> start,
                             std::optional<std::int64_t> finish);
// Changes the first sprint of that exact name; refuses a call that changes nothing.
models::Sprint update_sprint(const client::Client& client, std::string_view board,
                             std::string_view sprint, const std::optional<std::string>& new_name,
                             std::optional<std::int64_t> start, std::optional<std::int64_t> finish);
// One "Board {board} {sprint}" command over all the issues; reads neither board nor sprint.
void set_issues_sprint(const client::Client& client, const std::vector<std::string>& issue_ids,
                       std::string_view board, std::string_view sprint);

}  // namespace youtrack_client::api
