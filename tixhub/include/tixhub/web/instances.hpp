#pragma once
// What the generic web service learns about each account's YouTrack instance.

#include <cstdint>
#include <memory>

#include <gatekit/web/app_state.hpp>
#include <youtrack_client/client.hpp>

namespace tixhub::web {

// Reads youtrack_instances at every call; keeps nothing.
class YouTrackInstances final : public gatekit::web::UpstreamDirectory {
 public:
  // A row, verified or not. Context "fetching youtrack instance".
  bool is_connected(const gatekit::db::Pool& pool, std::int64_t account_id) const override;
  // Context "listing connected account ids".
  std::unordered_set<std::int64_t> connected_account_ids(
      const gatekit::db::Pool& pool) const override;
  // "/instance".
  std::string settings_path() const override;
  std::string not_configured_message(std::string_view settings_url) const override;
};

// A new REST client for the account's stored instance, read afresh at every call. Fails with
// "fetching youtrack instance", the directory's not-configured text (naming the instance page's
// public URL) when the account has none, the cipher's errors, or "the stored YouTrack token is
// not valid UTF-8". Blocks on the database: call it off the I/O threads.
youtrack_client::client::Client client_for_account(const gatekit::web::AppState& state,
                                                   std::int64_t account_id);

}  // namespace tixhub::web
