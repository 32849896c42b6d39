#pragma once
// Logging set-up of the process. The filter comes from TIX_LOG when it is set, valid UTF-8 and
// parses (an empty value silences everything); otherwise from the -v count, applied to the
// targets "tix", "tixhub" and "http" with "error" for every other target. Events go to
// standard error, as JSON lines when LOG_FORMAT is exactly "json", else as text lines coloured
// unless NO_COLOR is non-empty.

#include <cstdint>

#include <common/log.hpp>

namespace tix {

using GetEnv = const char* (*)(const char*);

// The settings init_tracing installs; `getenv` defaults to std::getenv.
common::log::Settings tracing_settings(std::uint8_t verbose, bool is_mcp, GetEnv getenv = nullptr);

// Installs the process-wide logger; throws common::Error if one is already installed.
void init_tracing(std::uint8_t verbose, bool is_mcp);

}  // namespace tix
