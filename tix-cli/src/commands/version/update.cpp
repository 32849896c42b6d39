/*
 * Replaces an executable with a build downloaded from the registry. install drives the sequence:
 * settle the base URL and train, probe the directory, choose the asset, download it, check its
 * SHA-256 against the sidecar, stage it beside the executable, run it once and finally rename it
 * into place. Each step throws on failure, and the existing executable is untouched until the
 * rename. Every request goes out with the same redirect rule, which applies the test that the base
 * URL itself must pass.
 */
#include <tix/commands/version/update.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <common/text.hpp>
#include <common/url.hpp>
#include <tix/build_info.hpp>
#include <tix/http_plain.hpp>

#include "commands/version/executable.hpp"
#include "commands/version/grammar.hpp"
#include "commands/version/process.hpp"

namespace tix::commands::version::update {

namespace {

constexpr std::string_view k_log_target = "tix::commands::version";

bool is_loopback_host(const boost::urls::url_view& url) {
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4:
      return url.host_ipv4_address().to_bytes()[0] == 127;
    case boost::urls::host_type::ipv6:
      return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name:
      return common::text::ascii_iequals(url.host_name(), "localhost");
    default:
      return false;
  }
}

std::string errno_text(int err) {
  return fmt::format("{} (os error {})", std::strerror(err), err);
}

std::uint64_t random_nonce() {
  std::uint64_t nonce = 0;
  if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) {
    common::fail("no random bytes for the staging file's name: {}", errno_text(errno));
  }
  return nonce;
}

// The staged build: created under a fresh random name with O_EXCL, so nothing planted in the
// directory (a hard link, a symbolic link, an earlier file) can receive the bytes or the 0755
// mode. Removed when dropped unless kept.
class StagedFile {
 public:
  explicit StagedFile(const std::filesystem::path& executable) {
    // Only a name collision is worth another nonce. Any other error, such as a full disk or a
    // missing directory, would repeat and is reported at once.
    constexpr int k_attempts = 8;
    for (int attempt = 0; attempt < k_attempts; ++attempt) {
      auto candidate = staging_path(executable, random_nonce());
      // The mode stays 0600 while the bytes arrive; write() adds the execute bits only after the
      // content is complete and synced.
      m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (m_fd >= 0) {
        m_path = std::move(candidate);
        return;
      }
      if (errno != EEXIST) {
        common::Error err(errno_text(errno));
        err.add_context(fmt::format("write {}", candidate.string()));
        throw err;
      }
    }
    common::Error err(errno_text(EEXIST));
    err.add_context(fmt::format("create a staging file beside {}", executable.string()));
    throw err;
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Covers every exit between creation and rename, including a failed write or smoke test, so no
  // staging file is left behind by an exception. The descriptor is still open only when write()
  // did not reach its close.
  ~StagedFile() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    if (!m_kept) {
      ::unlink(m_path.c_str());
    }
  }

  const std::filesystem::path& path() const { return m_path; }

  // The whole buffer, flushed to disk, then the file made executable and closed.
  void write(std::string_view bytes) {
    common::with_context(fmt::format("write {}", m_path.string()), [&] {
      // write may store fewer bytes than asked, so the view shrinks by what was taken until
      // nothing is left. A signal that interrupts the call leads to a retry with the same bytes.
      while (!bytes.empty()) {
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
          if (errno == EINTR) {
            continue;
          }
          common::fail("{}", errno_text(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
      }
      // The content must be on disk before the rename; otherwise a crash could leave the
      // executable's name pointing at an incomplete file.
      if (::fsync(m_fd) != 0) {
        common::fail("{}", errno_text(errno));
      }
    });
    // fchmod sets the exact mode, whereas a mode passed to open is reduced by the umask.
    if (::fchmod(m_fd, 0755) != 0) {
      common::Error err(errno_text(errno));
      err.add_context(fmt::format("chmod 755 {}", m_path.string()));
      throw err;
    }
    // The file must be closed before the smoke test, since Linux refuses to execute a file that is
    // open for writing. m_fd is cleared before rc is examined so that the destructor does not
    // close the same number twice.
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0) {
      common::Error err(errno_text(errno));
      err.add_context(fmt::format("write {}", m_path.string()));
      throw err;
    }
  }

  // Once renamed into place the name is the executable's.
  void keep() { m_kept = true; }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
  bool m_kept = false;
};

// Nothing returned means the URL is acceptable; otherwise the text says why not. It is used for
// the base and for redirect targets. parse_uri wants a scheme, so a bare host name or a relative
// path is reported as invalid.
std::optional<std::string> untrusted_reason(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) {
    return fmt::format("not a valid URL: {}", parsed.error().message());
  }
  if (parsed->scheme_id() == boost::urls::scheme::https) {
    return std::nullopt;
  }
  if (parsed->scheme_id() == boost::urls::scheme::http && is_loopback_host(*parsed)) {
    return std::nullopt;
  }
  return std::string(
      "the download is installed and run, so the registry must use https (plain http only to a "
      "loopback host)");
}

