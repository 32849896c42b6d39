/*
 * Registers OAuth clients on request and decides which redirect URIs they may use. A request
 * passes a size limit, the URI checks and a per-address limit before a client row is written; no
 * secret is issued, as the clients are public. The URI rules are used again by the authorize
 * handler, so they hold for stored clients too. Hosts are read the way a browser reads them,
 * because a numeric spelling of an address would otherwise be judged as a name.
 */
#include <gatekit/web/oauth_as/registration.hpp>

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include <common/log.hpp>
#include <common/text.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/oauth_as/answers.hpp>

#include "oauth_internal.hpp"

namespace gatekit::web::oauth_as {

namespace asio = boost::asio;
namespace log = common::log;
namespace urls = boost::urls;
using nlohmann::ordered_json;

namespace {

// The OAuth callbacks of Claude's hosted web application.
constexpr std::array<std::string_view, 2> k_fixed_callbacks = {
    "https://claude.ai/api/mcp/auth_callback",
    "https://claude.com/api/mcp/auth_callback",
};

constexpr std::string_view k_no_redirect = "at least one redirect_uri is required";
constexpr std::string_view k_not_allowed =
    "redirect_uri is not an allowed callback (Claude callback or loopback)";

// One part of a WHATWG IPv4 host: decimal, 0x hexadecimal or 0-led octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) {
    return std::nullopt;
  }
  unsigned base = 10;
  // The size test leaves a lone "0" to the decimal branch. "0x7f" and "0177" both give 127, while
  // "08" fails because 8 isn't an octal digit. A bare "0x" has no digits left and counts as 0, as
  // the WHATWG rules have it.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) {
      return std::nullopt;
    }
    value = value * base + digit;
    // Tested after each digit, so value is below 2^32 before the next multiplication and can't
    // wrap in 64 bits, however long the label is.
    if (value > 0xffffffffULL) {
      return std::nullopt;
    }
  }
  return value;
}

// Splits at dots and drops one empty label at the end, so "a.b." gives "a" and "b". The result has
// at least one element, even for an empty host, and whatwg_ipv4 relies on that when it calls
// back().
std::vector<std::string_view> labels_of(std::string_view host) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) {
      break;
    }
    start = dot + 1;
  }
  if (labels.size() > 1 && labels.back().empty()) {
    labels.pop_back();
  }
  return labels;
}

// A host the WHATWG parser reads as an IPv4 address (its last label is a number), as the
// address; nullopt for a name. `invalid` is set when it would read as one but is no address.
std::optional<std::uint32_t> whatwg_ipv4(std::string_view host, bool& invalid) {
  const auto labels = labels_of(host);
  const std::string_view last = labels.back();
  // Only the last label decides whether the host is a number: "1.example" is a name, while
  // "example.1" must be an address and fails as one.
  const bool all_digits =
      !last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos;
  const bool hex =
      last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
      last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  if (!all_digits && !hex) {
    return std::nullopt;
  }
  // Set before the checks so that each early return below reports a bad address; it is cleared
  // only once the address is complete. Plain names have already returned and leave the caller's
  // flag as it was.
  invalid = true;
  if (labels.size() > 4) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> numbers;
  for (const auto label : labels) {
    const auto n = ipv4_number(label);
    if (!n) {
      return std::nullopt;
    }
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  // The last number fills all bytes the others leave. "127.1" has two numbers, so rest is 3, the
  // limit is 2^24, and the sum is 127 << 24 plus 1, or 0x7f000001. A single number has rest 4 and
  // a limit of 2^32, so "2130706433" is the same address. The shift is done in 64 bits because 1
  // << 32 wouldn't fit in 32.
  const unsigned rest = static_cast<unsigned>(5 - numbers.size());
  if (numbers.back() >= (std::uint64_t{1} << (8 * rest))) {
    return std::nullopt;
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  invalid = false;
  return static_cast<std::uint32_t>(address);
}

// The address registrations are counted under; IPv4 peers of a dual-stack listener arrive
// mapped into IPv6 and count as IPv4. Requests made in process share one key.
std::string peer_key(const Request& request) {
  if (!request.peer) {
    return {};
  }
  const auto& address = *request.peer;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6())
        .to_string();
  }
  return address.to_string();
}

}  // namespace

