/*
 * Deletes one article by id: builds the request path, stops at a dry run, asks for confirmation,
 * then sends the DELETE.
 */
#include <tix/commands/article.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/core.hpp>

namespace tix::commands::article::delete_cmd {

cli::Row row() {
  return cli::leaf<ArticleDeleteArgs>("delete", "Delete an article", run)
      .arg(cli::positional(&ArticleDeleteArgs::article_id, "ARTICLE_ID", "").required_())
      .arg(cli::flag(&ArticleDeleteArgs::yes, "yes", "Skip the confirmation prompt").short_('y'));
}

void run(const ArticleDeleteArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  // An empty id would reach the create endpoint and ".." another resource.
  const std::string path = "/api/articles/" + youtrack_client::api::path_id(args.article_id);
  // Comes before the prompt, so a dry run neither asks a question nor sends the request. The path
  // is already built by then, so any error path_id raises shows up in a dry run too.
  if (context.dry_run) {
    if (!context.quiet) {
      out << fmt::format("DRY-RUN: would DELETE /api/articles/{}\n", args.article_id);
    }
    return;
  }
  // Declining returns normally, without an error, and no further message is printed here.
  if (!output::confirm(fmt::format("Delete article {}? [y/N] ", args.article_id), args.yes, false,
                       context.in, out)) {
    return;
  }
  common::with_context_lazy([&] { return fmt::format("delete article {}", args.article_id); },
                            [&] { client.delete_ignore(path); });
  if (!context.quiet) {
    out << fmt::format("Deleted article {}.\n", args.article_id);
  }
}

}  // namespace tix::commands::article::delete_cmd
