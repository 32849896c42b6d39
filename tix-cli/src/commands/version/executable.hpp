#pragma once
// The running executable and whole-file reads, shared by the check and the update.

#include <filesystem>
#include <string>

namespace tix::commands::version {

// Path of the running executable; throws common::Error with the reason.
std::filesystem::path current_executable();
// The whole file; throws common::Error with the reason.
std::string read_file(const std::filesystem::path& path);

}  // namespace tix::commands::version
