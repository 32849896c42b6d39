#pragma once
// MCP protocol revisions this layer speaks, and the handshake's version choice.

#include <array>
#include <string>
#include <string_view>

namespace tixhub::mcp {

inline constexpr std::array<std::string_view, 5> k_protocol_versions = {
    "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"};
inline constexpr std::string_view k_default_protocol_version = "2025-11-25";

// The client's requested version when we know it, else the default.
std::string negotiate_protocol_version(std::string_view requested);

}  // namespace tixhub::mcp
