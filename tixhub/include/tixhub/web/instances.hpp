#pragma once
// What the generic web service learns about each account's YouTrack instance.

#include <gatekit/web/app_state.hpp>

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

}  // namespace tixhub::web
