/*
 * Lists, creates, updates and deletes the VCS processors of a project. The API is used through one
 * settings object holding the full processor list, so each change reads the current list, builds a
 * new one and sends it with post_vcs_integration_settings. Processors that are to stay go in as
 * short references, and the one being changed as a fuller body. The answer to the post is then
 * searched to find out whether the change took effect.
 */
#include <youtrack_client/api/vcs.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <common/text.hpp>
#include <youtrack_client/api/core.hpp>
#include <youtrack_client/api/projects.hpp>

#include "api/admin.hpp"
#include "api/request.hpp"

namespace youtrack_client::api {

using admin::str_at;

namespace {

// Lets 'host', 'host/' and 'host//' compare as equal. The result is a view into the argument, and
// a string of slashes alone becomes empty.
std::string_view without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') {
    url.remove_suffix(1);
  }
  return url;
}

// Keeps the target as an index into processors, so the vector must not be reordered or shortened
// while target is in use.
struct Located {
  models::Project project;
  std::vector<models::VcsProcessor> processors;
  std::size_t target = 0;
};

// Returns only if the processor exists, which lets update and delete use target without a further
// check and stops them before anything is posted for an unknown id.
Located locate(const client::Client& client, std::string_view project,
               std::string_view processor_id) {
  Located out{get_project(client, project), list_project_vcs_processors(client, project), 0};
  auto it = std::find_if(out.processors.begin(), out.processors.end(),
                         [&](const auto& p) { return p.id == processor_id; });
  if (it == out.processors.end()) {
    invalid("VCS processor '{}' not found on project '{}'", processor_id, project);
  }
  // Taken as a distance from the start because an index, unlike the iterator, does not depend on
  // where the vector's storage is.
  out.target = static_cast<std::size_t>(it - out.processors.begin());
  return out;
}

}  // namespace

// A project without the plugin settings, or with something other than an array there, counts as
// having no processors rather than as an error.
std::vector<nlohmann::ordered_json> processors_from_project_json(
    const nlohmann::ordered_json& project) {
  const auto* at = admin::json_at(project, {"plugins", "vcsIntegrationSettings", "processors"});
  if (at == nullptr || !at->is_array()) {
    return {};
  }
  return at->get<std::vector<nlohmann::ordered_json>>();
}

// Used for project reads and for answers to posts alike; both ask for k_vcs_processor_fields, so a
// new member here needs its attribute in that constant.
models::VcsProcessor parse_vcs_processor(const nlohmann::ordered_json& value) {
  models::VcsProcessor p;
  p.id = str_at(value, {"id"});
  p.type = str_at(value, {"$type"});
  p.enabled = admin::bool_at(value, "enabled");
  p.path = str_at(value, {"path"});
  p.branch_specification = str_at(value, {"branchSpecification"});
  p.committers = str_at(value, {"committers"});
  p.server_url = str_at(value, {"server", "url"});
  p.server_id = str_at(value, {"server", "id"});
  return p;
}

// Names an existing processor in a posted list without repeating its settings. The type is sent
// only when known.
nlohmann::ordered_json processor_ref(const models::VcsProcessor& processor) {
  nlohmann::ordered_json ref;
  ref["id"] = processor.id;
  if (!processor.type.empty()) {
    ref["$type"] = processor.type;
  }
  return ref;
}

// Writes just the values that are set, so an absent option means the key is missing from the
// request, not null. An empty string or false does count as set and is sent.
nlohmann::ordered_json build_vcs_processor_body(const std::optional<std::string>& type,
                                                const std::optional<std::string>& server_id,
                                                const std::optional<std::string>& path,
                                                const std::optional<std::string>& branch_spec,
                                                std::optional<bool> enabled) {
  // An explicit object, so that a call with nothing set gives an empty object instead of null.
  auto body = nlohmann::ordered_json::object();
  if (type) {
    body["$type"] = *type;
  }
  if (server_id) {
    // The inner pair of braces makes this an object with an 'id' key; a single pair would build a
    // two-element array.
    body["server"] = {{"id", *server_id}};
  }
  if (path) {
    body["path"] = *path;
  }
  if (branch_spec) {
    body["branchSpecification"] = *branch_spec;
  }
  if (enabled) {
    body["enabled"] = *enabled;
  }
  return body;
}

// Needs two requests, one to turn the name into the project id and one for the settings.
std::vector<models::VcsProcessor> list_project_vcs_processors(const client::Client& client,
                                                              std::string_view project) {
  auto p = get_project(client, project);
  auto fields =
      fmt::format("plugins(vcsIntegrationSettings(processors({})))", k_vcs_processor_fields);
  auto answer = request::get<nlohmann::ordered_json>(
      client, fmt::format("/api/admin/projects/{}?fields={}", path_id(p.id), fields));
  std::vector<models::VcsProcessor> out;
  for (const auto& v : processors_from_project_json(answer)) {
    out.push_back(parse_vcs_processor(v));
  }
  return out;
}

