/*
 * Connects the MCP session to the tools: it describes the server, lists the tools and dispatches
 * calls to them. ToolTable is built once from rows of entries, which it sorts, validates and
 * renders, and after that it is only read. TixhubServer looks a tool up there and hands it the
 * server itself, through which resolve_client gets the YouTrack client from the configured
 * ClientSource.
 */
#include <tixhub/server/server.hpp>

#include <algorithm>
#include <stdexcept>

namespace tixhub::server {

// Sent to the client in the initialize answer, so it has to stay in step with what the tools do.
const std::string_view k_instructions =
    "Tixhub server. Tools to search and manage issues (get/create/update/delete, apply commands "
    "to change state/assignee/priority/tags, activity history, custom fields, attachments "
    "(list/upload/download/delete), link types), issue tags (list instance-wide or per issue, "
    "attach, detach), comments, time-tracking work items, projects (states, VCS), knowledge base "
    "articles, agile boards and sprints, and users. Every mutating tool takes `dry_run: true` to "
    "report what it would do without writing anything; `apply_command` under `dry_run` returns "
    "YouTrack's own parse of the command string, so an unfamiliar command can be checked before "
    "it runs. Read-only tools reject `dry_run`. Configured via YOUTRACK_BASE_URL and "
    "YOUTRACK_TOKEN.";

// Returns nothing when the schema is acceptable, otherwise the text of the problem. A type of
// `["object","null"]` fails as not being a string, and `"array"` fails as the wrong type.
std::optional<std::string> input_schema_problem(const mcp::Json& schema) {
  if (!schema.is_object()) {
    return fmt::format(
        "Schema serialization produced non-object value: expected JSON object but got {}",
        schema.dump());
  }
  const auto type = schema.find("type");
  if (type == schema.end()) {
    return "Schema is missing 'type' field. MCP specification requires inputSchema to have root "
           "type 'object'.";
  }
  if (!type->is_string()) {
    return fmt::format(
        "MCP specification requires tool inputSchema to have root type 'object', "
        "but found {}; expected \"object\".",
        type->dump());
  }
  if (*type != "object") {
    return fmt::format(
        "MCP specification requires tool inputSchema to have root type 'object', but found '{}'.",
        type->get<std::string>());
  }
  return std::nullopt;
}

ToolTable::ToolTable(ToolRows entries) : ToolTable({entries}) {}

ToolTable::ToolTable(std::initializer_list<ToolRows> modules) {
  for (const ToolRows rows : modules) {
    m_entries.insert(m_entries.end(), rows.begin(), rows.end());
  }
  // Sorting by name serves three purposes: find can use a binary search, duplicates end up next to
  // each other, and the listing has a fixed order whatever the order of the modules.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const ToolEntry& a, const ToolEntry& b) { return a.name < b.name; });
  m_listing = mcp::Json::array();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const ToolEntry& e = m_entries[i];
    if (i > 0 && m_entries[i - 1].name == e.name) {
      // A bad table is a programming error, so construction fails instead of leaving a tool out.
      throw std::logic_error(fmt::format("tool `{}` is in the table twice", e.name));
    }
    const mcp::Json& schema = e.input_schema();
    if (auto problem = input_schema_problem(schema)) {
      throw std::logic_error(fmt::format("Invalid input schema for `{}`: {}", e.name, *problem));
    }
    mcp::Json d = mcp::Json::object();
    d["name"] = e.name;
    d["description"] = e.description;
    d["inputSchema"] = schema;
    // One descriptor is added per entry in the same order, so index i means the same tool in
    // m_entries and m_listing. descriptor() depends on this.
    m_listing.push_back(std::move(d));
  }
  // Rendered once, so that tools/list can be answered without serializing the listing again.
  m_listing_text = mcp::dump_message(m_listing);
}

