/*
 * Runs fetch_all_pages against a scripted server and pins both the items it returns and the exact
 * requests it sends. The listing asks for 100 items at a time, raises $skip by 100 after a full
 * page and ends at the first shorter one. The failure tests cover an error response part way
 * through, a server that repeats a page, and a page cap. Those three expect an error instead of a
 * partial list.
 */
#include <youtrack_client/api/core.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {
namespace {

struct PagingCase {
  std::size_t total;
  // The sizes must add up to total, and only the last may be below 100, because a short page ends
  // the listing: {100, 100, 50} gives 250 items in three reads.
  std::vector<std::size_t> pages;  // sizes the server answers, in order
};

class PagingTest : public ApiTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, ReadsUntilAShortPage) {
  std::size_t next = 0;
  std::vector<std::string> expected;
  for (std::size_t p = 0; p < GetParam().pages.size(); ++p) {
    auto target = fmt::format("/api/things?fields=id&$top=100&$skip={}", p * 100);
    // Ids run on across pages, so the third page of the 250 case starts at id 200 and a lost,
    // repeated or reordered page shows up in the id check below.
    auto first = next;
    server.on("GET", target, Answer::json(200, array_of(GetParam().pages[p], [&](std::size_t i) {
                                            return Json{{"id", std::to_string(first + i)}};
                                          })));
    next += GetParam().pages[p];
    expected.push_back("GET " + target);
  }
  auto all = fetch_all_pages<Json>(client, "/api/things?fields=id");
  ASSERT_EQ(all.size(), GetParam().total);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]["id"], std::to_string(i));
  }
  // Comparing the whole log also proves that nothing is read after the short page. Exactly 100
  // items still take two reads, since only the empty second page shows that the first was the
  // last.
  EXPECT_EQ(sent(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PagingTest,
                         ::testing::Values(PagingCase{0, {0}}, PagingCase{99, {99}},
                                           PagingCase{100, {100, 0}},
                                           PagingCase{250, {100, 100, 50}}));

using PagingFailureTest = ApiTest;

TEST_F(PagingFailureTest, FailedSecondPageReturnsOnlyItsError) {
  server.on("GET", "/api/things?fields=id&$top=100&$skip=0",
            Answer::json(200, array_of(100, [](std::size_t) { return Json::object(); })));
  server.on("GET", "/api/things?fields=id&$top=100&$skip=100", Answer::json(403, "denied"));
  auto error = api_error_of([&] { fetch_all_pages<Json>(client, "/api/things?fields=id"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Client);
  EXPECT_EQ(error.http_status(), 403);
  EXPECT_EQ(error.message(),
            fmt::format("HTTP 403 from {}/api/things?fields=id&$top=100&$skip=100: denied",
                        server.base_url()));
}

// Servers whose pages never end: each stops with a message, after a bounded number of reads.
TEST_F(PagingFailureTest, PageThatRepeatsThePreviousOneStopsTheListing) {
  // Ignoring $skip: every page is the same 100 items.
  const std::string same = array_of(100, [](std::size_t i) {
    return Json{{"id", std::to_string(i)}};
  });
  server.on("GET", "/api/things?fields=id&$top=100&$skip=0", Answer::json(200, same));
  server.on("GET", "/api/things?fields=id&$top=100&$skip=100", Answer::json(200, same));
  auto error = api_error_of([&] { fetch_all_pages<Json>(client, "/api/things?fields=id"); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(),
            "the server answered /api/things?fields=id at $skip=100 with the same page as at "
            "$skip=0; it ignores $skip, so the listing stops here");
  EXPECT_EQ(sent().size(), 2U);
}

// The third argument lowers the cap to 3 so that three full pages reach it. Ids differ from page
// to page (0-99, 100-199, 200-299), which keeps the repeated-page check from ending the listing
// first.
TEST_F(PagingFailureTest, ListingPastThePageCapStops) {
  static_assert(k_max_pages * k_page_size >= 1000000, "room for an instance's every issue");
  for (std::size_t p = 0; p < 3; ++p) {
    server.on("GET", fmt::format("/api/things?fields=id&$top=100&$skip={}", p * 100),
              Answer::json(200, array_of(100, [&](std::size_t i) {
                             return Json{{"id", std::to_string(p * 100 + i)}};
                           })));
  }
  auto error = api_error_of([&] { fetch_all_pages<Json>(client, "/api/things?fields=id", 3); });
  EXPECT_EQ(error.kind(), ApiErrorKind::Invalid);
  EXPECT_EQ(error.message(),
            "stopped reading /api/things?fields=id after 3 pages (300 items): the server never "
            "sent a short page");
  EXPECT_EQ(sent().size(), 3U);
}

}  // namespace
}  // namespace youtrack_client::api::testing
