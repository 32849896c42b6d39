/*
 * Builds the page that asks the user to let a client act for them. The caller's hidden fields
 * travel through the form unchanged and return with the post to /authorize, along with the
 * decision.
 */
#include <gatekit/web/templates/consent.hpp>

namespace gatekit::web::templates {

namespace {

// Both buttons share the name consent, and a browser sends only the pressed one, so the post says
// either granted or denied.
constexpr std::string_view k_consent_content = R"html(<h1>Authorize access</h1>
<div class="card">
<p><span class="primary">{{client_name}}</span> is requesting access to act on your behalf.</p>
<p class="muted">Scope: <code>{{scope}}</code></p>
<form method="post" action="/authorize">
{{#hidden_fields}}<input type="hidden" name="{{name}}" value="{{value}}">
{{/hidden_fields}}<button type="submit" name="consent" value="granted" class="primary">Authorize</button>
<button type="submit" name="consent" value="denied">Deny</button>
</form>
</div>)html";

}  // namespace

Page ConsentTemplate::page() const {
  Values fields{Values::type::list};
  for (const auto& field : hidden_fields) {
    Values item;
    item.set("name", field.name);
    item.set("value", field.value);
    fields.push_back(item);
  }
  Values values;
  values.set("client_name", client_name);
  values.set("scope", scope);
  values.set("hidden_fields", fields);
  return Page{"Authorize", std::string(k_consent_content), std::move(values)};
}

}  // namespace gatekit::web::templates
