/*
 * Lists the custom fields attached to a project, finds one by name and detaches it. Callers give a
 * project by short name; get_project turns it into the id that the paths need, and the given name
 * is kept for messages. The intended sequence is resolve_project_custom_field, whose result pair
 * supplies the project id and field that detach_project_custom_field takes. Answers are fetched as
 * raw JSON and converted here, because the wanted values sit in nested objects.
 */
#include <youtrack_client/api/project_fields.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

using admin::str_at;

// The id goes into the path while label appears just in the error text, so callers that already
// hold the id avoid another project lookup.
std::vector<models::ProjectCustomField> project_custom_fields_by_id(const client::Client& client,
                                                                    std::string_view project_id,
                                                                    std::string_view label) {
  auto values = admin::needing(
      "Read Project", fmt::format("reading the custom fields of project '{}'", label), [&] {
        return fetch_all_pages<nlohmann::ordered_json>(
            client, fmt::format("/api/admin/projects/{}/customFields?fields={}",
                                path_id(project_id), k_project_field_fields));
      });
  std::vector<models::ProjectCustomField> out;
  out.reserve(values.size());
  for (const auto& value : values) {
    out.push_back(parse_project_custom_field(value));
  }
  return out;
}

// Two ids are kept apart: id belongs to the attachment on this project and is what detaching uses,
// while field_id comes from the nested field object.
models::ProjectCustomField parse_project_custom_field(const nlohmann::ordered_json& value) {
  models::ProjectCustomField f;
  f.id = str_at(value, {"id"});
  f.type = str_at(value, {"$type"});
  f.name = str_at(value, {"field", "name"});
  f.field_id = str_at(value, {"field", "id"});
  f.value_type = str_at(value, {"field", "fieldType", "valueType"});
  f.bundle_id = str_at(value, {"bundle", "id"});
  f.bundle_name = str_at(value, {"bundle", "name"});
  f.can_be_empty = admin::bool_at(value, "canBeEmpty");
  f.empty_field_text = str_at(value, {"emptyFieldText"});
  return f;
}

std::vector<models::ProjectCustomField> list_project_custom_fields(const client::Client& client,
                                                                   std::string_view project) {
  auto p = get_project(client, project);
  return project_custom_fields_by_id(client, p.id, project);
}

std::vector<models::CustomFieldPrototype> list_custom_field_prototypes(
    const client::Client& client) {
  auto values = fetch_all_pages<nlohmann::ordered_json>(
      client,
      fmt::format("/api/admin/customFieldSettings/customFields?fields={}", k_prototype_fields));
  std::vector<models::CustomFieldPrototype> out;
  out.reserve(values.size());
  for (const auto& value : values) {
    out.push_back(admin::prototype_from_json(value));
  }
  return out;
}

// Compares names exactly, including case, and returns the project id with the field so that a
// following detach needs no second lookup.
std::pair<std::string, models::ProjectCustomField> resolve_project_custom_field(
    const client::Client& client, std::string_view project, std::string_view field_name) {
  auto p = get_project(client, project);
  // Collects every match instead of stopping at the first, since field names need not be unique
  // within a project. With two attachments of the same name, picking one could detach the wrong
  // field, so the call fails and lists both attachment ids.
  std::vector<models::ProjectCustomField> matches;
  for (auto& f : project_custom_fields_by_id(client, p.id, project)) {
    if (f.name == field_name) {
      matches.push_back(std::move(f));
    }
  }
  if (matches.empty()) {
    invalid("field '{}' is not attached to project '{}'", field_name, project);
  }
  if (matches.size() > 1) {
    std::vector<std::string> ids;
    for (const auto& f : matches) {
      ids.push_back(f.id);
    }
    invalid(
        "field '{}' is ambiguous on '{}': {} attachments share that name ({}); detach it from "
        "the web UI",
        field_name, project, matches.size(), fmt::join(ids, ", "));
  }
  return {p.id, std::move(matches.front())};
}

// Builds text for display, not a path to send: the project stands in angle brackets and nothing is
// escaped.
std::string detach_field_endpoint(std::string_view project, std::string_view attachment_id) {
  return fmt::format("DELETE /api/admin/projects/<{}>/customFields/{}", project, attachment_id);
}

// Takes an already resolved field and hands it back as it was before the detach. The names serve
// the messages; the request uses the two ids.
models::ProjectCustomField detach_project_custom_field(const client::Client& client,
                                                       std::string_view project_id,
                                                       const models::ProjectCustomField& field,
                                                       std::string_view project,
                                                       std::string_view field_name) {
  admin::needing(
      "Update Project", fmt::format("detaching a custom field from project '{}'", project), [&] {
        request::delete_ignore(client, fmt::format("/api/admin/projects/{}/customFields/{}",
                                                   path_id(project_id), path_id(field.id)));
      });
  // Reads the list again because an accepted request alone does not prove the field is gone. The
  // comparison uses the attachment id, as another attachment may carry the same name.
  for (const auto& f : project_custom_fields_by_id(client, project_id, project)) {
    if (f.id == field.id) {
      invalid(
          "field '{}' was not detached from '{}'; the API accepted the request but the field is "
          "still attached",
          field_name, project);
    }
  }
  return field;
}

}  // namespace youtrack_client::api
