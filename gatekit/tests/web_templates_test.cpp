// Pages: the shared layout, escaping, the security headers and the error page.

#include <gatekit/web/templates.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace web = gatekit::web;
namespace templates = gatekit::web::templates;
using ::testing::HasSubstr;
using ::testing::Not;
using web::http::status;

namespace {

// Renders pages in memory and checks the answer's status, headers and parts of the HTML, with no
// server or database behind it. Three tests cover pages that can be produced: their layout, the
// escaping of inserted text and the head they share. The last one covers a template that cannot be
// rendered, where a log capture also shows the reason. `head_of` returns everything before
// `<body>`, or the whole page if that tag is absent.
std::string head_of(const std::string& html) {
  return html.substr(0, html.find("<body>"));
}

TEST(ErrorPage, ShowsTheStatusAsTitleAndHeadingAndTheMessageInACard) {
  const web::Response page =
      templates::error_page(status::forbidden, "Forbidden: administrator access is required.");
  EXPECT_EQ(page.status(), status::forbidden);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  const std::string& html = page.message.body();
  EXPECT_THAT(html, ::testing::StartsWith("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                          "<meta charset=\"utf-8\">\n"
                                          "<meta name=\"viewport\" content=\"width=device-width, "
                                          "initial-scale=1\">\n<title>403 - MCP</title>\n<style>"));
  EXPECT_THAT(html, HasSubstr("<main>\n<h1>403</h1>\n<div class=\"card\"><p>Forbidden: "
                              "administrator access is required.</p></div>\n</main>"));
  // The styles sit inline in the head, so the page must not load scripts or style sheets.
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_THAT(html, Not(HasSubstr("<link")));
}

TEST(Pages, EscapeEveryInsertedValueButNotTheirOwnMarkup) {
  templates::Values values;
  values.set("name", "<b>\"Tom\" & 'Jerry'</b>");
  const web::Response page = templates::render(
      status::ok, {"Tom & Jerry", "<p class=\"muted\">{{name}}</p>", std::move(values)});
  const std::string& html = page.message.body();
  EXPECT_THAT(html, HasSubstr("<title>Tom &amp; Jerry - MCP</title>"));
  // Escaping happens once: `&` becomes `&amp;`, not `&amp;amp;`, while the tags of the template
  // around `{{name}}` stay markup.
  EXPECT_THAT(html, HasSubstr("<p class=\"muted\">&lt;b&gt;&quot;Tom&quot; &amp; "
                              "&#x27;Jerry&#x27;&lt;/b&gt;</p>"));
  EXPECT_EQ(templates::error_page(status::bad_request, "<x> & y").message.body().find("<x>"),
            std::string::npos);
}

TEST(Pages, ShareOneHeadApartFromTheTitleAndCarryTheSecurityHeaders) {
  const web::Response form =
      templates::render(status::bad_request, {"Sign in", "<p class=\"error\">No.</p>", {}});
  const web::Response error =
      templates::error_page(status::internal_server_error, "Internal Server Error");
  // The fourth value replaces the usual title ending, so no ` - MCP` follows this title.
  const web::Response own =
      templates::render(status::ok, {"YouTrack instance - tixhub", "<h1>YouTrack</h1>", {}, ""});
  EXPECT_EQ(form.status(), status::bad_request);
  EXPECT_EQ(form.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_THAT(own.message.body(), HasSubstr("<title>YouTrack instance - tixhub</title>"));
  // Erases from `<title>` up to `</title>` and leaves the closing tag in each page, so equal heads
  // stay equal. Without a `<title>` the erase position would be npos and `erase` would throw,
  // failing the test.
  auto without_title = [](const web::Response& r) {
    std::string head = head_of(r.message.body());
    const auto start = head.find("<title>");
    return head.erase(start, head.find("</title>") - start);
  };
  EXPECT_EQ(without_title(form), without_title(error));
  EXPECT_EQ(without_title(form), without_title(own));
  for (const auto* page : {&form, &error, &own}) {
    EXPECT_EQ(page->header("X-Frame-Options"), "DENY");
    EXPECT_EQ(page->header("Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(page->header("X-Content-Type-Options"), "nosniff");
  }
}

TEST(Pages, ThatCannotBeProducedAnswerABare500AndSayWhy) {
  // The capture must exist before the render, or the event logged during it would be missed.
  gatekit_test::LogCapture logs("gatekit::web::templates=error");
  // The section `open` is never closed, so the requested 200 must give way to a plain-text 500
  // that keeps the cause out of the body.
  const web::Response page =
      templates::render(status::ok, {"Broken", "{{#open}} never closed", {}});
  EXPECT_EQ(page.status(), status::internal_server_error);
  EXPECT_EQ(page.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(page.message.body(), "Internal Server Error");
  const auto event = logs.only("template render failed");
  EXPECT_EQ(event["level"], "ERROR");
  EXPECT_FALSE(event["fields"]["error"].get<std::string>().empty());
}

}  // namespace
