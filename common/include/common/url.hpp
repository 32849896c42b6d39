#pragma once
// Hiding the userinfo of URLs ("https://user:secret@host/...") wherever a URL is shown: error
// texts, log fields, printed settings. Only the request itself may carry it. Every place that
// shows or logs a URL goes through these two routines.

#include <string>
#include <string_view>

namespace common::url {

// What replaces the userinfo: "https://***@host/path".
inline constexpr std::string_view k_hidden_userinfo = "***";

// The URL with its userinfo replaced by "***"; a URL without one comes back unchanged. The
// authority is everything after "<scheme>://" up to the first "/", "?" or "#", and the userinfo
// everything in it before its last "@", so a malformed URL hides more rather than less.
std::string redact(std::string_view url);

// Free text (an error message, a library's complaint) with the userinfo of every URL in it
// hidden as redact() does.
std::string redact_in(std::string_view text);

}  // namespace common::url
