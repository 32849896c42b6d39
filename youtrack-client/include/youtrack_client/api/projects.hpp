#pragma once
// Project lookups: the one way an operation turns a project short name into a project.

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace youtrack_client::api
