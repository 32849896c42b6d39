#pragma once
// The records of the account pages: sign-in, sign-up, the second factor, recovery codes and
// the account page. Each gives its page for templates::render; every form carries the
// anti-forgery token it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gatekit/web/templates.hpp>

namespace gatekit::web::templates {

inline constexpr std::size_t k_min_password_length = 12;

struct LoginTemplate {
  std::string error;  // empty: none
  std::string csrf_token;
  Page page() const;
};

struct SignupTemplate {
  std::string error;
  std::size_t min_password_length = k_min_password_length;
  std::string csrf_token;
  Page page() const;
};

struct TotpEnrolTemplate {
  std::string secret;  // base32
  std::string otpauth_uri;
  std::string error;
  std::string csrf_token;
  // The sealed new secret of a re-enrolment, posted back with the code.
  std::optional<std::string> reenrol_token;
  Page page() const;
};

// For an account whose second factor is on: re-enrolment starts with a POST.
struct TotpReenrolTemplate {
  std::string csrf_token;
  Page page() const;
};

struct TotpVerifyTemplate {
  std::string error;
  std::string csrf_token;
  Page page() const;
};

struct RecoveryCodesTemplate {
  std::vector<std::string> codes;
  std::string continue_to;  // a local path
  Page page() const;
};

struct AccountTemplate {
  std::string email;
  std::string settings_path;
  std::string notice;
  std::string error;
  std::int64_t unused_recovery_codes = 0;
  std::size_t min_password_length = k_min_password_length;
  bool is_admin = false;
  bool totp_enabled = false;
  bool connected = false;
  std::string csrf_token;
  Page page() const;
};

}  // namespace gatekit::web::templates
