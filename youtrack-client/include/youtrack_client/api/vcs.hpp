#pragma once
// A project's VCS processors. Every write posts the project's whole processor list: unchanged
// processors as references, the new or changed one as a full entry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <youtrack_client/client.hpp>
#include <youtrack_client/models/project.hpp>

namespace youtrack_client::api {

inline constexpr std::string_view k_vcs_processor_fields =
    "id,$type,enabled,path,branchSpecification,committers,server(id,url)";
// The only processor type this system creates.
inline constexpr std::string_view k_gitea_processor_type = "GiteaChangesProcessor";

std::vector<models::VcsProcessor> list_project_vcs_processors(const client::Client& client,
                                                              std::string_view project);
// plugins.vcsIntegrationSettings.processors, or an empty list when any step is missing.
std::vector<nlohmann::ordered_json> processors_from_project_json(
    const nlohmann::ordered_json& project);
// Lenient: missing or mistyped members read as "" and false. Never fails.
models::VcsProcessor parse_vcs_processor(const nlohmann::ordered_json& value);
// {"id"}, plus "$type" when the processor has one.
nlohmann::ordered_json processor_ref(const models::VcsProcessor& processor);
// {"$type", "server": {"id"}, "path", "branchSpecification", "enabled"}, each only when given.
nlohmann::ordered_json build_vcs_processor_body(const std::optional<std::string>& type,
                                                const std::optional<std::string>& server_id,
                                                const std::optional<std::string>& path,
                                                const std::optional<std::string>& branch_spec,
                                                std::optional<bool> enabled);
// POSTs {"processors": entries}; returns the answered processors array (empty without one).
std::vector<nlohmann::ordered_json> post_vcs_integration_settings(
    const client::Client& client, std::string_view project_id,
    const std::vector<nlohmann::ordered_json>& entries);
// Adds a processor on the configured server whose URL matches (trailing "/" ignored).
models::VcsProcessor create_project_vcs_processor(
    const client::Client& client, std::string_view project, std::string_view server_url,
    std::string_view path, const std::optional<std::string>& branch_spec, bool enabled);
// Changes only the given settings of one processor, keeping its place in the list.
models::VcsProcessor update_project_vcs_processor(const client::Client& client,
                                                  std::string_view project,
                                                  std::string_view processor_id,
                                                  const std::optional<std::string>& path,
                                                  const std::optional<std::string>& branch_spec,
                                                  std::optional<bool> enabled);
// Fails when the answered list still holds the processor.
void delete_project_vcs_processor(const client::Client& client, std::string_view project,
                                  std::string_view processor_id);

}  // namespace youtrack_client::api
