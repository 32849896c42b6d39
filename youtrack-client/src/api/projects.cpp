#include <youtrack_client/api/projects.hpp>

#include <fmt/format.h>
#include <youtrack_client/api/core.hpp>

namespace youtrack_client::api {

std::vector<models::Project> list_projects(const client::Client& client) {
  return fetch_all_pages<models::Project>(
      client, fmt::format("/api/admin/projects?fields={}", k_project_fields));
}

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

}  // namespace youtrack_client::api
