/*
 * Logs in to an instance: reads an API token from the terminal with echo off, checks it against
 * the server, then saves it with the base URL. The order matters, because nothing is saved until
 * the server has accepted the token. Credentials go either to an explicit config file or to a
 * named instance, and the first named instance also becomes the default. Messages show the base
 * URL in redacted form.
 */
#include <tix/commands/auth.hpp>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/text.hpp>
#include <common/url.hpp>
#include <tix/http_plain.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_config/instances.hpp>

namespace tix::commands::auth::login {

namespace {

using common::SecretString;

// Takes the error number as an argument because callers may have to clean up first, and that can
// change errno.
[[noreturn]] void fail_prompt(int err) {
  throw common::Error("read token from stdin", {std::strerror(err)});
}

// Closes the terminal and puts its echo back however the read ends.
class Terminal {
 public:
  // Opens the controlling terminal directly, so the prompt works even when standard input or
  // output is redirected.
  Terminal() {
    m_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
      fail_prompt(errno);
    }
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here
    // by hand.
    if (::tcgetattr(m_fd, &m_saved) != 0) {
      const int err = errno;
      ::close(m_fd);
      fail_prompt(err);
    }
  }
  ~Terminal() {
    if (m_echo_off) {
      (void)::tcsetattr(m_fd, TCSANOW, &m_saved);
    }
    ::close(m_fd);
  }
  // A copy would close the same descriptor a second time and restore the settings twice.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void echo_off() {
    termios quiet = m_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Still echoes the line break, so the cursor moves to a new line after the hidden token is
    // entered.
    quiet.c_lflag |= ECHONL;
    if (::tcsetattr(m_fd, TCSANOW, &quiet) != 0) {
      fail_prompt(errno);
    }
    // Set after the change has succeeded, so the destructor restores just what was really altered.
    m_echo_off = true;
  }

  void write_all(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t n = ::write(m_fd, text.data(), text.size());
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        fail_prompt(errno);
      }
      // A write may take part of the text; the loop goes on with the rest.
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // One line without its line break; end of input ends the line too.
  SecretString read_line() const {
    std::string line;
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(m_fd, &c, 1);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        const int err = errno;
        // Wipes the part of the token read so far, since the exception leaves this function early.
        common::wipe(line);
        fail_prompt(err);
      }
      if (n == 0 || c == '\n') {
        break;
      }
      line.push_back(c);
    }
    // "abc\r\n" ends at the line feed and loses the carriage return here, giving "abc".
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    SecretString out(line);
    common::wipe(line);
    c = 0;
    return out;
  }

 private:
  int m_fd = -1;
  termios m_saved{};
  bool m_echo_off = false;
};

// Redirects such as 302 fall outside the range and are reported as unexpected responses.
bool is_2xx(long status) {
  return status >= 200 && status < 300;
}

}  // namespace

// " host/yt// " becomes "host/yt", so a path that starts with a slash can be appended without
// doubling it.
std::string normalize_base_url(std::string_view url) {
  std::string_view trimmed = common::text::trim(url);
  while (!trimmed.empty() && trimmed.back() == '/') {
    trimmed.remove_suffix(1);
  }
  return std::string(trimmed);
}

Me verify_token(std::string_view base_url, std::string_view token) {
  const std::string url = fmt::format("{}/api/users/me?fields=login,fullName", base_url);
  std::string bearer = fmt::format("Bearer {}", token);
  const std::vector<http::Header> headers = {{"Authorization", bearer, true},
                                             {"Accept", "application/json", false}};
  common::wipe(bearer);

  const std::string shown_base = common::url::redact(base_url);
  const std::string shown_url = common::url::redact(url);
  const auto rejected = [&](long status) {
    return common::Error(fmt::format("token rejected by {} (HTTP {}); not saved", shown_base,
                                     http::describe_status(status)));
  };
  const auto unexpected = [&](long status, std::string_view body) {
    return common::Error(fmt::format("unexpected response from {} (HTTP {}): {}", shown_base,
                                     http::describe_status(status), body));
  };

  http::Response response;
  try {
    response = http::get(url, headers);
  } catch (const http::TransportError& e) {
    const long status = e.status();
    // The status is already known when reading the body fails, so 401 and 403 still count as a
    // rejected token and other codes outside 2xx as unexpected.
    if (e.stage() == http::TransportError::Stage::Body) {
      if (status == 401 || status == 403) {
        throw rejected(status);
      }
      if (!is_2xx(status)) {
        throw unexpected(status, "");
      }
      common::rethrow_with_context(fmt::format("parse {} response", shown_url));
    }
    common::rethrow_with_context(fmt::format("GET {}", shown_url));
  }
  if (response.status == 401 || response.status == 403) {
    throw rejected(response.status);
  }
  if (!is_2xx(response.status)) {
    throw unexpected(response.status, response.body);
  }
  try {
    return youtrack_client::json::from_text<Me>(response.body);
  } catch (const std::exception& e) {
    throw common::Error(fmt::format("parse {} response", shown_url), {e.what()});
  }
}

