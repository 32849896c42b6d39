#pragma once
// Database URLs: "sqlite:" followed by an optional "//", a file path and optionally "?" with
// "&"-separated key=value parameters (mode=ro|rw|rwc|memory, cache=shared|private,
// immutable=true|false). The path ":memory:" or "file::memory:", or mode=memory, selects a
// fresh in-memory database shared by every connection of the pool that opens it.

#include <filesystem>
#include <optional>
#include <string_view>

#include <gatekit/db/connection.hpp>

namespace gatekit::db {

// Throws common::Error naming what does not parse (an unknown parameter, a bad value, ...).
// Leaves create_if_missing off; the opener decides.
ConnectOptions parse_url(std::string_view url);

// The directory to create before opening, or nothing: an in-memory URL, a URL that does not
// parse (opening reports that itself), or a bare file name.
std::optional<std::filesystem::path> parent_dir_for_url(std::string_view url);

}  // namespace gatekit::db