// The entries are the complete list the project should have afterwards: a processor that is not
// among them is asked to go. Returns the list from the answer, or an empty one if the answer has
// none, which create and update then report as a failure.
std::vector<nlohmann::ordered_json> post_vcs_integration_settings(
    const client::Client& client, std::string_view project_id,
    const std::vector<nlohmann::ordered_json>& entries) {
  nlohmann::ordered_json body;
  body["processors"] = entries;
  auto answer = request::post<nlohmann::ordered_json>(
      client,
      fmt::format("/api/admin/projects/{}/plugins/vcsIntegrationSettings?fields=processors({})",
                  path_id(project_id), k_vcs_processor_fields),
      body);
  if (answer.is_object()) {
    auto it = answer.find("processors");
    if (it != answer.end() && it->is_array()) {
      return it->get<std::vector<nlohmann::ordered_json>>();
    }
  }
  return {};
}

models::VcsProcessor create_project_vcs_processor(
    const client::Client& client, std::string_view project, std::string_view server_url,
    std::string_view path, const std::optional<std::string>& branch_spec, bool enabled) {
  if (common::text::trim(path).empty()) {
    invalid("path is required");
  }
  auto p = get_project(client, project);
  // The server has to be configured already, since the new processor refers to it by id. Trailing
  // slashes are ignored on both sides, but the rest of the URL must match exactly.
  auto servers = fetch_all_pages<models::VcsServer>(client, "/api/admin/vcsServers?fields=id,url");
  const auto wanted = without_trailing_slashes(server_url);
  auto server = std::find_if(servers.begin(), servers.end(), [&](const auto& s) {
    return without_trailing_slashes(s.url) == wanted;
  });
  if (server == servers.end()) {
    invalid(
        "VCS server '{}' is not configured in YouTrack; add it under Administration > "
        "Integrations > VCS first",
        server_url);
  }
  // Read before the post for two reasons: the existing processors must be sent along to be kept,
  // and their ids are what tells the new one apart afterwards.
  auto current = list_project_vcs_processors(client, project);
  std::vector<nlohmann::ordered_json> entries;
  for (const auto& c : current) {
    entries.push_back(processor_ref(c));
  }
  entries.push_back(build_vcs_processor_body(std::string(k_gitea_processor_type), server->id,
                                             std::string(path), branch_spec, enabled));
  // The new processor's id is assigned by the server, so it is found by elimination: with 1 and 2
  // present before and 1, 2 and 7 in the answer, 7 is returned.
  for (const auto& v : post_vcs_integration_settings(client, p.id, entries)) {
    auto parsed = parse_vcs_processor(v);
    bool existed = std::any_of(current.begin(), current.end(),
                               [&](const auto& c) { return c.id == parsed.id; });
    if (!existed) {
      return parsed;
    }
  }
  // Reached after the post has gone through, so this error does not mean that nothing changed.
  invalid("processor was created but was not returned by the project");
}

// Options left unset are not sent for the target, and the server it belongs to cannot be changed
// here. The list keeps its order.
models::VcsProcessor update_project_vcs_processor(const client::Client& client,
                                                  std::string_view project,
                                                  std::string_view processor_id,
                                                  const std::optional<std::string>& path,
                                                  const std::optional<std::string>& branch_spec,
                                                  std::optional<bool> enabled) {
  auto located = locate(client, project, processor_id);
  std::vector<nlohmann::ordered_json> entries;
  for (std::size_t i = 0; i < located.processors.size(); ++i) {
    const auto& p = located.processors[i];
    if (i != located.target) {
      entries.push_back(processor_ref(p));
      continue;
    }
    auto entry = build_vcs_processor_body(p.type, std::nullopt, path, branch_spec, enabled);
    // The id is what marks this entry as a change to an existing processor;
    // build_vcs_processor_body also serves creation and so leaves it out.
    entry["id"] = p.id;
    entries.push_back(std::move(entry));
  }
  for (const auto& v : post_vcs_integration_settings(client, located.project.id, entries)) {
    auto parsed = parse_vcs_processor(v);
    if (parsed.id == processor_id) {
      return parsed;
    }
  }
  invalid("VCS processor '{}' was not returned after the update", processor_id);
}

void delete_project_vcs_processor(const client::Client& client, std::string_view project,
                                  std::string_view processor_id) {
  auto located = locate(client, project, processor_id);
  std::vector<nlohmann::ordered_json> entries;
  for (std::size_t i = 0; i < located.processors.size(); ++i) {
    if (i != located.target) {
      entries.push_back(processor_ref(located.processors[i]));
    }
  }
  // Deleting means posting the list without the target. If the answer still contains it, the
  // server did not honour that, and the user is pointed to the web UI.
  for (const auto& v : post_vcs_integration_settings(client, located.project.id, entries)) {
    if (parse_vcs_processor(v).id == processor_id) {
      invalid(
          "VCS processor '{}' could not be removed via the API on this YouTrack; remove it from "
          "Administration > Projects > {} > VCS in the web UI",
          processor_id, project);
    }
  }
}

}  // namespace youtrack_client::api