Target prepare_target(const ConfigPath& config, const InstanceName& instance,
                      std::string_view base_url) {
  // An explicit config file wins over an instance name and never touches the default pointer.
  if (config) {
    return Target{youtrack_config::ConfigSource::file(*config),
                  youtrack_config::Config::load_or_default(*config), false};
  }
  const auto store = youtrack_config::instances::Instances::on_disk();
  std::string name;
  // A name that is missing or blank after trimming falls back to one derived from the URL.
  const std::string_view given = instance ? common::text::trim(*instance) : std::string_view();
  if (!given.empty()) {
    name = std::string(given);
  } else {
    name = common::with_context(
        "could not derive instance name from --base-url; pass --instance <name> explicitly",
        [&] { return youtrack_config::instances::derive_instance_from_url(base_url); });
  }
  // A bad name is refused before anything is written.
  youtrack_config::instances::validate_instance_name(name);
  auto loaded = youtrack_config::Config::load_or_default(store.instance_path(name));
  // True while no default pointer exists, so a later login does not change the chosen default.
  const bool set_default = !store.read_default_pointer().has_value();
  return Target{youtrack_config::ConfigSource::instance(name), std::move(loaded), set_default};
}

SecretString read_token() {
  Terminal tty;
  // Echo goes off before the prompt appears, so a quick answer is not shown. The destructor of tty
  // turns it back on, also when reading throws.
  tty.echo_off();
  tty.write_all("API token: ");
  return tty.read_line();
}

void complete(const AuthLoginArgs& args, const Context& context, SecretString token) {
  const std::string base = normalize_base_url(args.base_url);
  const SecretString trimmed(common::text::trim(token.expose()));
  token.clear();
  if (trimmed.empty()) {
    throw common::Error("token is empty");
  }
  // Throws if the token is refused, which leaves the stored configuration as it was.
  const Me me = verify_token(base, trimmed.expose());

  Target target = prepare_target(context.config, context.instance, base);
  // The loaded configuration is the starting point, so logging in again replaces the URL and token
  // and leaves its other settings alone.
  target.config.url = base;
  target.config.token = trimmed;
  // Credentials first: a failed save must not leave the pointer naming a missing instance.
  target.config.save_to(target.source);
  if (target.set_default) {
    youtrack_config::instances::Instances::on_disk().write_default_pointer(target.source.name());
  }

  std::ostream& out = context.out;
  out << fmt::format("Authenticated as {} on {}\n",
                     display_name(me.login, me.full_name.value_or("")), common::url::redact(base))
      << fmt::format("Saved credentials to {}\n", target.source.label());
  if (target.set_default) {
    out << fmt::format("Set default instance to '{}'\n", target.source.name());
  }
}

cli::Row row() {
  return cli::leaf<AuthLoginArgs>("login",
                                  "Log in to a YouTrack instance and persist the credentials", run)
      .arg(cli::option(&AuthLoginArgs::base_url, "base-url", "BASE_URL",
                       "Base URL of the YouTrack instance (e.g. https://example.youtrack.cloud)")
               .required_());
}

void run(const AuthLoginArgs& args, Context& context) {
  SecretString token = read_token();
  complete(args, context, std::move(token));
}

}  // namespace tix::commands::auth::login
