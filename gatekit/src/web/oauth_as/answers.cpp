/*
 * Builds the text and JSON answers that the authorization server's handlers return. The error
 * builders write a log entry first and then hand over to a plain response builder, so a refusal
 * leaves a trace even when the client ignores it. The handler wrapper at the end runs another
 * handler and marks whatever it returns as not to be cached.
 */
#include <gatekit/web/oauth_as/answers.hpp>

#include <string>

#include <boost/beast/http/field.hpp>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <common/log.hpp>

#include "oauth_internal.hpp"

namespace gatekit::web::oauth_as {

namespace asio = boost::asio;
namespace log = common::log;

Response json_response(http::status status, const nlohmann::ordered_json& body) {
  Response response;
  response.message.result(status);
  response.message.set(http::field::content_type, "application/json");
  response.message.body() = body.dump();
  // Sets Content-Length from the body, so it has to come after the body is assigned.
  response.message.prepare_payload();
  return response;
}

Response oauth_json_error(http::status status, std::string_view error,
                          std::string_view description) {
  log::warn(
      k_target, "oauth error response",
      {{"error", error}, {"description", description}, {"status", static_cast<unsigned>(status)}});
  nlohmann::ordered_json body;
  body["error"] = error;
  body["error_description"] = description;
  return json_response(status, body);
}

Response bad_request(std::string_view reason) {
  log::warn(k_target, "authorization-server request rejected (400)", {{"reason", reason}});
  return text_response(http::status::bad_request, "Bad Request: " + std::string(reason));
}

// The exception's text goes to the log only; the client gets a fixed body that tells nothing about
// the database or keys.
Response internal_error(std::string_view context, const std::exception& error) {
  log::error(k_target, context, {{"error", std::string_view(common::error_line(error))}});
  return text_response(http::status::internal_server_error, "Internal Server Error");
}

namespace {

asio::awaitable<Response> call_no_store(Handler inner, Request request) {
  Response response = co_await inner(std::move(request));
  response.message.set(http::field::cache_control, "no-store");
  co_return response;
}

}  // namespace

Handler no_store(Handler inner) {
  return [inner = std::move(inner)](Request request) {
    // The handler is copied, not moved, because the wrapper can be called many times; the
    // coroutine frame then owns its copy and the request across suspensions.
    return call_no_store(inner, std::move(request));
  };
}

}  // namespace gatekit::web::oauth_as
