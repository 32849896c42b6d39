#pragma once
// `tix version update`: download the build of the train, verify its published SHA-256 digest,
// stage it beside the running executable, smoke-test the staged file and rename it into place.
// The running executable is only replaced by a build that passed both checks.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <tix/commands/version/registry.hpp>
#include <tix/http_plain.hpp>

namespace tix::commands::version::update {

// `dry_run` is shared with the global `--dry-run`: either form sets it.
struct UpdateArgs {
  std::optional<std::string> url;
  std::optional<Train> train;
  bool dry_run = false;
  bool force = false;
  friend bool operator==(const UpdateArgs&, const UpdateArgs&) = default;
};

cli::Row row();
// install() of the running executable, output to the context.
void run(const UpdateArgs& args, Context& context);

// Numbers every probe file of the process.
inline std::atomic<std::uint64_t> PROBE_SEQ{0};

// The first white-space-separated token, lower-cased, when it is exactly 64 hex digits.
std::optional<std::string> first_hex_64(std::string_view text);
// The digest of a sidecar: "<label> (<file>) = <hex>" or "<hex>  <file>" lines, or a bare hex.
std::optional<std::string> parse_sha256_sidecar(std::string_view text);
// 64 lowercase hex digits.
std::string sha256_hex(std::string_view bytes);

// ".tix-update-probe-<pid>-<nanos>-<seq>", taking the next PROBE_SEQ value.
std::string probe_name();
// Proves that files can be created in `directory`; throws common::Error.
void check_writable(const std::filesystem::path& directory);
// Fetches "<asset>.sha256" and compares it with the bytes; throws common::Error.
void verify_checksum(const std::string& asset_url, std::string_view bytes);
// Runs `<binary> --version`; its trimmed standard output, or throws common::Error.
std::string verify_installed_binary(const std::filesystem::path& binary);
std::string format_update_result(const std::filesystem::path& path, std::string_view old_banner,
                                 std::string_view new_banner);
// Where a build is staged beside the executable: ".<name>.<nonce as 16 hex digits>.new". The
// update takes a random nonce and creates the file exclusively.
std::filesystem::path staging_path(const std::filesystem::path& executable, std::uint64_t nonce);
// Plain http is accepted only towards loopback hosts: the download is run and installed.
void require_trusted_base(std::string_view base);
// The plain client's options for every request of an update: each redirect hop must satisfy
// the same rule as the base.
http::GetOptions trusted_get_options();

// The update of the running executable (or of `executable` when given, for tests).
void install(const UpdateArgs& args, std::ostream& out,
             const std::optional<std::filesystem::path>& executable = std::nullopt);

}  // namespace tix::commands::version::update