http::Response download(const std::string& url) {
  http::Response response;
  try {
    response = http::get(url, {}, trusted_get_options());
  } catch (http::TransportError& e) {
    // The stage tells a connection that failed from a body that broke off midway, so the message
    // names the step that went wrong.
    e.add_context(e.stage() == http::TransportError::Stage::Body
                      ? fmt::format("read body from {}", url)
                      : fmt::format("GET {}", url));
    throw;
  }
  if (response.status >= 400 && response.status <= 599) {
    common::Error err(fmt::format("HTTP {} from {}", http::describe_status(response.status), url));
    err.add_context(fmt::format("download {}", url));
    throw err;
  }
  return response;
}

// When up_to_date comes back true, the returned string is empty and must not be used as a URL. The
// latest train does no version lookup, so it never reports up to date and force makes no
// difference to it.
std::string choose_asset_url(std::string_view base, Train train, bool force, std::ostream& out,
                             bool& up_to_date) {
  up_to_date = false;
  if (train == Train::Latest) {
    return build_download_url(base, k_asset_name);
  }
  auto published = common::with_context(fmt::format("resolve latest release from {}", base), [&] {
    return fetch_latest_version(base, trusted_get_options());
  });
  if (!published) {
    common::fail("no published `v<semver>` release found at {} for the release train", base);
  }
  // Equal and older published versions both stop here: running 1.4.0 with 1.4.0 or 1.3.9 published
  // does nothing, and 1.4.1 goes on. With force the highest published release is installed even if
  // that is a downgrade. running_version is not evaluated under force, so a build with an
  // unparsable version can still be replaced.
  if (!force && !(*published > running_version())) {
    out << fmt::format("Already up to date (running: {}). Pass `--force` to reinstall anyway.\n",
                       build_info::k_version);
    up_to_date = true;
    return {};
  }
  return build_release_url(base, *published, k_asset_name);
}

}  // namespace

std::string probe_name() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  std::uint64_t seq = PROBE_SEQ.fetch_add(1);
  // The process id separates concurrent processes, and the counter separates calls in one process
  // that read the same clock value. A clock set before 1970 is clamped to 0.
  return fmt::format(".tix-update-probe-{}-{}-{}", ::getpid(), nanos < 0 ? 0 : nanos, seq);
}

// Creates and removes a real file, because replacing the executable by rename needs write access
// to its directory, not to the file itself. Returns quietly on success and throws otherwise.
void check_writable(const std::filesystem::path& directory) {
  constexpr int k_attempts = 3;
  int last_error = 0;
  for (int attempt = 0; attempt < k_attempts; ++attempt) {
    auto probe = directory / probe_name();
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return;
    }
    last_error = errno;
    // These two errors are the ones the user can cure with other rights or another directory, so
    // they get advice instead of the bare system text.
    if (last_error == EACCES || last_error == EPERM) {
      common::fail(
          "permission denied: cannot write to {}. Re-run with `sudo tix version update`, or "
          "move the binary to a directory you own (e.g. `~/.local/bin/tix`).",
          directory.string());
    }
    // Only an existing name justifies another attempt with a new probe name; after three
    // collisions the last error is reported as well.
    if (last_error != EEXIST) {
      break;
    }
  }
  common::Error err(errno_text(last_error));
  err.add_context(fmt::format("probe write access for {}", directory.string()));
  throw err;
}

