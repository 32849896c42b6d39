#pragma once
// Projects: lookups by short name (the one way an operation turns a project short name into a
// project), the creation plan and its write, deletion proven by a re-read, and State values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_project_fields =
    "id,shortName,name,description,archived,leader(id,login,fullName,email,banned)";

// Every project of the instance, in server order.
std::vector<models::Project> list_projects(const client::Client& client);
// The first project whose shortName equals `short_name` exactly; Invalid "project '{}' not
// found" otherwise. Reads the whole list each time.
models::Project get_project(const client::Client& client, std::string_view short_name);
std::string resolve_project_id(const client::Client& client, std::string_view short_name);

// A fully resolved project creation; a plain value that previews print without sending.
struct CreateProjectPlan {
  std::string short_name;   // trimmed
  std::string name;         // trimmed
  std::string description;  // trimmed; empty without one
  std::string leader_id;
  std::string leader_login;
  std::optional<std::string> template_name;  // "kanban" or "scrum"

  // "POST /api/admin/projects", plus "?template=<t>" (shown raw).
  std::string endpoint() const;
  // {"shortName", "name", "leader": {"id"}, then "description" only when not empty}.
  nlohmann::ordered_json body() const;
};

// Validates key, name and template before any request, refuses a key already in use, and
// resolves the leader (a blank login means the signed-in user). Reads only.
CreateProjectPlan plan_create_project(const client::Client& client, std::string_view key,
                                      std::string_view name,
                                      const std::optional<std::string>& description,
                                      const std::optional<std::string>& leader_login,
                                      const std::optional<std::string>& template_name);
// Sends the plan; the answer is trusted. 403 reads as a missing "Create Project" permission.
models::Project create_project(const client::Client& client, const CreateProjectPlan& plan);
// Deletes the project and re-reads the list; fails when it is still listed. Returns the
// project as read before the delete. 403 reads as a missing "Delete Project" permission.
models::Project delete_project(const client::Client& client, std::string_view short_name);
// "DELETE /api/admin/projects/<id>", the id shown raw.
std::string delete_project_endpoint(std::string_view project_id);
// The values of the project's first "State" field that has a values list, in bundle order.
std::vector<models::BundleValue> list_project_states(const client::Client& client,
                                                     std::string_view short_name);

}  // namespace youtrack_client::api
