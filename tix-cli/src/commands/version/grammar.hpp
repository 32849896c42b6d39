/*
 * Keeps the train choices and help texts in one place so that both commands describe the trains
 * alike.
 */
#pragma once
// Grammar texts that `version check` and `version update` share.

#include <vector>

#include <tix/cli/bind.hpp>
#include <tix/commands/version/registry.hpp>

namespace tix::commands::version {

// Each entry ties the word typed after --train to its Train value and its help line, so a new
// train needs an entry here and a paragraph in k_trains_text.
inline std::vector<cli::Choice<Train>> train_choices() {
  return {
      {"release", Train::Release,
       "Tagged `v<semver>` releases; updates to the highest published release"},
      {"latest", Train::Latest, "The moving `latest` build published on every `main` push"},
  };
}

inline constexpr const char* k_url_help =
    "Override the package base URL baked at build time via `TIXLINE_UPDATE_URL`";

// The text has no newline at either end, because the check command adds the blank lines around it
// in its long help.
inline constexpr const char* k_trains_text =
    "A `tix` binary tracks one of two release trains, baked in at build time:\n"
    "\n"
    "  release  Tagged `v<semver>` releases. Pick this to run a service on published releases.\n"
    "  latest   A moving build republished on every `main` push. Its version number only\n"
    "           changes at release bumps, so builds are told apart by their checksum, not\n"
    "           their semver.\n"
    "\n"
    "`--train release` is the documented way to move to tagged releases; `--train` overrides\n"
    "the baked train for a single invocation only.";

}  // namespace tix::commands::version
