/*
 * Reduces a URL to its browser-style origin and trimmed path, and builds request URLs from that.
 * parse_base does the parsing; same_origin compares two of its results, and resolve_youtrack_url
 * uses one to join a relative path to the base without repeating the base path. Nothing is kept
 * between calls.
 */
#include "client/origin.hpp"

#include <common/text.hpp>
#include <youtrack_client/client.hpp>

#include <array>
#include <charconv>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace youtrack_client::client {

namespace detail {

namespace {

struct SpecialScheme {
  std::string_view name;
  unsigned default_port;
};
constexpr std::array<SpecialScheme, 5> k_tuple_origin_schemes{
    {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}}};

}  // namespace

std::optional<ParsedBase> parse_base(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) {
    return std::nullopt;
  }
  const boost::urls::url_view& u = *parsed;
  ParsedBase out;
  std::string path(u.encoded_path());
  while (!path.empty() && path.back() == '/') {
    path.pop_back();
  }
  out.base_path = std::move(path);

  const std::string scheme = common::text::ascii_lower(u.scheme());
  const SpecialScheme* special = nullptr;
  for (const auto& s : k_tuple_origin_schemes) {
    if (s.name == scheme) {
      special = &s;
    }
  }
  // Schemes outside the table still parse, but they share the one "null" origin, so that text
  // cannot tell two of them apart.
  if (special == nullptr) {
    out.origin = "null";
    return out;
  }
  // Host-based schemes need a host; an unusable port fails the parse as it would in a browser.
  if (!u.has_authority() || u.encoded_host().empty()) {
    return std::nullopt;
  }
  std::string host;
  if (u.host_type() == boost::urls::host_type::ipv6) {
    host = "[" + u.host_ipv6_address().to_string() + "]";
  } else {
    host = common::text::ascii_lower(u.encoded_host());
  }
  out.origin = scheme + "://" + host;
  const auto port_text = u.port();
  if (!port_text.empty()) {
    unsigned port = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
      return std::nullopt;
    }
    // The port is compared as a number: with https, 443 and 0443 are both dropped, while 8443 is
    // kept as `:8443`.
    if (port != special->default_port) {
      out.origin += ":" + std::to_string(port);
    }
  }
  return out;
}

bool same_origin(std::string_view a, std::string_view b) {
  auto pa = parse_base(a);
  auto pb = parse_base(b);
  // Two "null" origins count as different, since unrelated URLs such as two `file:` ones share
  // that text.
  return pa && pb && pa->origin != "null" && pa->origin == pb->origin;
}

}  // namespace detail

std::string resolve_youtrack_url(std::string_view base_url, std::string_view raw_url) {
  if (raw_url.starts_with("http://") || raw_url.starts_with("https://")) {
    return std::string(raw_url);
  }
  std::string path = raw_url.starts_with("/") ? std::string(raw_url) : "/" + std::string(raw_url);
  auto base = detail::parse_base(base_url);
  if (!base) {
    return std::string(base_url) + path;
  }
  const auto& bp = base->base_path;
  // With base path `/yt`, `/api/x` becomes `/yt/api/x`, while `/yt` and `/yt/api` stay as they
  // are. The test for `/` right after the prefix is what turns `/yts` into `/yt/yts`.
  if (bp.empty() || path == bp ||
      (path.starts_with(bp) && path.size() > bp.size() && path[bp.size()] == '/')) {
    return base->origin + path;
  }
  return base->origin + bp + path;
}

}  // namespace youtrack_client::client
