/*
 * Picks the YouTrack client for a call from the account that was authenticated on the HTTP
 * request. The principal is read from the request parts carried in the call context, and a new
 * client is built on each call. Failures are logged and leave as an RpcError.
 */
#include <tixhub/server/per_account.hpp>

#include <any>

#include <common/error.hpp>
#include <gatekit/web/auth_mw/require_bearer.hpp>
#include <tixhub/web/instances.hpp>

namespace tixhub::server {

namespace log = common::log;

namespace {

constexpr std::string_view k_no_principal = "no authenticated principal on the request";

}  // namespace

std::shared_ptr<const youtrack_client::client::Client> ClientSource::PerAccount::resolve(
    const mcp::CallContext& context, const log::Span& span) const {
  // The pointer form of any_cast yields null when the context carries something else or nothing,
  // which then counts as having no principal.
  const auto* parts = std::any_cast<HttpRequestParts>(&context.transport);
  const auto* principal =
      parts != nullptr ? parts->extensions.get<gatekit::web::auth_mw::Principal>() : nullptr;
  if (principal == nullptr) {
    log::warn(k_target, k_no_principal);
    throw mcp::RpcError(mcp::error_code::k_invalid_request, std::string(k_no_principal));
  }
  const std::int64_t account_id = principal->account_id;
  span.record("user", account_id);
  try {
    auto client = web::client_for_account(*m_state, account_id);
    log::debug(k_target, "resolved per-account client", {{"account_id", account_id}});
    return std::make_shared<const youtrack_client::client::Client>(std::move(client));
  } catch (const std::exception& e) {
    // Only the outermost message reaches the log and the caller; the nested causes are left out of
    // both.
    const std::string outermost = common::error_chain(e).front();
    log::warn(k_target, "resolving per-account client failed",
              {{"account_id", account_id}, {"error", std::string_view(outermost)}});
    throw mcp::RpcError(mcp::error_code::k_invalid_request, outermost);
  }
}

}  // namespace tixhub::server
