#pragma once
// Attaching an instance-level custom field to a project: a plan that resolves the project,
// the field, its project-level type and its bundle without writing, and the run that creates
// the field first when it does not exist yet, then attaches it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

struct AttachFieldPlan {
  std::string project_id;
  std::string project;     // as the caller gave it
  std::string field_name;  // as the caller gave it
  std::string field_id;    // empty while the field is still to be created
  std::string value_type;
  std::string project_field_type;  // the attachment's "$type"
  std::string bundle_id;           // the three bundle texts are empty without a bundle
  std::string bundle_name;
  std::string bundle_type;                 // also empty when the bundle was inferred
  std::optional<std::string> create_type;  // e.g. "enum[1]", only when the field is new
  bool can_be_empty = false;

  // "POST /api/admin/projects/<project>/customFields".
  std::string endpoint() const;
  // {"$type", "field": {"id"}, "canBeEmpty", then "bundle": {"id", "$type"} with a bundle}.
  nlohmann::ordered_json body() const;

  bool operator==(const AttachFieldPlan&) const = default;
};

// Reads only. `bundle` is a bundle id or name; `create_type` a field type such as "enum[1]".
AttachFieldPlan plan_attach_project_custom_field(const client::Client& client,
                                                 std::string_view project,
                                                 std::string_view field_name,
                                                 const std::optional<std::string>& bundle,
                                                 const std::optional<std::string>& create_type,
                                                 bool can_be_empty);
// Creates the prototype when the plan asks for it, then posts the attachment (trusted).
models::ProjectCustomField attach_project_custom_field(const client::Client& client,
                                                       const AttachFieldPlan& plan);
models::CustomFieldPrototype create_custom_field_prototype(const client::Client& client,
                                                           std::string_view field_name,
                                                           std::string_view field_type);
// Where the instance-level field is attached, in every project.
std::vector<models::CustomFieldInstance> list_custom_field_instances(const client::Client& client,
                                                                     std::string_view field_id);
// The bundles of one collection ("enum", "user", ...).
std::vector<models::FieldBundle> list_field_bundles(const client::Client& client,
                                                    std::string_view segment);
// By exact id first, else by the one bundle with exactly that name.
models::FieldBundle resolve_field_bundle(const client::Client& client, std::string_view value_type,
                                         std::string_view bundle);
// The one bundle the field uses elsewhere (its "$type" left empty).
models::FieldBundle bundle_from_instances(
    std::string_view field_name, const std::vector<models::CustomFieldInstance>& instances);
// "enum[1]" -> "enum"; a text without "[" is returned whole.
std::string value_type_of(std::string_view field_type);
// "enum" -> "EnumProjectCustomField", ...; nothing for an unknown value type (case-sensitive).
std::optional<std::string> project_custom_field_type(std::string_view value_type);
// The bundle collection of value types that have bundles; nothing for the others.
std::optional<std::string> bundle_path_segment(std::string_view value_type);

}  // namespace youtrack_client::api
