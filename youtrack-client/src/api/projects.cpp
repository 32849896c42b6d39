/*
 * Finds, creates and deletes projects, and reads the values of a project's State field. Lookups go
 * through the full project list and match the short name, which yields the id used in later paths.
 * Creation has two steps: plan_create_project checks the input and gathers what is needed without
 * writing, then create_project sends that plan. The plan can also describe its own request through
 * endpoint and body, so it can be shown before anything is changed.
 */
#include <youtrack_client/api/projects.hpp>

#include <fmt/format.h>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/json/error.hpp>
#include <youtrack_client/json/read.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

std::vector<models::Project> list_projects(const client::Client& client) {
  return fetch_all_pages<models::Project>(
      client, fmt::format("/api/admin/projects?fields={}", k_project_fields));
}

// Matches the short name exactly, including case, at the cost of fetching the whole list on each
// call.
models::Project get_project(const client::Client& client, std::string_view short_name) {
  for (auto& project : list_projects(client)) {
    if (project.short_name == short_name) {
      return std::move(project);
    }
  }
  invalid("project '{}' not found", short_name);
}

std::string resolve_project_id(const client::Client& client, std::string_view short_name) {
  return get_project(client, short_name).id;
}

// Gives the template name as entered, for reading; create_project encodes it for the real path.
std::string CreateProjectPlan::endpoint() const {
  if (template_name) {
    return fmt::format("POST /api/admin/projects?template={}", *template_name);
  }
  return "POST /api/admin/projects";
}

nlohmann::ordered_json CreateProjectPlan::body() const {
  nlohmann::ordered_json body;
  body["shortName"] = short_name;
  body["name"] = name;
  body["leader"] = {{"id", leader_id}};
  // An empty description is left out of the body rather than sent as an empty string.
  if (!description.empty()) {
    body["description"] = description;
  }
  return body;
}

// Trims the key and name before checking them, so " DEMO " becomes "DEMO" and a blank key is
// refused. These checks precede the first request, and the taken-key check precedes the leader
// lookup.
CreateProjectPlan plan_create_project(const client::Client& client, std::string_view key,
                                      std::string_view name,
                                      const std::optional<std::string>& description,
                                      const std::optional<std::string>& leader_login,
                                      const std::optional<std::string>& template_name) {
  CreateProjectPlan plan;
  plan.short_name = common::text::trim(key);
  if (plan.short_name.empty()) {
    invalid("project key is required");
  }
  plan.name = common::text::trim(name);
  if (plan.name.empty()) {
    invalid("project name is required");
  }
  plan.template_name = admin::checked_template(template_name, "project");
  for (const auto& project : list_projects(client)) {
    if (project.short_name == plan.short_name) {
      invalid("project '{}' already exists ({})", plan.short_name, project.id);
    }
  }
  auto leader = admin::user_or_me(client, leader_login);
  // A blank description trims to empty, which body() then omits, the same as passing none.
  plan.description = description ? std::string(common::text::trim(*description)) : std::string();
  plan.leader_id = leader.id;
  plan.leader_login = leader.login;
  return plan;
}

models::Project create_project(const client::Client& client, const CreateProjectPlan& plan) {
  auto path = fmt::format("/api/admin/projects?fields={}", k_project_fields);
  if (plan.template_name) {
    // The path already has a query part, so the template is appended with an ampersand. Encoding
    // keeps spaces and reserved characters in the name from breaking the query.
    path += fmt::format("&template={}", percent_encode(*plan.template_name));
  }
  return admin::needing("Create Project", fmt::format("creating project '{}'", plan.short_name),
                        [&] { return request::post<models::Project>(client, path, plan.body()); });
}

// The project is read first, both for the id in the path and because its data can no longer be
// fetched once it is deleted.
models::Project delete_project(const client::Client& client, std::string_view short_name) {
  auto project = get_project(client, short_name);
  admin::needing("Delete Project", fmt::format("deleting project '{}'", short_name), [&] {
    request::delete_ignore(client, fmt::format("/api/admin/projects/{}", path_id(project.id)));
  });
  // Lists again and compares ids, so a delete that was accepted but had no effect is reported as a
  // failure.
  for (const auto& listed : list_projects(client)) {
    if (listed.id == project.id) {
      invalid(
          "project '{}' was not deleted; the API accepted the request but the project still "
          "exists",
          short_name);
    }
  }
  return project;
}

std::string delete_project_endpoint(std::string_view project_id) {
  return fmt::format("DELETE /api/admin/projects/{}", project_id);
}

// Returns the values of the first field named "State" that has a value array, and an empty vector
// when the project has none.
std::vector<models::BundleValue> list_project_states(const client::Client& client,
                                                     std::string_view short_name) {
  auto project = get_project(client, short_name);
  auto entries = fetch_all_pages<nlohmann::ordered_json>(
      client, fmt::format("/api/admin/projects/{}/customFields?fields={}", path_id(project.id),
                          "field(name),bundle(values(name,description,isResolved))"));
  for (const auto& entry : entries) {
    if (!entry.is_object()) {
      continue;
    }
    auto field = entry.find("field");
    auto bundle = entry.find("bundle");
    // Each iterator is compared with end() before it is dereferenced, so the order of these
    // conditions matters. Entries of another shape are skipped, not treated as errors.
    if (field == entry.end() || !field->is_object() || bundle == entry.end() ||
        !bundle->is_object()) {
      continue;
    }
    auto name = field->find("name");
    auto values = bundle->find("values");
    if (name == field->end() || *name != "State" || values == bundle->end() ||
        !values->is_array()) {
      continue;
    }
    std::vector<models::BundleValue> states;
    for (const auto& value : *values) {
      // One unreadable value fails the whole call, so a caller does not receive a partial list of
      // states.
      try {
        states.push_back(json::from_value<models::BundleValue>(value));
      } catch (const json::ReadError& e) {
        invalid("decode state value: {}", e.what());
      }
    }
    return states;
  }
  return {};
}

}  // namespace youtrack_client::api
