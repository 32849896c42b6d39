#pragma once
// The article file: a "---" line, a YAML front matter naming the article and its state at the
// last pull or push, a "---" line, one empty line and the Markdown body. These routines work
// on text in memory; the commands do the file I/O.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <youtrack_client/models/article.hpp>

namespace tix::commands::article::frontmatter {

struct ArticleFrontmatter {
  std::string id;
  std::string id_readable;
  std::string summary;
  std::string project;  // short name; empty when the article has none
  std::string parent;   // entity id of the parent article; empty when none
  std::vector<std::string> tags;
  std::int64_t updated = 0;    // epoch milliseconds, as YouTrack reported it
  std::string content_sha256;  // sha256_hex of the content YouTrack returned

  static ArticleFrontmatter from_article(const youtrack_client::models::Article& article);

  friend bool operator==(const ArticleFrontmatter&, const ArticleFrontmatter&) = default;
};

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The whole file text: fences, the keys in declaration order, an empty line, then `body`
// exactly as given. Every text value reads back as the same text; look-alikes of nulls,
// booleans and numbers are single-quoted. Fails with the context "serialize frontmatter".
std::string write(const ArticleFrontmatter& front_matter, std::string_view body);

struct ArticleFile {
  ArticleFrontmatter front_matter;
  std::string body;
};

// Splits a file text written by write() (LF or CRLF line ends). Missing keys take their
// defaults and unknown keys are skipped; a repeated key, a value of the wrong kind or broken
// YAML fails with the context "parse YAML frontmatter".
ArticleFile read(std::string_view text);

}  // namespace tix::commands::article::frontmatter
