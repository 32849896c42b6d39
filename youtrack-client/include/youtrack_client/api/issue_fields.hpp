#pragma once
// Custom-field writes on one issue. Each posts a first-guess `$type`; after an HTTP 400 the
// field's real type is looked up in the project's settings and the write is posted once more.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>

namespace youtrack_client::api {

// Builds the complete body for one `$type`; called at most twice.
using FieldBodyBuilder = std::function<nlohmann::ordered_json(std::string_view type)>;

// At most two POSTs to `path`; never reads the issue. Throws ApiError.
void post_with_type_retry(const client::Client& client, std::string_view path,
                          const FieldBodyBuilder& build_body, std::string_view issue_id,
                          std::string_view field_name, std::string_view first_guess);

// The issue-level `$type` of the field in the issue's project; nothing on any failure.
std::optional<std::string> discover_issue_field_type(const client::Client& client,
                                                     std::string_view issue_id,
                                                     std::string_view field_name);

void update_state(const client::Client& client, std::string_view issue_id, std::string_view state);
void update_enum_field(const client::Client& client, std::string_view issue_id,
                       std::string_view field_name, std::string_view value);
void update_estimation(const client::Client& client, std::string_view issue_id,
                       std::uint32_t minutes);
void clear_custom_field(const client::Client& client, std::string_view issue_id,
                        std::string_view field_name);
// date_text is YYYY-MM-DD; anything else is refused before sending.
void set_date_field(const client::Client& client, std::string_view issue_id,
                    std::string_view field_name, std::string_view date_text);

}  // namespace youtrack_client::api
