#pragma once
// The /instance page: a signed-in account enters, tests and removes its YouTrack instance (base
// URL and permanent token). Saving probes the instance at once, so a wrong URL or token shows
// here and not in a later tool call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/router.hpp>

namespace tixhub::web::instance {

namespace gweb = gatekit::web;

// The example in the form's placeholder and in the base-URL message.
inline constexpr std::string_view k_example_base_url = "https://youtrack.example.com";

struct InstanceForm {
  std::string base_url;
  std::string token;
  std::optional<std::string> label;

  static constexpr auto fields() {
    return std::tuple{gweb::field("base_url", &InstanceForm::base_url),
                      gweb::field("token", &InstanceForm::token),
                      gweb::field("label", &InstanceForm::label)};
  }
};

struct InstanceTemplate {
  std::string base_url;
  std::string label;
  std::string action = "/instance";
  std::string error;
  std::string notice;
  bool configured = false;
  bool verified = false;
};

// Why a probe failed.
enum class InstanceProbe { Rejected, Unreachable, NotYouTrack };

// What the page says about a failed probe of `base_url`.
std::string message(InstanceProbe probe, std::string_view base_url);

// The token owner's user record from the instance: "login (Full Name)", or the login alone
// when the full name is empty; else why not. Blocks for one GET with the client's retries.
std::variant<std::string, InstanceProbe> probe_instance(std::string_view base_url,
                                                        std::string_view token);

// The page for the account with this status, notice and error; 500 when the row cannot be read.
boost::asio::awaitable<gweb::Response> instance_page(std::shared_ptr<const gweb::AppState> state,
                                                     std::int64_t account_id,
                                                     gweb::http::status status, std::string notice,
                                                     std::string error);

// Logs ERROR `context` with the error's outermost message and answers the 500 error page.
gweb::Response internal_error(std::string_view context, const std::exception& error);

boost::asio::awaitable<gweb::Response> instance_form(std::shared_ptr<const gweb::AppState> state,
                                                     const gweb::Request& request);
boost::asio::awaitable<gweb::Response> instance_set(std::shared_ptr<const gweb::AppState> state,
                                                    const gweb::Request& request,
                                                    gweb::Form<InstanceForm> form);
boost::asio::awaitable<gweb::Response> instance_test(std::shared_ptr<const gweb::AppState> state,
                                                     const gweb::Request& request);
boost::asio::awaitable<gweb::Response> instance_remove(std::shared_ptr<const gweb::AppState> state,
                                                       const gweb::Request& request);

// GET and POST /instance, POST /instance/test and /instance/remove, bound to the state.
gweb::Router routes(std::shared_ptr<const gweb::AppState> state);

}  // namespace tixhub::web::instance
