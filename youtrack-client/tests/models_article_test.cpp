// Knowledge-base articles.

#include <gtest/gtest.h>
#include <youtrack_client/models/article.hpp>

#include "json_cases.hpp"

namespace {

namespace models = youtrack_client::models;
using tix_json_test::Case;

// Reads articles from JSON and compares what is written back, or the error message, with a table
// of cases. This constant is the full output of an article with nothing set, and three rows share
// it: an empty object, an empty array, and an object whose references and tags are null. A change
// to the article's written fields, their order or their defaults therefore has to be made here and
// in the two longer rows.
const char* const k_empty_article =
    R"({"id":"","idReadable":"","summary":"","content":"","updated":0,"created":0,)"
    R"("hasChildren":false,"parentArticle":null,"project":null,"tags":[],"visibility":null,)"
    R"("reporter":null})";

class ArticleRecords : public ::testing::TestWithParam<Case> {};
TEST_P(ArticleRecords, RoundTrip) {
  tix_json_test::check_case<models::Article>(GetParam());
}

// Visibility passes through as received: its $type stays and the group keeps name before id,
// whereas the $type of a tag is dropped and its null id becomes empty text. An empty parentArticle
// object stays a record with empty fields and does not turn into null. Null is accepted for the
// tags list but not for an element of it, nor for updated or hasChildren. A null tags still counts
// as seen, so the second key fails where it ends, at column 19.
INSTANTIATE_TEST_SUITE_P(
    Models, ArticleRecords,
    ::testing::Values(
        Case{"Empty", "{}", k_empty_article}, Case{"EmptyPositional", "[]", k_empty_article},
        Case{"Listing",
             R"({"id":"1","idReadable":"KB-1","summary":"S","updated":7,
                 "parentArticle":{"id":"0","idReadable":"KB-0","summary":"P"},
                 "project":{"id":"p","shortName":"KB","name":"Knowledge"}})",
             R"({"id":"1","idReadable":"KB-1","summary":"S","content":"","updated":7,"created":0,
                 "hasChildren":false,"parentArticle":{"id":"0","idReadable":"KB-0","summary":"P"},
                 "project":{"id":"p","shortName":"KB","name":"Knowledge"},"tags":[],
                 "visibility":null,"reporter":null})"},
        Case{
            "FullKeepsVisibility",
            R"({"content":"# T","created":1,"hasChildren":true,"tags":[{"id":null,"name":"x","$type":"Tag"}],
                 "visibility":{"$type":"LimitedVisibility","permittedGroups":[{"name":"g","id":"1"}]},
                 "reporter":{"login":"a","fullName":"A"},"parentArticle":{}})",
            R"({"id":"","idReadable":"","summary":"","content":"# T","updated":0,"created":1,
                 "hasChildren":true,"parentArticle":{"id":"","idReadable":"","summary":""},
                 "project":null,"tags":[{"id":"","name":"x"}],
                 "visibility":{"$type":"LimitedVisibility","permittedGroups":[{"name":"g","id":"1"}]},
                 "reporter":{"login":"a","fullName":"A"}})"},
        Case{"NullTagsAndRefs",
             R"({"tags":null,"parentArticle":null,"visibility":null,"reporter":null})",
             k_empty_article},
        Case{"NullTagElement", R"({"tags":[null]})",
             "error: invalid type: null, expected struct ArticleTag at line 1 column 13"},
        Case{"NullUpdated", R"({"updated":null})",
             "error: invalid type: null, expected i64 at line 1 column 15"},
        Case{"NullHasChildren", R"({"hasChildren":null})",
             "error: invalid type: null, expected a boolean at line 1 column 19"},
        Case{"TagsTwiceAfterNull", R"({"tags":null,"tags":[]})",
             "error: duplicate field `tags` at line 1 column 19", "-"},
        Case{"ReporterText", R"({"reporter":"a"})",
             "error: invalid type: string \"a\", expected struct Author at line 1 column 15"}),
    tix_json_test::case_name);

}  // namespace
