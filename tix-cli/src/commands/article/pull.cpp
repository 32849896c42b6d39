/*
 * Downloads one article and writes it as a local file made of frontmatter and the content. The
 * article is fetched first because the default file name comes from its id. An existing file is
 * refused unless --overwrite is given, both by an early check and again at the moment of writing.
 */
#include <tix/commands/article.hpp>

#include <filesystem>
#include <ostream>
#include <system_error>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/files.hpp>
#include <youtrack_client/api/articles.hpp>

namespace tix::commands::article::pull {

namespace fs = std::filesystem;

namespace {

// Shared by the early check and the failed create, so the user sees the same advice either way.
[[noreturn]] void already_exists(const fs::path& path) {
  common::fail("{} already exists; pass --overwrite to replace it", path.string());
}

}  // namespace

cli::Row row() {
  return cli::leaf<ArticlePullArgs>(
             "pull", "Download one article to a local Markdown file with YAML frontmatter", run)
      .arg(cli::positional(&ArticlePullArgs::article_id, "ARTICLE_ID", "").required_())
      .arg(cli::option(&ArticlePullArgs::out, "out", "OUT",
                       "Output path. Default: ./<id>.md in the current directory"))
      .arg(cli::flag(&ArticlePullArgs::overwrite, "overwrite",
                     "Overwrite the output file if it already exists"));
}

// An article shown as "ABC-A-1" goes to "ABC-A-1.md".
fs::path default_path(const youtrack_client::models::Article& article) {
  const std::string id = display_id(article);
  // The id comes from the server: it must stay one name in the current directory.
  if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos || id == "." ||
      id == "..") {
    common::fail("article id {:?} cannot name a file in the current directory; pass --out <path>",
                 id);
  }
  return fs::path(id + ".md");
}

void run(const ArticlePullArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const auto article = common::with_context_lazy(
      [&] { return fmt::format("fetch article {}", args.article_id); },
      [&] { return youtrack_client::api::get_article(client, args.article_id); });
  // A path given with --out is used as it is; the id check applies just to the derived name.
  const fs::path path = args.out ? *args.out : default_path(article);
  // Sits after the fetch but before the check for an existing file, so a dry run does not report a
  // conflict.
  if (context.dry_run) {
    if (!context.quiet) {
      out << fmt::format("DRY-RUN: would write article {} to {}\n", display_id(article),
                         path.string());
    }
    return;
  }
  if (!args.overwrite) {
    std::error_code ec;
    // Looks at the link itself, so even a dangling symlink counts as existing. If the lookup
    // fails, the decision is left to create_new_file.
    const auto status = fs::symlink_status(path, ec);
    if (!ec && status.type() != fs::file_type::not_found) {
      already_exists(path);
    }
  }
  const std::string text =
      frontmatter::write(frontmatter::ArticleFrontmatter::from_article(article), article.content);
  try {
    common::with_context_lazy([&] { return fmt::format("write {}", path.string()); },
                              [&] {
                                if (args.overwrite) {
                                  files::replace_file(path, text);
                                } else {
                                  files::create_new_file(path, text);
                                }
                              });
  } catch (const files::AlreadyExists&) {
    already_exists(path);  // appeared since the check above
  }
  if (!context.quiet) {
    out << fmt::format("Pulled article {} to {}\n", display_id(article), path.string());
  }
}

}  // namespace tix::commands::article::pull
