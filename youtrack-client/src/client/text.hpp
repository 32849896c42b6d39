#pragma once
// Small byte-level rules of the REST client, kept apart so they can be tested directly.

#include <optional>
#include <string>
#include <string_view>

namespace youtrack_client::client::detail {

// True when every byte is a tab or printable ASCII (space to tilde).
bool is_visible_header_text(std::string_view value);

// True when the token can be sent as is: every byte in 0x21..0x7E.
bool is_sendable_token(std::string_view token);

// The text of a multipart/form-data body holding one part "file" with a file name and no
// Content-Type of its own. The boundary must not occur in the bytes.
std::string multipart_body(std::string_view boundary, std::string_view file_name,
                           std::string_view bytes);

// A fresh random boundary that does not occur in `bytes`.
std::string multipart_boundary(std::string_view bytes);

}  // namespace youtrack_client::client::detail
