/*
 * Builds the log settings from the verbosity, the MCP mode and the environment, then installs
 * them. A filter from TIX_LOG replaces the verbosity rules entirely, while LOG_FORMAT and NO_COLOR
 * apply either way.
 */
#include <tix/tracing.hpp>

#include <cstdlib>
#include <string>

#include <common/text.hpp>

namespace tix {

namespace {

using common::log::Filter;
using common::log::Level;

Level level_for(std::uint8_t verbose) {
  switch (verbose) {
    case 0:
      return Level::Warn;
    case 1:
      return Level::Info;
    case 2:
      return Level::Debug;
    default:
      return Level::Trace;
  }
}

}  // namespace

common::log::Settings tracing_settings(std::uint8_t verbose, bool is_mcp, GetEnv getenv) {
  if (getenv == nullptr) {
    getenv = [](const char* n) -> const char* { return std::getenv(n); };
  }
  common::log::Settings settings;

  std::optional<Filter> filter;
  if (const char* directives = getenv("TIX_LOG");
      directives != nullptr && common::text::is_valid_utf8(directives)) {
    filter = Filter::parse(directives);
  }
  if (!filter) {
    Filter f;
    // Targets not named below log errors only, whatever the verbosity: with verbose at 2, tix,
    // tixhub and http log at Debug and the rest stay at Error.
    f.set_default(Level::Error);
    // A verbosity of 1 or more overrides the MCP levels.
    if (is_mcp && verbose == 0) {
      f.add("tix", Level::Warn).add("tixhub", Level::Info).add("http", Level::Info);
    } else {
      const Level l = level_for(verbose);
      f.add("tix", l).add("tixhub", l).add("http", l);
    }
    filter = std::move(f);
  }
  settings.filter = std::move(*filter);

  const char* format = getenv("LOG_FORMAT");
  settings.format = (format != nullptr && std::string(format) == "json")
                        ? common::log::Format::Json
                        : common::log::Format::Text;
  const char* no_color = getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset, and JSON output is not coloured.
  settings.color =
      settings.format == common::log::Format::Text && (no_color == nullptr || no_color[0] == '\0');
  return settings;
}

void init_tracing(std::uint8_t verbose, bool is_mcp) {
  common::log::install(tracing_settings(verbose, is_mcp));
}

}  // namespace tix
