/*
 * Builds the admin page, a table of accounts with action forms and a table of settings. page()
 * turns each account and each setting into a small Values object of its own and collects them in
 * two lists, which the template walks through. The page is only described here; escaping of the
 * listed values happens at rendering, through the double-brace tags.
 */
#include <gatekit/web/templates/admin_page.hpp>

namespace gatekit::web::templates {

namespace {

// Inside a row, a name is looked up in the row first and then in the page's values, which is how
// the forms of each row find csrf_input. is_self replaces all the action forms with the word You,
// so the page offers admins no button to ban or delete themselves; for other rows, active picks
// between ban and unban. The colspan of 7 matches the seven headings and must follow any change of
// columns.
constexpr std::string_view k_admin = R"html(<h1>MCP admin</h1>
<p class="muted">Signed in as <span class="primary">{{admin_email}}</span></p>
<h2>Accounts</h2>
<table id="accounts">
<tr><th>Email</th><th>Admin</th><th>2FA</th><th>Status</th><th>Connected</th><th>Created</th><th>Actions</th></tr>
{{#accounts}}<tr data-account-id="{{id}}"><td><code>{{email}}</code></td><td>{{#is_admin}}yes{{/is_admin}}{{^is_admin}}no{{/is_admin}}</td><td>{{#totp_enrolled}}on{{/totp_enrolled}}{{^totp_enrolled}}off{{/totp_enrolled}}</td><td>{{status}}</td><td>{{#connected}}yes{{/connected}}{{^connected}}no{{/connected}}</td><td>{{created}}</td><td class="row-actions">{{#is_self}}<span class="muted">You</span>{{/is_self}}{{^is_self}}{{#active}}<form class="inline" method="post" action="/admin/accounts/ban">{{{csrf_input}}}<input type="hidden" name="account_id" value="{{id}}"><button type="submit">Ban &amp; revoke</button></form>{{/active}}{{^active}}<form class="inline" method="post" action="/admin/accounts/unban">{{{csrf_input}}}<input type="hidden" name="account_id" value="{{id}}"><button type="submit">Unban</button></form>{{/active}}
<form class="inline" method="post" action="/admin/accounts/force-logout">{{{csrf_input}}}<input type="hidden" name="account_id" value="{{id}}"><button type="submit">Force logout</button></form>
{{#totp_enrolled}}<form class="inline" method="post" action="/admin/accounts/reset-totp">{{{csrf_input}}}<input type="hidden" name="account_id" value="{{id}}"><button type="submit">Reset 2FA</button></form>
{{/totp_enrolled}}<form class="inline" method="post" action="/admin/accounts/delete">{{{csrf_input}}}<input type="hidden" name="account_id" value="{{id}}"><button type="submit">Delete</button></form>{{/is_self}}</td></tr>
{{/accounts}}{{^has_accounts}}<tr><td colspan="7" class="muted">No accounts yet.</td></tr>
{{/has_accounts}}</table>
<p class="muted">An account's upstream connection is its own: whether one is connected is shown, but its URL and credential are never listed or readable here.</p>
<h2>Settings</h2>
<form class="inline" method="post" action="/admin/settings">{{{csrf_input}}}<input type="text" name="key" placeholder="key" required> <input type="text" name="value" placeholder="value"> <button type="submit">Set</button></form>
<table id="settings">
<tr><th>Key</th><th>Value</th></tr>
{{#settings}}<tr><td><code>{{key}}</code></td><td>{{value}}</td></tr>
{{/settings}}{{^has_settings}}<tr><td colspan="2" class="muted">No settings.</td></tr>
{{/has_settings}}</table>)html";

}  // namespace

Page AdminTemplate::page() const {
  Values values;
  values.set("admin_email", admin_email);
  // The template inserts this input with triple braces, which don't escape, so the token has to be
  // escaped while the input is put together.
  const std::string input =
      R"(<input type="hidden" name="csrf_token" value=")" + escape_html(csrf_token) + R"(">)";
  values.set("csrf_input", input);
  Values rows{Values::type::list};
  for (const auto& a : accounts) {
    Values row;
    row.set("id", std::to_string(a.id));
    row.set("email", a.email);
    row.set("status", a.status);
    row.set("created", a.created);
    row.set("is_admin", a.is_admin);
    row.set("totp_enrolled", a.totp_enrolled);
    // This flag alone picks the ban or unban button; status is just the text shown in its column.
    row.set("active", a.active);
    // Only a yes or no enters the row, in keeping with the page's statement that URL and
    // credential are never listed.
    row.set("connected", a.connected);
    row.set("is_self", a.is_self);
    rows.push_back(std::move(row));
  }
  values.set("accounts", rows);
  // The inverted section on this flag prints the placeholder row when there are no accounts.
  values.set("has_accounts", !accounts.empty());
  Values pairs{Values::type::list};
  for (const auto& s : settings) {
    Values pair;
    pair.set("key", s.key);
    pair.set("value", s.value);
    pairs.push_back(std::move(pair));
  }
  values.set("settings", pairs);
  values.set("has_settings", !settings.empty());
  return Page{"Admin", std::string(k_admin), std::move(values)};
}

}  // namespace gatekit::web::templates
