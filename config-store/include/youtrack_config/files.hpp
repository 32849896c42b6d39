#pragma once
// File-system routines of the configuration store.

#include <filesystem>
#include <string_view>

namespace youtrack_config {

// $XDG_CONFIG_HOME when set and non-empty, else $HOME/.config; fails with "HOME not set".
std::filesystem::path xdg_config_home();

// Creates the directory with mode 0700 when missing; missing parents get the default mode.
// An existing path of any type is left alone.
void ensure_app_dir(const std::filesystem::path& dir);

// Replaces the file's content with `bytes`. The directory part (if any) is ensured first; the
// bytes go to a fresh 0600 temporary file in the same directory, which is synced and renamed over
// the target, so the target is never seen half-written and always ends up with mode 0600. A path
// that is a symbolic link is written through: the file at the end of the link chain is replaced
// (its temporary file beside it) and the link stays. Temporary files that earlier writes of the
// same file, or of any store file, left behind for a minute or more are removed first.
void write_secure(const std::filesystem::path& path, std::string_view bytes);

}  // namespace youtrack_config