// A fixed callback must match byte for byte. Otherwise only plain http to a loopback host passes,
// with any port, path or query, since just the scheme and host are examined.
// client_registered_redirect later holds the client to the exact string it registered.
bool is_allowed_redirect(std::string_view uri) {
  for (const auto fixed : k_fixed_callbacks) {
    if (uri == fixed) {
      return true;
    }
  }
  const auto parsed = urls::parse_uri(uri);
  if (!parsed || parsed->scheme_id() != urls::scheme::http || !parsed->has_authority()) {
    return false;
  }
  switch (parsed->host_type()) {
    case urls::host_type::ipv4:
      return parsed->host_ipv4_address().to_uint() == 0x7f000001U;
    case urls::host_type::ipv6:
      return parsed->host_ipv6_address().is_loopback();
    case urls::host_type::name: {
      // host_name() undoes percent-encoding, and lower-casing makes "LOCALHOST" match. Spellings
      // such as "0x7f.1" also arrive here, because the URL parser takes only four decimal parts as
      // IPv4.
      const std::string host = common::text::ascii_lower(parsed->host_name());
      bool invalid = false;
      if (const auto address = whatwg_ipv4(host, invalid)) {
        return *address == 0x7f000001U;
      }
      // The whole host is compared, so "localhost." with a trailing dot is refused.
      return !invalid && host == "localhost";
    }
    default:
      return false;
  }
}

bool client_registered_redirect(std::string_view stored_redirect_uris, std::string_view uri) {
  // With exceptions turned off, bad JSON gives a discarded value, which isn't an array, so a
  // damaged row matches nothing.
  const auto stored = nlohmann::json::parse(stored_redirect_uris, nullptr, false);
  if (!stored.is_array()) {
    return false;
  }
  // The loop goes on after a match, so one entry that isn't a string voids the whole list wherever
  // it stands.
  bool found = false;
  for (const auto& entry : stored) {
    if (!entry.is_string()) {
      return false;
    }
    found = found || entry.get_ref<const std::string&>() == uri;
  }
  return found;
}

asio::awaitable<Response> register_client(std::shared_ptr<const AppState> state,
                                          const Request& request, Json<RegisterRequest> body) {
  const RegisterRequest& registration = body.value;
  if (registration.redirect_uris.empty()) {
    co_return oauth_json_error(http::status::bad_request, "invalid_redirect_uri", k_no_redirect);
  }
  if (registration.redirect_uris.size() > k_max_redirect_uris) {
    co_return oauth_json_error(
        http::status::bad_request, "invalid_redirect_uri",
        fmt::format("at most {} redirect_uris may be registered", k_max_redirect_uris));
  }
  for (const auto& uri : registration.redirect_uris) {
    if (!is_allowed_redirect(uri)) {
      co_return oauth_json_error(http::status::bad_request, "invalid_redirect_uri", k_not_allowed);
    }
  }

  const std::string address = peer_key(request);
  // Comes after the URI checks, so a malformed request doesn't use up the address's quota, and
  // before the insert, so a refused one writes nothing. A positive result is the number of seconds
  // to wait and becomes Retry-After.
  if (const std::int64_t wait = state->registration_limiter->try_acquire(address, db::now_unix());
      wait > 0) {
    Response refused =
        oauth_json_error(http::status::too_many_requests, "temporarily_unavailable",
                         "too many client registrations from this address; try again later");
    refused.message.set(http::field::retry_after, std::to_string(wait));
    co_return refused;
  }

  const std::string client_id = crypto::generate_token();
  std::string uris_json;
  try {
    // dump() throws on text that isn't valid UTF-8; that is caught here, before anything is
    // stored.
    uris_json = nlohmann::json(registration.redirect_uris).dump();
  } catch (const std::exception& e) {
    co_return internal_error("encoding redirect_uris", e);
  }
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::insert_oauth_client, std::string_view(client_id),
                            std::optional<std::string>(), std::string_view(uris_json),
                            registration.client_name, std::optional<std::string>());
  } catch (const std::exception& e) {
    failed = internal_error("registering client", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "registered oauth client",
            {{"client_id", std::string_view(client_id)},
             {"client_name", std::string_view(registration.client_name.value_or(""))}});

  ordered_json answer;
  answer["client_id"] = client_id;
  answer["redirect_uris"] = registration.redirect_uris;
  answer["client_name"] =
      registration.client_name ? ordered_json(*registration.client_name) : ordered_json(nullptr);
  answer["token_endpoint_auth_method"] = "none";
  answer["grant_types"] = ordered_json::array({"authorization_code", "refresh_token"});
  answer["response_types"] = ordered_json::array({"code"});
  co_return json_response(http::status::created, answer);
}

namespace {

asio::awaitable<Response> bounded_registration(Handler inner, Request request) {
  // Checked before the inner handler gets the request, so an oversized body is turned away without
  // going through the registration steps.
  if (request.body_too_large || request.message.body().size() > k_register_body_limit) {
    co_return oauth_json_error(
        http::status::payload_too_large, "invalid_client_metadata",
        fmt::format("the registration request is larger than {} bytes", k_register_body_limit));
  }
  co_return co_await inner(std::move(request));
}

}  // namespace

Handler registration_route(std::shared_ptr<const AppState> state) {
  Handler inner = with_state(std::move(state), register_client);
  // no_store is the outermost layer, so the size refusal is marked uncacheable as well as the
  // registration answer.
  return no_store([inner = std::move(inner)](Request request) {
    return bounded_registration(inner, std::move(request));
  });
}

}  // namespace gatekit::web::oauth_as
