#pragma once

#include <filesystem>
#include <string>

namespace youtrack_config::detail {

// True when stat() on the path succeeds.
bool metadata_readable(const std::filesystem::path& path);

// The whole file; the error carries the operating system's message.
std::string read_file(const std::filesystem::path& path);

// "<message> (os error <n>)".
std::string os_error(int err);

}  // namespace youtrack_config::detail
