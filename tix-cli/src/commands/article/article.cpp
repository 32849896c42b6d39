/*
 * Puts the article subcommands together under one group row and supplies two helpers they share:
 * picking the id to show to people and loading a local text file with a UTF-8 check.
 */
#include <tix/commands/article.hpp>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/text_input.hpp>

namespace tix::commands::article {

cli::Row row() {
  return cli::group(
      "article", "Manage YouTrack Knowledge Base articles (pull / edit / push as Markdown)",
      {list::row(), inspect::row(), pull::row(), push::row(), create::row(), delete_cmd::row()});
}

std::string display_id(const youtrack_client::models::Article& article) {
  return article.id_readable.empty() ? article.id : article.id_readable;
}

std::string display_id(const youtrack_client::models::ArticleRef& ref) {
  return ref.id_readable.empty() ? ref.id : ref.id_readable;
}

std::string read_text_file(const std::filesystem::path& path) {
  // Both steps run inside the context wrapper, so a failed read and a failed UTF-8 check are each
  // reported against the path.
  return common::with_context_lazy([&] { return fmt::format("read {}", path.string()); },
                                   [&] {
                                     std::string text = text_input::read_file(path);
                                     text_input::require_utf8(text);
                                     return text;
                                   });
}

}  // namespace tix::commands::article
