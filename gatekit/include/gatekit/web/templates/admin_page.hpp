/*
 * Plain data filled in before page() is called: account rows, settings, the administrator's
 * address and the csrf_token. Scalar fields of a row have defaults, so a fresh AccountRow starts
 * with every flag off.
 */
#pragma once
// The record of the administrator's dashboard.

#include <cstdint>
#include <string>
#include <vector>

#include <gatekit/db/accounts.hpp>
#include <gatekit/web/templates.hpp>

namespace gatekit::web::templates {

struct AccountRow {
  std::int64_t id = 0;
  std::string email;
  std::string status;
  std::string created;
  bool is_admin = false;
  bool totp_enrolled = false;
  bool active = false;
  bool connected = false;
  bool is_self = false;
};

struct AdminTemplate {
  std::string admin_email;
  std::vector<AccountRow> accounts;
  std::vector<db::Setting> settings;
  std::string csrf_token;
  Page page() const;
};

}  // namespace gatekit::web::templates
