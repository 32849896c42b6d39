/*
 * Builds the sign-in, sign-up, second-factor and account pages as mustache templates with their
 * values. Each page() fills a Values object under the names its template uses and returns it with
 * the title and the template text; rendering happens later. Two helpers serve these methods:
 * csrf_input() supplies a finished hidden input, and set_message() pairs a text with the flag that
 * shows or hides it. A name has to be spelled the same in template and method, since nothing here
 * compares them.
 */
#include <gatekit/web/templates/account_pages.hpp>

namespace gatekit::web::templates {

namespace {

// csrf_input() searches this text for the marker, so both spellings must stay the same; without a
// match the replace would throw std::out_of_range.
constexpr std::string_view k_csrf_input =
    R"html(<input type="hidden" name="csrf_token" value="{{csrf_token}}">)html";

// Double braces escape their value and triple braces don't, so only csrf_input, which is
// ready-made HTML, takes triple ones. The has_error section disappears, paragraph included, when
// its flag is false.
constexpr std::string_view k_login = R"html(<h1>MCP</h1>
<div class="card">
<h2>Sign in</h2>
{{#has_error}}<p class="error">{{error}}</p>{{/has_error}}
<form method="post" action="/login">
{{{csrf_input}}}
<p><label for="email">Email</label><br><input type="email" id="email" name="email" autocomplete="username" required></p>
<p><label for="password">Password</label><br><input type="password" id="password" name="password" autocomplete="current-password" required></p>
<p><button type="submit" class="primary">Sign in</button></p>
</form>
<p class="muted">No account yet? <a href="/signup">Create one</a>.</p>
</div>)html";

// password_confirm is posted as a field of its own, so comparing the two passwords is left to the
// handler of the post. The length line is only a hint: the inputs have no minlength, and the
// browser won't enforce it.
constexpr std::string_view k_signup = R"html(<h1>MCP</h1>
<div class="card">
<h2>Create an account</h2>
{{#has_error}}<p class="error">{{error}}</p>{{/has_error}}
<form method="post" action="/signup">
{{{csrf_input}}}
<p><label for="email">Email</label><br><input type="email" id="email" name="email" autocomplete="username" required></p>
<p><label for="password">Password</label><br><input type="password" id="password" name="password" autocomplete="new-password" required></p>
<p><label for="password_confirm">Confirm password</label><br><input type="password" id="password_confirm" name="password_confirm" autocomplete="new-password" required></p>
<p class="muted">At least {{min_length}} characters.</p>
<p><button type="submit" class="primary">Create account</button></p>
</form>
<p class="muted">Already have an account? <a href="/login">Sign in</a>.</p>
</div>)html";

// A first enrolment and a re-enrolment post to the same address; they differ only in the hidden
// reenrol_token, which the reenrol section adds when there is one.
constexpr std::string_view k_totp_enrol = R"html(<h1>Set up two-factor authentication</h1>
<div class="card">
{{#has_error}}<p class="error">{{error}}</p>{{/has_error}}
<p>Add this secret to your authenticator app, then enter the 6-digit code it shows to finish.</p>
<p>Secret: <code id="totp-secret">{{secret}}</code></p>
<p class="muted">Or open this enrolment link on the device running the app:</p>
<p><code id="otpauth-uri">{{otpauth_uri}}</code></p>
<form method="post" action="/totp/enrol">
{{{csrf_input}}}
{{#reenrol}}<input type="hidden" name="reenrol_token" value="{{reenrol_token}}">{{/reenrol}}
<p><label for="code">Code from your app</label><br><input type="text" id="code" name="code" inputmode="numeric" autocomplete="one-time-code" required></p>
<p><button type="submit" class="primary">Confirm</button></p>
</form>
<p class="muted"><a href="/login">Skip for now</a>. You can set this up later.</p>
</div>)html";

// Starting over is a post with the anti-forgery input, not a plain link. The wording tells the
// user that the old authenticator and recovery codes work until a new code is confirmed, so a
// change to that flow needs a change here too.
constexpr std::string_view k_totp_reenrol = R"html(<h1>Set up two-factor authentication</h1>
<div class="card">
<p>Two-factor authentication is <strong>on</strong>. Re-enrolling gives you a new secret; your current authenticator and recovery codes keep working until you confirm a code from the new one, which replaces them.</p>
<form method="post" action="/totp/re-enrol">
{{{csrf_input}}}
<p><button type="submit" class="primary">Start re-enrolment</button></p>
</form>
<p class="muted"><a href="/account">Back to your account</a>.</p>
</div>)html";

// Cancel sits in a second form because it posts to /logout, and HTML forms can't be nested. Each
// form sends only its own fields, so each carries its own copy of csrf_input.
constexpr std::string_view k_totp_verify = R"html(<h1>Two-factor authentication</h1>
<div class="card">
{{#has_error}}<p class="error">{{error}}</p>{{/has_error}}
<p>Enter the 6-digit code from your authenticator app, or one of your recovery codes.</p>
<form method="post" action="/totp/verify">
{{{csrf_input}}}
<p><label for="code">Code</label><br><input type="text" id="code" name="code" inputmode="numeric" autocomplete="one-time-code" required></p>
<p><button type="submit" class="primary">Verify</button></p>
</form>
<form method="post" action="/logout">
{{{csrf_input}}}
<p><button type="submit">Cancel</button></p>
</form>
</div>)html";

// The codes section repeats once per list entry, and the dot tag prints the entry itself, as the
// entries are plain strings without names. Three codes give three list items; an empty list leaves
// the list element empty.
constexpr std::string_view k_recovery_codes = R"html(<h1>Recovery codes</h1>
<div class="card">
<p>Two-factor authentication is on. Save these codes somewhere safe: each one signs you in exactly once if you lose your authenticator, and they are not shown again.</p>
<ul id="recovery-codes">
{{#codes}}<li><code>{{.}}</code></li>
{{/codes}}</ul>
<p><a class="primary" href="{{continue_to}}">Continue &rarr;</a></p>
</div>)html";

// The totp_enabled and connected sections each have an inverted twin, so exactly one block of each
// pair is shown. With the second factor on, the page has four posting forms, otherwise three, and
// each needs its own csrf_input. The last password input has the id delete_password but is posted
// as password, the name its handler must read.
constexpr std::string_view k_account = R"html(<h1>MCP</h1>
{{#has_notice}}<p class="primary">{{notice}}</p>{{/has_notice}}
{{#has_error}}<p class="error">{{error}}</p>{{/has_error}}
<div class="card">
<h2>Signed in</h2>
<p>You are signed in as <code>{{email}}</code>{{#is_admin}} (administrator){{/is_admin}}.</p>
{{#totp_enabled}}<p>Two-factor authentication is <strong>on</strong>. Unused recovery codes: {{unused_recovery_codes}}.</p>
<p><a href="/totp/enrol">Re-enrol your authenticator</a> (this replaces your recovery codes).</p>
<form method="post" action="/account/recovery-codes">
{{{csrf_input}}}
<p><button type="submit">Regenerate recovery codes</button></p>
</form>
{{/totp_enabled}}{{^totp_enabled}}<p>Two-factor authentication is <strong>off</strong>.</p>
<p><a class="primary" href="/totp/enrol">Set up an authenticator app &rarr;</a></p>
{{/totp_enabled}}<form method="post" action="/logout">
{{{csrf_input}}}
<p><button type="submit">Sign out</button></p>
</form>
</div>
<div class="card">
<h2>Connection</h2>
{{#connected}}<p><strong>Connected.</strong> Your tool calls act on your configured upstream instance.</p>
<p><a href="{{settings_path}}">Manage connection</a></p>
{{/connected}}{{^connected}}<p>Not connected yet: your tool calls have nothing to act on until you connect an upstream instance.</p>
<p><a class="primary" href="{{settings_path}}">Connect &rarr;</a></p>
{{/connected}}</div>
<div class="card">
<h2>Change password</h2>
<form method="post" action="/account/password">
{{{csrf_input}}}
<p><label for="current_password">Current password</label><br><input type="password" id="current_password" name="current_password" autocomplete="current-password" required></p>
<p><label for="new_password">New password</label><br><input type="password" id="new_password" name="new_password" autocomplete="new-password" required></p>
<p><label for="new_password_confirm">Confirm new password</label><br><input type="password" id="new_password_confirm" name="new_password_confirm" autocomplete="new-password" required></p>
<p class="muted">At least {{min_length}} characters.</p>
<p><button type="submit" class="primary">Change password</button></p>
</form>
</div>
<div class="card">
<h2>Delete account</h2>
<p class="muted">This permanently removes your account, your upstream connection, and every issued access token. It cannot be undone.</p>
<form method="post" action="/account/delete">
{{{csrf_input}}}
<p><label for="delete_password">Confirm with your password</label><br><input type="password" id="delete_password" name="password" autocomplete="current-password" required></p>
<p><button type="submit">Delete my account</button></p>
</form>
</div>)html";

// The hidden anti-forgery input, built here so that the token is escaped once.
std::string csrf_input(const std::string& token) {
  // Escaping the token keeps a quote or angle bracket in it from ending the value attribute,
  // because the templates insert the result raw.
  std::string out(k_csrf_input);
  const std::string marker = "{{csrf_token}}";
  out.replace(out.find(marker), marker.size(), escape_html(token));
  return out;
}

// An empty text sets the flag to false, which drops the whole section; any other text sets it to
// true. The text goes in unescaped, since its double-brace tag escapes it at rendering, and
// escaping here as well would show entities to the user.
void set_message(Values& values, const char* flag, const char* key, const std::string& text) {
  values.set(flag, !text.empty());
  values.set(key, text);
}

}  // namespace

Page LoginTemplate::page() const {
  Values values;
  set_message(values, "has_error", "error", error);
  values.set("csrf_input", csrf_input(csrf_token));
  return Page{"Sign in", std::string(k_login), std::move(values)};
}

Page SignupTemplate::page() const {
  Values values;
  set_message(values, "has_error", "error", error);
  // Numbers are set as text, because mustache data has no number type.
  values.set("min_length", std::to_string(min_password_length));
  values.set("csrf_input", csrf_input(csrf_token));
  return Page{"Create an account", std::string(k_signup), std::move(values)};
}

Page TotpEnrolTemplate::page() const {
  Values values;
  set_message(values, "has_error", "error", error);
  values.set("secret", secret);
  values.set("otpauth_uri", otpauth_uri);
  values.set("csrf_input", csrf_input(csrf_token));
  // The flag follows the presence of the token, not its content. The empty fallback below is never
  // printed, as a missing token also turns the section off.
  values.set("reenrol", reenrol_token.has_value());
  values.set("reenrol_token", reenrol_token.value_or(""));
  return Page{"Set up two-factor authentication", std::string(k_totp_enrol), std::move(values)};
}

Page TotpReenrolTemplate::page() const {
  Values values;
  values.set("csrf_input", csrf_input(csrf_token));
  return Page{"Set up two-factor authentication", std::string(k_totp_reenrol), std::move(values)};
}

Page TotpVerifyTemplate::page() const {
  Values values;
  set_message(values, "has_error", "error", error);
  values.set("csrf_input", csrf_input(csrf_token));
  return Page{"Two-factor authentication", std::string(k_totp_verify), std::move(values)};
}

Page RecoveryCodesTemplate::page() const {
  Values values;
  // A default Values is an object, so the list type has to be named before push_back can add
  // entries.
  Values list{Values::type::list};
  for (const auto& code : codes) {
    list.push_back(Values(code));
  }
  values.set("codes", list);
  values.set("continue_to", continue_to);
  return Page{"Recovery codes", std::string(k_recovery_codes), std::move(values)};
}

// Sets each name whatever the account's state and leaves the choice to the template:
// unused_recovery_codes, for one, is filled in even when the second factor is off and its block is
// dropped. Notice and error have separate flags, so both can appear at once.
Page AccountTemplate::page() const {
  Values values;
  values.set("email", email);
  values.set("settings_path", settings_path);
  set_message(values, "has_notice", "notice", notice);
  set_message(values, "has_error", "error", error);
  values.set("unused_recovery_codes", std::to_string(unused_recovery_codes));
  values.set("min_length", std::to_string(min_password_length));
  values.set("is_admin", is_admin);
  values.set("totp_enabled", totp_enabled);
  values.set("connected", connected);
  values.set("csrf_input", csrf_input(csrf_token));
  return Page{"Account", std::string(k_account), std::move(values)};
}

}  // namespace gatekit::web::templates