void verify_checksum(const std::string& asset_url, std::string_view bytes) {
  std::string sidecar_url = fmt::format("{}.sha256", asset_url);
  http::Response response;
  try {
    response = http::get(sidecar_url, {}, trusted_get_options());
  } catch (http::TransportError& e) {
    e.add_context(e.stage() == http::TransportError::Stage::Body
                      ? fmt::format("read body from {}", sidecar_url)
                      : fmt::format("fetch checksum sidecar {}", sidecar_url));
    throw;
  }
  // A missing sidecar is fatal rather than a reason to skip the check: a 404 ends the update
  // before anything is written to disk.
  if (response.status < 200 || response.status > 299) {
    common::fail(
        "checksum sidecar {} answered HTTP {}; refusing to install a build that cannot be "
        "verified",
        sidecar_url, http::describe_status(response.status));
  }
  auto expected = parse_sha256_sidecar(response.body);
  if (!expected) {
    common::fail("sidecar at {} did not contain a SHA-256 digest: {}", sidecar_url,
                 common::text::trim(response.body));
  }
  std::string actual = sha256_hex(bytes);
  // This is an exact text comparison, so sha256_hex and parse_sha256_sidecar must produce digests
  // in the same letter case.
  if (actual != *expected) {
    common::fail(
        "checksum mismatch: expected {} (from {}), got {}. Refusing to install. Re-run `tix "
        "version update` later, or fetch the binary manually.",
        *expected, sidecar_url, actual);
  }
  common::log::debug(k_log_target, fmt::format("checksum verified: {}", actual));
}

// Returns the trimmed output of `--version`. The output is made valid UTF-8 before trimming, so a
// binary that prints stray bytes still yields a readable message. A clean exit with no output is
// also a failure, because the caller needs the banner.
std::string verify_installed_binary(const std::filesystem::path& binary) {
  auto result = common::with_context(fmt::format("spawn {} --version", binary.string()),
                                     [&] { return run_process(binary, {"--version"}); });
  std::string out(common::text::trim(common::text::utf8_lossy(result.out)));
  std::string err(common::text::trim(common::text::utf8_lossy(result.err)));
  if (!result.success()) {
    common::fail("{} --version exited with {}: {}", binary.string(), result.status_text(),
                 err.empty() ? "no stderr" : err);
  }
  if (out.empty()) {
    common::fail("{} --version produced no output (expected the version banner)", binary.string());
  }
  return out;
}

std::string format_update_result(const std::filesystem::path& path, std::string_view old_banner,
                                 std::string_view new_banner) {
  auto old_word = common::text::first_token(old_banner);
  auto new_word = common::text::first_token(new_banner);
  // The short form needs two different first words: "1.4.0 (...)" and "1.5.0 (...)" give "1.4.0 ->
  // 1.5.0". When the words match, as with two builds of one version, both banners are printed in
  // full so that commit and build time show the difference.
  if (!old_word.empty() && !new_word.empty() && old_word != new_word) {
    return fmt::format("Updated {} {} -> {}", path.string(), old_word, new_word);
  }
  return fmt::format("Updated {}\n  from: {}\n  to:   {}", path.string(), old_banner, new_banner);
}

// The file lies in the executable's own directory so that the final rename stays within one file
// system. For /opt/tix and nonce 255 the result is /opt/.tix.00000000000000ff.new.
std::filesystem::path staging_path(const std::filesystem::path& executable, std::uint64_t nonce) {
  return executable.parent_path() /
         fmt::format(".{}.{:016x}.new", executable.filename().string(), nonce);
}

void require_trusted_base(std::string_view base) {
  // Parsed here first only to give a malformed base its own message; untrusted_reason parses it
  // again.
  auto parsed = boost::urls::parse_uri(base);
  if (!parsed) {
    common::fail("update base {} is not a valid URL: {}", base, parsed.error().message());
  }
  if (auto reason = untrusted_reason(base)) {
    common::fail("refusing to update from {}: {}", base, *reason);
  }
}

