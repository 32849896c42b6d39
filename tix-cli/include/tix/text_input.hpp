#pragma once
// Long texts given to a command inline, from a file, or from standard input ("-"), and the
// plain reading of a whole text file that every command shares.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tix::text_input {

// Without `source`, the inline text as given (present or absent). With `source` exactly "-",
// all of `in` (failing with the context "read body from stdin", also for invalid UTF-8); with
// any other source, the whole file (failing with "read body file '<source>'", or "body file
// '<source>' is not valid UTF-8"). A text read replaces the inline one and is kept exactly as
// read, trailing newline included.
std::optional<std::string> read_text_arg(std::optional<std::string> inline_text,
                                         const std::optional<std::string>& source,
                                         std::istream& in);

// The whole file, byte for byte. Fails with the system's reason alone; callers add the context.
std::string read_file(const std::filesystem::path& path);

// Fails with "stream did not contain valid UTF-8" unless `text` is well-formed UTF-8.
void require_utf8(std::string_view text);

}  // namespace tix::text_input
