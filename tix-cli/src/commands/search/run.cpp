#include <tix/commands/search.hpp>

#include <common/error.hpp>

namespace tix::commands::search {

void run(cli::SearchArgs, const cli::ConfigPath&, const cli::InstanceName&) {
  throw common::Error("not implemented yet");
}

}  // namespace tix::commands::search
