/*
 * Renders pages to HTML responses. render() works in two passes: it fills the page's own template,
 * escaping values on the way, and then places that finished HTML raw into the shared layout.
 * error_page() goes through the same path with a small template of its own. Any exception during
 * rendering is logged and answered with a plain 500.
 */
#include <gatekit/web/templates.hpp>

#include <stdexcept>

#include <boost/beast/http/field.hpp>

#include <common/log.hpp>

namespace gatekit::web::templates {

namespace mustache = kainjow::mustache;

namespace {

constexpr std::string_view k_target = "gatekit::web::templates";

// content takes triple braces because it is already rendered; the title is still plain text and
// gets escaped. The single braces of the stylesheet mean nothing to mustache, but two opening ones
// in a row would start a tag.
constexpr std::string_view k_layout = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}}</title>
<style>
:root { color-scheme: light dark; }
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; line-height: 1.5; margin: 0 auto; padding: 2rem; max-width: 60rem; }
h1 { font-size: 1.5rem; }
h2 { font-size: 1.15rem; margin-top: 2rem; border-bottom: 1px solid rgba(128, 128, 128, 0.35); padding-bottom: 0.25rem; }
table { border-collapse: collapse; width: 100%; margin: 0.5rem 0; }
th, td { text-align: left; padding: 0.4rem 0.6rem; border-bottom: 1px solid rgba(128, 128, 128, 0.35); }
th { font-weight: 600; }
form.inline { display: inline; margin: 0; }
input[type="text"], input[type="email"], input[type="password"] { padding: 0.3rem 0.4rem; min-width: 12rem; }
.error { color: #b00020; font-weight: 600; }
button { padding: 0.35rem 0.75rem; cursor: pointer; }
.muted { color: rgba(128, 128, 128, 0.9); }
.row-actions form { margin: 0; }
.card { border: 1px solid rgba(128, 128, 128, 0.35); border-radius: 0.5rem; padding: 1.5rem; margin-top: 1rem; }
.primary { font-weight: 600; }
code { background: rgba(128, 128, 128, 0.15); padding: 0.05rem 0.3rem; border-radius: 0.25rem; }
</style>
</head>
<body>
<main>
{{{content}}}
</main>
</body>
</html>
)html";

constexpr std::string_view k_error_content = R"html(<h1>{{status}}</h1>
<div class="card"><p>{{message}}</p></div>)html";

std::string render_template(std::string_view text, const Values& values) {
  mustache::mustache tmpl{std::string(text)};
  // Makes the tags escape exactly as escape_html() does, the function that page code also calls
  // for the HTML it builds by hand.
  tmpl.set_custom_escape([](const std::string& s) { return escape_html(s); });
  if (!tmpl.is_valid()) {
    throw std::runtime_error(tmpl.error_message());
  }
  std::string out = tmpl.render(values);
  // The first check catches a template that doesn't parse; this one catches an error raised while
  // rendering.
  if (!tmpl.is_valid()) {
    throw std::runtime_error(tmpl.error_message());
  }
  return out;
}

void set_page_headers(Response& response) {
  // Both headers forbid showing the page in a frame; browsers that don't know frame-ancestors can
  // still follow the older one.
  response.message.set(http::field::x_frame_options, "DENY");
  response.message.set("Content-Security-Policy", "frame-ancestors 'none'");
  response.message.set("X-Content-Type-Options", "nosniff");
}

}  // namespace

// Goes through the text once, so the ampersands of entities it has written are not escaped again.
// Both kinds of quote are covered, which makes the result fit for attribute values too. UTF-8
// sequences pass unchanged, as their bytes never equal these ASCII characters.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#x27;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Response render(http::status status, const Page& page) {
  std::string html;
  try {
    Values layout;
    layout.set("title", page.title + page.title_suffix);
    layout.set("content", render_template(page.content, page.values));
    html = render_template(k_layout, layout);
  } catch (const std::exception& e) {
    common::log::error(k_target, "template render failed", {{"error", e.what()}});
    // Plain text on purpose: error_page() would come back to render() and could fail the same way
    // again.
    Response failed = text_response(http::status::internal_server_error, "Internal Server Error");
    failed.message.set("X-Content-Type-Options", "nosniff");
    return failed;
  }
  Response response;
  response.message.result(status);
  response.message.set(http::field::content_type, "text/html; charset=utf-8");
  set_page_headers(response);
  response.message.body() = std::move(html);
  return response;
}

Response error_page(http::status status, std::string_view message) {
  // The number serves as title and heading, so not_found gives 404 in both places.
  const std::string code = std::to_string(static_cast<unsigned>(status));
  Values values;
  values.set("status", code);
  values.set("message", std::string(message));
  return render(status, Page{code, std::string(k_error_content), std::move(values)});
}

}  // namespace gatekit::web::templates
