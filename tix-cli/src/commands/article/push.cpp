/*
 * Sends an edited local article file back to the server. The frontmatter supplies the article id,
 * the summary, the time of the snapshot and a hash of the body; run uses them to refuse a push
 * over a newer remote article and to skip one that changes nothing. After a successful update the
 * local file is rewritten with frontmatter taken from the server's answer, ready for the next
 * push.
 */
#include <tix/commands/article.hpp>

#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/files.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/articles.hpp>
#include <youtrack_client/api/core.hpp>

namespace tix::commands::article::push {

cli::Row row() {
  return cli::leaf<ArticlePushArgs>("push",
                                    "Push edits from a local Markdown file back to YouTrack", run)
      .arg(cli::positional(&ArticlePushArgs::file, "FILE",
                           "Markdown file produced by `tix article pull` (or `create`)")
               .required_())
      .arg(cli::flag(&ArticlePushArgs::ignore_stale, "ignore-stale",
                     "Push even when the remote `updated` is newer than the local snapshot "
                     "(default: refuse, to avoid clobbering a concurrent edit). The flag is "
                     "`--ignore-stale` rather than `--force` to match the no-force-flag rule"))
      .arg(cli::flag(&ArticlePushArgs::json, "json", "Emit JSON instead of a status line"));
}

void write_back(const std::filesystem::path& path, std::string_view text) {
  common::with_context_lazy([&] { return fmt::format("rewrite {}", path.string()); },
                            [&] { files::replace_file(path, text); });
}

void run(const ArticlePushArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const std::string path = args.file.string();
  const std::string text = read_text_file(args.file);
  const auto file =
      common::with_context_lazy([&] { return fmt::format("parse frontmatter in {}", path); },
                                [&] { return frontmatter::read(text); });
  const auto& local = file.front_matter;
  if (local.id.empty()) {
    throw common::Error(
        "frontmatter is missing `id:`; cannot push without an article id. Use `tix article "
        "create` for new articles.");
  }
  static_cast<void>(youtrack_client::api::path_id(local.id));  // refuses "." and ".." early
  // Compares the body with the hash stored in the frontmatter, so a local edit is detected without
  // the remote text.
  const bool body_unchanged = frontmatter::sha256_hex(file.body) == local.content_sha256;
  // Returns before the remote article is fetched, so a dry run makes no stale check.
  if (context.dry_run) {
    if (!context.quiet) {
      if (body_unchanged) {
        out << fmt::format("DRY-RUN: body unchanged for {} ({}); would skip POST\n", local.id,
                           path);
      } else {
        out << fmt::format("DRY-RUN: would POST /api/articles/{} with updated content from {}\n",
                           local.id, path);
      }
    }
    return;
  }
  const auto remote = common::with_context_lazy(
      [&] { return fmt::format("fetch remote article {} for stale check", local.id); },
      [&] { return youtrack_client::api::get_article(client, local.id); });
  // Equal times pass: with a local time of 1000, a remote 1000 is accepted and 1001 is refused.
  // This must come before the update, which would replace the newer remote text.
  if (remote.updated > local.updated && !args.ignore_stale) {
    common::fail(
        "remote article {} was updated after local snapshot (remote: {}, local: {}); pass "
        "--ignore-stale to push anyway",
        local.id, remote.updated, local.updated);
  }
  // The summary is compared as well, so changing just the summary in the frontmatter still leads
  // to a push.
  if (body_unchanged && local.summary == remote.summary) {
    if (!context.quiet) {
      out << fmt::format("No changes to push for {} ({}).\n", local.id, path);
    }
    return;
  }
  const auto updated = common::with_context_lazy(
      [&] { return fmt::format("update article {}", local.id); },
      [&] {
        return youtrack_client::api::update_article(client, local.id, local.summary, file.body);
      });
  // Keeps the local body but takes the frontmatter from the answer. The next push then measures
  // staleness from this update; with the old time left in place, the user's own push could look
  // like someone else's edit.
  write_back(args.file,
             frontmatter::write(frontmatter::ArticleFrontmatter::from_article(updated), file.body));
  if (args.json) {
    output::Json result = output::Json::object();
    result["action"] = "article_push";
    result["id"] = updated.id;
    result["id_readable"] = updated.id_readable;
    result["summary"] = updated.summary;
    result["updated"] = updated.updated;
    result["file"] = path;
    result["ok"] = true;
    output::print_json(result, out);
  } else if (!context.quiet) {
    // The size is in bytes, so a body with non-ASCII UTF-8 text counts higher than its number of
    // characters.
    out << fmt::format("Pushed {} ({} bytes) to {}.\n", path, file.body.size(),
                       updated.id_readable);
  }
}

}  // namespace tix::commands::article::push
