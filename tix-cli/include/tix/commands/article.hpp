#pragma once
// `tix article`: knowledge-base articles as local Markdown files with a YAML front matter
// (tix/commands/article/frontmatter.hpp): list, inspect, pull, push, create, delete.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <tix/cli/bind.hpp>
#include <tix/commands/article/frontmatter.hpp>
#include <tix/commands/context.hpp>
#include <youtrack_client/models/article.hpp>

namespace tix::commands::article {

// The group's table of subcommands.
cli::Row row();

// The readable id when there is one, else the entity id.
std::string display_id(const youtrack_client::models::Article& article);
std::string display_id(const youtrack_client::models::ArticleRef& ref);

// The whole file as text; fails with the context "read <path>" (also for invalid UTF-8).
std::string read_text_file(const std::filesystem::path& path);

namespace list {
struct ArticleListArgs {
  std::optional<std::string> project;
  std::optional<std::string> query;
  std::optional<std::uint32_t> top;
  bool json = false;
  friend bool operator==(const ArticleListArgs&, const ArticleListArgs&) = default;
};
cli::Row row();
void run(const ArticleListArgs& args, Context& context);
}  // namespace list

namespace inspect {
struct ArticleInspectArgs {
  std::string article_id;
  bool full = false;
  bool json = false;
  friend bool operator==(const ArticleInspectArgs&, const ArticleInspectArgs&) = default;
};
cli::Row row();
void run(const ArticleInspectArgs& args, Context& context);
// The text view: title line, fields, and the content (its first 20 lines unless `full`).
void render(const youtrack_client::models::Article& article, bool full, std::ostream& out);
// Two blanks, the label and its colon padded to 12 columns, a blank, then the value ("N/A"
// when it is empty).
void print_field(std::string_view label, std::string_view value, std::ostream& out);
}  // namespace inspect

namespace pull {
struct ArticlePullArgs {
  std::string article_id;
  std::optional<std::filesystem::path> out;
  bool overwrite = false;
  friend bool operator==(const ArticlePullArgs&, const ArticlePullArgs&) = default;
};
cli::Row row();
void run(const ArticlePullArgs& args, Context& context);
// "<display id>.md" in the current directory; refuses a display id that is no plain file name
// ("/" or NUL inside, "." or "..") and asks for --out.
std::filesystem::path default_path(const youtrack_client::models::Article& article);
}  // namespace pull

namespace push {
struct ArticlePushArgs {
  std::filesystem::path file;
  bool ignore_stale = false;
  bool json = false;
  friend bool operator==(const ArticlePushArgs&, const ArticlePushArgs&) = default;
};
cli::Row row();
void run(const ArticlePushArgs& args, Context& context);
// Replaces the file's whole text; fails with the context "rewrite <path>".
void write_back(const std::filesystem::path& path, std::string_view text);
}  // namespace push

namespace create {
struct ArticleCreateArgs {
  std::filesystem::path file;
  std::optional<std::string> project;
  std::optional<std::string> parent;
  std::optional<std::string> summary;
  bool json = false;
  friend bool operator==(const ArticleCreateArgs&, const ArticleCreateArgs&) = default;
};
cli::Row row();
void run(const ArticleCreateArgs& args, Context& context);

using MaybeFrontmatter = std::optional<frontmatter::ArticleFrontmatter>;
// A non-empty --project, else the front matter's non-empty `project`; else an error.
std::string resolve_project(const ArticleCreateArgs& args, const MaybeFrontmatter& front_matter);
// A non-empty --parent, else the front matter's non-empty `parent`, else none.
std::optional<std::string> resolve_parent(const ArticleCreateArgs& args,
                                          const MaybeFrontmatter& front_matter);
// A non-blank --summary, else a non-blank front matter `summary`, else the first "# " heading
// among the body's first 50 lines (trimmed); else an error.
std::string resolve_summary(const ArticleCreateArgs& args, const MaybeFrontmatter& front_matter,
                            std::string_view body);
// Replaces the file's whole text; fails with the context "rewrite <path>".
void write_back(const std::filesystem::path& path, std::string_view text);
}  // namespace create

namespace delete_cmd {
struct ArticleDeleteArgs {
  std::string article_id;
  bool yes = false;
  friend bool operator==(const ArticleDeleteArgs&, const ArticleDeleteArgs&) = default;
};
cli::Row row();
void run(const ArticleDeleteArgs& args, Context& context);
}  // namespace delete_cmd

}  // namespace tix::commands::article
