/*
 * Shows one article in the terminal. The run function fetches it by id and either prints it as
 * JSON or hands it to render, which writes a heading, a block of aligned fields and then the
 * content. The content is split into lines so that it can be cut to a preview, with a closing note
 * on how much was left out.
 */
#include <tix/commands/article.hpp>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/articles.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/output.hpp>

namespace tix::commands::article::inspect {

namespace {

// The help text of --full states this number too, so change both together.
constexpr std::size_t k_preview_lines = 20;

// Lines as an editor counts them: "\n" or "\r\n" ends a line, a final line end starts none.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\n\nb\n" gives "a", ""
  // and "b"; empty text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace

cli::Row row() {
  return cli::leaf<ArticleInspectArgs>("inspect",
                                       "Inspect a single article (metadata + content preview)", run)
      .arg(cli::positional(&ArticleInspectArgs::article_id, "ARTICLE_ID", "").required_())
      .arg(cli::flag(&ArticleInspectArgs::full, "full",
                     "Print the full content body (default: first 20 lines)"))
      .arg(
          cli::flag(&ArticleInspectArgs::json, "json", "Emit JSON instead of a formatted summary"));
}

void run(const ArticleInspectArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  const auto article = common::with_context_lazy(
      [&] { return fmt::format("inspect article {}", args.article_id); },
      [&] { return youtrack_client::api::get_article(client, args.article_id); });
  // --full plays no part here; it matters for the formatted summary alone.
  if (args.json) {
    output::print_json(youtrack_client::json::to_value(article), context.out);
    return;
  }
  render(article, args.full, context.out);
}

// The colon is joined to the label before padding. "Internal ID:" fills the 12 columns exactly, so
// a longer label would push its value out of line.
void print_field(std::string_view label, std::string_view value, std::ostream& out) {
  out << fmt::format("  {:<12} {}\n", fmt::format("{}:", label), value.empty() ? "N/A" : value);
}

void render(const youtrack_client::models::Article& article, bool full, std::ostream& out) {
  out << fmt::format("{}: {}\n", display_id(article), article.summary);
  out << "\nFields:\n";
  std::string project = "N/A";
  if (article.project) {
    project = article.project->name.empty()
                  ? article.project->short_name
                  : fmt::format("{} ({})", article.project->name, article.project->short_name);
  }
  std::string parent = "N/A";
  if (article.parent_article) {
    const auto& p = *article.parent_article;
    parent = p.summary.empty() ? display_id(p) : fmt::format("{} ({})", display_id(p), p.summary);
  }
  std::string tags;
  for (const auto& tag : article.tags) {
    // The separator depends on what has been gathered so far: tags "a" and "b" become "a, b", and
    // no tags leave an empty string that print_field shows as N/A.
    tags += (tags.empty() ? "" : ", ") + tag.name;
  }
  print_field("Project", project, out);
  print_field("Parent", parent, out);
  print_field("Updated", youtrack_client::output::format_millis(article.updated), out);
  print_field("Created", youtrack_client::output::format_millis(article.created), out);
  print_field("Tags", tags, out);
  print_field("Internal ID", article.id, out);
  out << "\nContent:\n";
  if (article.content.empty()) {
    out << "  (empty)\n";
    return;
  }
  const auto lines = lines_of(article.content);
  // With 25 lines and no --full, 20 are shown and the note below reports 5 more. With --full both
  // counts are equal and the note is skipped.
  const std::size_t shown = full ? lines.size() : std::min(lines.size(), k_preview_lines);
  for (std::size_t i = 0; i < shown; ++i) {
    out << "  " << lines[i] << '\n';
  }
  if (shown < lines.size()) {
    out << fmt::format(
        "  ... ({} more lines, pass --full or `tix article pull` to read the rest)\n",
        lines.size() - shown);
  }
}

}  // namespace tix::commands::article::inspect
