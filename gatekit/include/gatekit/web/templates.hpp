#pragma once
// Every HTML page is a mustache template of the main element's content, rendered inside the one
// layout. Every value a template inserts with {{name}} is HTML-escaped ("&", "<", ">", '"' and
// "'"); {{{name}}} inserts markup and is for values the page's own code built.

#include <string>
#include <string_view>

#include <kainjow/mustache.hpp>

#include <gatekit/web/http.hpp>

namespace gatekit::web::templates {

using Values = kainjow::mustache::data;

inline constexpr std::string_view k_title_suffix = " - MCP";

struct Page {
  std::string title;    // the page's own title; the document title adds title_suffix
  std::string content;  // mustache template of what stands in <main>
  Values values;
  std::string title_suffix = std::string(k_title_suffix);
};

// Escapes as every inserted value is escaped.
std::string escape_html(std::string_view text);

// The page as an HTML response with this status, the security headers of every page (no
// framing, no content sniffing). A page that cannot be produced logs "template render failed"
// (target "gatekit::web::templates") and answers a bare 500 "Internal Server Error" instead.
Response render(http::status status, const Page& page);

// The error page: the status code as title and heading, the message in a card.
Response error_page(http::status status, std::string_view message);

}  // namespace gatekit::web::templates