const ToolEntry* ToolTable::find(std::string_view name) const {
  const auto it =
      std::lower_bound(m_entries.begin(), m_entries.end(), name,
                       [](const ToolEntry& e, std::string_view n) { return e.name < n; });
  // lower_bound gives the first name not less than the one sought, so equality still has to be
  // checked: with only `a` and `c` in the table, a search for `b` lands on `c` and returns null.
  return it != m_entries.end() && it->name == name ? &*it : nullptr;
}

const mcp::Json* ToolTable::descriptor(std::string_view name) const {
  const ToolEntry* e = find(name);
  if (e == nullptr) {
    return nullptr;
  }
  // The entry's offset in m_entries is its index in the listing. The pointer refers to the table's
  // own JSON and is valid as long as the table is.
  return &m_listing[static_cast<std::size_t>(e - m_entries.data())];
}

// Builds the error without throwing it; that is left to the caller.
mcp::RpcError read_only_dry_run_error(std::string_view tool) {
  return mcp::RpcError(
      mcp::error_code::k_invalid_params,
      fmt::format("`{}` is a read-only tool and never writes to YouTrack, so `dry_run` does not "
                  "apply to it; call it without `dry_run` to get the same result. Pass "
                  "`dry_run: true` to a mutating tool (e.g. `apply_command`, `update_issue`, "
                  "`delete_issue`) to preview a write.",
                  tool));
}

// Every call shares the one client, whatever its context says.
std::shared_ptr<const youtrack_client::client::Client> ClientSource::Single::resolve(
    const mcp::CallContext& /*context*/, const common::log::Span& span) const {
  span.record("user", std::string("single"));
  common::log::debug(k_target, "resolved single stdio client");
  return m_client;
}

TixhubServer::TixhubServer(config::Config config)
    : TixhubServer(std::make_unique<const ClientSource::Single>(
                       std::make_shared<const youtrack_client::client::Client>(
                           config.base_url(), config.token().expose())),
                   tool_router()) {}

TixhubServer::TixhubServer(std::unique_ptr<const ClientSource> source, const ToolTable& table)
    : m_source(std::move(source)), m_table(table) {}

// The protocol version is absent on purpose: Session::initialize adds the negotiated one.
mcp::Json TixhubServer::initialize_result(const mcp::InitializeParams& /*params*/) {
  mcp::Json result = mcp::Json::object();
  mcp::Json capabilities = mcp::Json::object();
  capabilities["tools"] = mcp::Json::object();
  result["capabilities"] = std::move(capabilities);
  mcp::Json info = mcp::Json::object();
  info["name"] = k_server_name;
  info["version"] = k_server_version;
  result["serverInfo"] = std::move(info);
  result["instructions"] = k_instructions;
  return result;
}

mcp::Json TixhubServer::list_tools(const mcp::CallContext& /*context*/) {
  return m_table.listing();
}

// Being non-null, this makes the session skip list_tools and send the text as it is.
const std::string* TixhubServer::listing_text(const mcp::CallContext& /*context*/) {
  return &m_table.listing_text();
}

const mcp::Json* TixhubServer::get_tool(std::string_view name) {
  return m_table.descriptor(name);
}

mcp::ToolResult TixhubServer::call_tool(const std::string& name, mcp::Json arguments,
                                        const mcp::CallContext& context) {
  const ToolEntry* entry = m_table.find(name);
  // Session::run_call already refuses unknown names through get_tool, so this covers callers that
  // come here directly.
  if (entry == nullptr) {
    throw mcp::RpcError(mcp::error_code::k_invalid_params, "tool not found");
  }
  // The entry is passed to its own function along with the server, so the function can read the
  // row it was called for.
  return entry->call(*this, *entry, std::move(arguments), context);
}

std::shared_ptr<const youtrack_client::client::Client> TixhubServer::resolve_client(
    const mcp::CallContext& context, const common::log::Span& span) const {
  return m_source->resolve(context, span);
}

}  // namespace tixhub::server
