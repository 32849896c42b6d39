#pragma once
// The consent page of the authorization endpoint.

#include <string>
#include <vector>

#include <gatekit/web/templates.hpp>

namespace gatekit::web::templates {

struct HiddenField {
  std::string name;
  std::string value;
};

struct ConsentTemplate {
  std::string client_name;
  std::string scope;
  std::vector<HiddenField> hidden_fields;

  // "Authorize - MCP": who asks, for which scope, and a form that posts the fields back to
  // /authorize with the button pressed as `consent`.
  Page page() const;
};

}  // namespace gatekit::web::templates
