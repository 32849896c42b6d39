// Kept apart from config.cpp so that programs which never build a client need not link one.
#include <youtrack_config/config.hpp>

#include <common/error.hpp>

namespace youtrack_config {

youtrack_client::client::Client Config::client() const {
  if (url.empty() || token.empty()) {
    throw common::Error("url and token must be set; run 'tix auth login --base-url <url>'");
  }
  return youtrack_client::client::Client(url, token.expose());
}

}  // namespace youtrack_config
