#pragma once
// The custom fields attached to a project: listing them flattened, the instance-level fields
// (prototypes), finding one attachment by name, and detaching it, proven by a re-read.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_project_field_fields =
    "id,$type,canBeEmpty,emptyFieldText,field(id,name,fieldType(id,valueType)),bundle(id,name,$"
    "type)";
inline constexpr std::string_view k_prototype_fields = "id,name,fieldType(id,valueType)";

// The project's attachments, in answer order; `label` names the project in messages. 403
// reads as a missing "Read Project" permission.
std::vector<models::ProjectCustomField> project_custom_fields_by_id(const client::Client& client,
                                                                    std::string_view project_id,
                                                                    std::string_view label);
// Lenient: missing or mistyped members read as "" and false. Never fails.
models::ProjectCustomField parse_project_custom_field(const nlohmann::ordered_json& value);
std::vector<models::ProjectCustomField> list_project_custom_fields(const client::Client& client,
                                                                   std::string_view project);
std::vector<models::CustomFieldPrototype> list_custom_field_prototypes(
    const client::Client& client);
// The project's id and its one attachment named exactly `field_name`.
std::pair<std::string, models::ProjectCustomField> resolve_project_custom_field(
    const client::Client& client, std::string_view project, std::string_view field_name);
// "DELETE /api/admin/projects/<project>/customFields/<attachment id>", both shown raw.
std::string detach_field_endpoint(std::string_view project, std::string_view attachment_id);
// Deletes the attachment, then re-reads the list and fails when it is still there. Returns
// the attachment as it was before the delete.
models::ProjectCustomField detach_project_custom_field(const client::Client& client,
                                                       std::string_view project_id,
                                                       const models::ProjectCustomField& field,
                                                       std::string_view project,
                                                       std::string_view field_name);

}  // namespace youtrack_client::api
