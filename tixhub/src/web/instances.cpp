/*
 * Looks up which accounts have a stored YouTrack instance and turns one account's row into an API
 * client. The YouTrackInstances methods answer questions about connections and supply the settings
 * path and the "not configured" text. client_for_account reuses that text when the row is missing;
 * otherwise it decrypts the stored token and builds the client from it.
 */
#include <tixhub/web/instances.hpp>

#include <common/error.hpp>
#include <common/text.hpp>
#include <tixhub/db/instances.hpp>

namespace tixhub::web {

bool YouTrackInstances::is_connected(const gatekit::db::Pool& pool, std::int64_t account_id) const {
  return db::get_youtrack_instance(pool, account_id).has_value();
}

std::unordered_set<std::int64_t> YouTrackInstances::connected_account_ids(
    const gatekit::db::Pool& pool) const {
  return common::with_context("listing connected account ids", [&] {
    auto lease = pool.acquire();
    const auto ids = lease->query_all(
        "SELECT account_id FROM youtrack_instances",
        [](const gatekit::db::Row& row) { return row.get<std::int64_t>("account_id"); });
    return std::unordered_set<std::int64_t>(ids.begin(), ids.end());
  });
}

std::string YouTrackInstances::settings_path() const {
  return "/instance";
}

std::string YouTrackInstances::not_configured_message(std::string_view settings_url) const {
  return "This account has no YouTrack instance yet, so there is nothing to call. Add one "
         "(base URL + permanent token) at " +
         std::string(settings_url) + ", then try again.";
}

youtrack_client::client::Client client_for_account(const gatekit::web::AppState& state,
                                                   std::int64_t account_id) {
  const auto row = db::get_youtrack_instance(state.pool, account_id);
  if (!row) {
    // The message gets the full public URL of /instance, the same path settings_path() returns, so
    // the user can follow it.
    throw common::Error(
        state.upstream->not_configured_message(state.config.public_url("/instance")));
  }
  // Decryption yields raw bytes, so they are checked before being used as text. The error
  // describes the problem without including the bytes.
  const gatekit::crypto::SecretBytes token = state.crypto.decrypt(row->token_enc);
  if (!common::text::is_valid_utf8(token.as_text())) {
    throw common::Error("the stored YouTrack token is not valid UTF-8",
                        {"invalid utf-8 sequence in the decrypted bytes"});
  }
  return youtrack_client::client::Client(row->base_url, token.as_text());
}

}  // namespace tixhub::web
