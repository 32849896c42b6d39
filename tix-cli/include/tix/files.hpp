#pragma once
// Writing whole files so that nobody ever sees half of one: the text goes to a temporary file
// beside the target, is synced, and is renamed into place. An interrupted write leaves the
// old file (or none) and at worst a stray ".<name>.tmp-*" beside it.

#include <filesystem>
#include <string_view>

#include <common/error.hpp>

namespace tix::files {

// Thrown by create_new_file when something (a dangling symbolic link too) is at the path.
class AlreadyExists : public common::Error {
 public:
  explicit AlreadyExists(const std::filesystem::path& path);
};

// Creates or replaces the file. A replaced regular file keeps its permission bits; a symbolic
// link to an existing file is followed and its target replaced. Failures are common::Error.
void replace_file(const std::filesystem::path& path, std::string_view text);

// Creates the file, never replacing anything, with the usual permissions (umask applied).
void create_new_file(const std::filesystem::path& path, std::string_view text);

}  // namespace tix::files
