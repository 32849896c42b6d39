#pragma once
// The one-line summaries of the tool argument records: what a call acts on, never free text.
// `dry_run` is never part of a summary.

#include <string>

#include <tixhub/tools/server.hpp>
#include <tixhub/tools/util.hpp>

namespace tixhub::tools::util {

template <>
struct LogArgs<server::ServerVersionArgs> {
  static std::string log_summary(const server::ServerVersionArgs&) { return {}; }
};

}  // namespace tixhub::tools::util