http::GetOptions trusted_get_options() {
  http::GetOptions options;
  // Without this rule an https base could be redirected to plain http, and the check of the base
  // alone would not notice.
  options.redirect_rule = [](std::string_view to) { return untrusted_reason(to); };
  return options;
}

cli::Row row() {
  return cli::leaf<UpdateArgs>("update",
                               "Replace the running binary with the latest build on its train", run)
      .long_about(
          std::string("Replace the running binary with the latest build on its train.\n\n") +
          k_trains_text +
          "\n\nOn the release train this installs the highest published release and "
          "short-circuits when it is not newer than the running binary. On the latest train it "
          "installs the current `latest` build unconditionally.")
      .arg(cli::option(&UpdateArgs::url, "url", "URL", k_url_help))
      .arg(cli::option(&UpdateArgs::train, "train", "TRAIN",
                       "Override which release train to pull from; defaults to the train this "
                       "binary was built on",
                       train_choices()))
      // Named like the global --dry-run, so either form sets both.
      .arg(cli::flag(&UpdateArgs::dry_run, "dry-run",
                     "Print what would happen without downloading or replacing"))
      .arg(cli::flag(&UpdateArgs::force, "force",
                     "Download and replace even when the remote build is not newer than the "
                     "running binary"));
}

void run(const UpdateArgs& args, Context& context) {
  install(args, context.out);
  context.out.flush();
}

// The optional executable replaces the lookup of the running binary, so the same sequence can be
// run on another file.
void install(const UpdateArgs& options, std::ostream& out,
             const std::optional<std::filesystem::path>& executable) {
  std::string base = resolve_base(options.url);
  Train train = resolve_train(options.train);
  require_trusted_base(base);

  std::filesystem::path exe =
      executable
          ? *executable
          : common::with_context("locate current binary", [] { return current_executable(); });
  std::filesystem::path dir = exe.parent_path();
  if (dir.empty()) {
    common::fail("current binary {} has no parent dir", exe.string());
  }
  // Runs before any request, so a directory without write access is reported before the user waits
  // for a download. It also runs under dry-run, as does the release lookup below.
  check_writable(dir);

  bool up_to_date = false;
  std::string asset_url = choose_asset_url(base, train, options.force, out, up_to_date);
  if (up_to_date) {
    return;
  }

  // The URL may carry credentials in its userinfo, so it is redacted before printing.
  out << "Downloading " << common::url::redact(asset_url) << "\n";
  if (options.dry_run) {
    out << "(dry-run) would download and replace the running binary\n";
    return;
  }
  out.flush();
  std::string bytes = download(asset_url).body;

  out << "Verifying checksum\n";
  out.flush();
  verify_checksum(asset_url, bytes);

  StagedFile staged(exe);
  staged.write(bytes);
  // clear alone keeps the capacity; shrink_to_fit asks for the memory back before the new binary
  // is started.
  bytes.clear();
  bytes.shrink_to_fit();

  // The staged build must start before it replaces the one that works.
  std::string banner_line;
  try {
    banner_line = verify_installed_binary(staged.path());
  } catch (...) {
    common::rethrow_with_context(
        fmt::format("smoke test of the new binary at {} failed; {} was left unchanged",
                    staged.path().string(), exe.string()));
  }

  // rename replaces the name in one step, so another process finds either the old or the new file.
  // The running process keeps using the old file, which lives on until it is no longer in use.
  if (::rename(staged.path().c_str(), exe.c_str()) != 0) {
    common::Error err(errno_text(errno));
    err.add_context(fmt::format("swap {} into place at {}", staged.path().string(), exe.string()));
    throw err;
  }
  staged.keep();

  std::string_view new_banner = banner_line;
  // running_banner has no "tix " prefix but the program's output does. Without this cut the first
  // word would be "tix" and the short version form would never show the new version.
  if (new_banner.starts_with("tix ")) {
    new_banner.remove_prefix(4);
  }
  out << format_update_result(exe, running_banner(), new_banner) << "\n";
}

}  // namespace tix::commands::version::update
