#pragma once
// `tix auth`: instance login and management. Status lines go to the context's output stream;
// failures are thrown as common::Error.

#include <optional>
#include <string>
#include <string_view>

#include <common/secret_string.hpp>
#include <tix/cli/bind.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/json/describe.hpp>
#include <youtrack_config/config.hpp>

namespace tix::commands::auth {

// The group's table of subcommands.
cli::Row row();

// "<login> (<full name>)", or the login alone when the full name is empty.
std::string display_name(std::string_view login, std::string_view full_name);

namespace login {

struct AuthLoginArgs {
  std::string base_url;
  friend bool operator==(const AuthLoginArgs&, const AuthLoginArgs&) = default;
};

cli::Row row();
// Prompts for the token on the terminal, then complete().
void run(const AuthLoginArgs& args, Context& context);

// The token's owner as the login check reads it.
struct Me {
  std::string login;
  std::optional<std::string> full_name;
};

// Where a login saves: the --config file, or a named instance of the store. `set_default` is
// true when no default instance exists yet, so this login makes its instance the default.
struct Target {
  youtrack_config::ConfigSource source;
  youtrack_config::Config config;  // as loaded: a repeated login keeps board and sprint
  bool set_default = false;
};

// Unicode white space trimmed at both ends, then every trailing '/' removed.
std::string normalize_base_url(std::string_view url);

// GET <base>/api/users/me?fields=login,fullName with the token (a plain HTTP client, no
// timeout, no retries). 401/403 is "token rejected by ..."; other non-2xx statuses are
// "unexpected response from ...".
Me verify_token(std::string_view base_url, std::string_view token);

// Chooses the target and reads what is there; writes nothing. The instance name is the
// trimmed --instance value, else the one derived from the URL, and is validated here.
Target prepare_target(const ConfigPath& config, const InstanceName& instance,
                      std::string_view base_url);

// The hidden-input prompt "API token: " on the controlling terminal, echo off.
common::SecretString read_token();

// Everything after the prompt: trim, check, save the credentials, then (on a first login)
// the default pointer, and print the status lines.
void complete(const AuthLoginArgs& args, const Context& context, common::SecretString token);

}  // namespace login

namespace list {
struct AuthListArgs {
  bool json = false;
  friend bool operator==(const AuthListArgs&, const AuthListArgs&) = default;
};
cli::Row row();
void run(const AuthListArgs& args, Context& context);
}  // namespace list

namespace use_cmd {
struct AuthUseArgs {
  std::string name;
  friend bool operator==(const AuthUseArgs&, const AuthUseArgs&) = default;
};
cli::Row row();
void run(const AuthUseArgs& args, Context& context);
}  // namespace use_cmd

namespace logout {
struct AuthLogoutArgs {
  std::optional<std::string> name;
  bool force = false;
  friend bool operator==(const AuthLogoutArgs&, const AuthLogoutArgs&) = default;
};
cli::Row row();
void run(const AuthLogoutArgs& args, Context& context);
}  // namespace logout

namespace verify {
struct AuthVerifyArgs {
  bool json = false;
  friend bool operator==(const AuthVerifyArgs&, const AuthVerifyArgs&) = default;
};
cli::Row row();
void run(const AuthVerifyArgs& args, Context& context);
}  // namespace verify

}  // namespace tix::commands::auth

namespace youtrack_client::json {

template <>
struct Describe<tix::commands::auth::login::Me> {
  using T = tix::commands::auth::login::Me;
  static constexpr std::string_view name = "Me";
  static constexpr auto fields = std::make_tuple(field("login", &T::login, Read::Required),
                                                 field("fullName", &T::full_name, Read::Optional));
};

}  // namespace youtrack_client::json
