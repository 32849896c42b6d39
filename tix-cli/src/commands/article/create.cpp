/*
 * Publishes a local Markdown file as a new article and then rewrites that file with frontmatter
 * describing the result. run loads the file, splits off any frontmatter, and settles project,
 * parent and summary through the resolve functions, which prefer a non-empty option over the
 * file's own field. A dry run stops there, after those checks and before the request. The rewrite
 * has to come last because it records the id and other fields returned by the server.
 */
#include <tix/commands/article.hpp>

#include <cstddef>
#include <ostream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/text.hpp>
#include <tix/files.hpp>
#include <tix/output.hpp>
#include <youtrack_client/api/articles.hpp>

namespace tix::commands::article::create {

namespace {

using common::text::trim;

constexpr std::size_t k_heading_scan_lines = 50;

bool blank(std::string_view text) {
  return trim(text).empty();
}

// The line without its leading white space; empty for a blank line.
std::string_view trim_start(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty()) {
    return trimmed;
  }
  // trim yields a view into the same buffer, so the pointer difference is the count of leading
  // white space; the end of the line is kept as it is.
  return line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
}

// Examines one line per pass and returns the text of the first level-one heading, trimmed: "  #
// Plan " gives "Plan", while "## Plan" and a bare "# " are passed over.
std::optional<std::string> first_heading(std::string_view body) {
  std::size_t scanned = 0;
  while (!body.empty() && scanned < k_heading_scan_lines) {
    const auto nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    ++scanned;
    const std::string_view start = trim_start(line);
    if (start.starts_with("# ") && !blank(start.substr(2))) {
      return std::string(trim(start.substr(2)));
    }
    // The last line has no line feed to step over; npos + 1 would wrap to zero and leave body
    // unchanged.
    if (nl == std::string_view::npos) {
      break;
    }
    body.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

}  // namespace

cli::Row row() {
  return cli::leaf<ArticleCreateArgs>("create", "Create a new article from a local Markdown file",
                                      run)
      .arg(cli::positional(&ArticleCreateArgs::file, "FILE",
                           "Local Markdown file. Frontmatter is optional; if `project:` is set in "
                           "frontmatter and `--project` is omitted, the frontmatter wins")
               .required_())
      .arg(cli::option(&ArticleCreateArgs::project, "project", "PROJECT",
                       "Project short name. Overrides any `project:` in the file's frontmatter"))
      .arg(cli::option(&ArticleCreateArgs::parent, "parent", "PARENT",
                       "Parent article id (creates a nested article). Overrides `parent:` in the "
                       "file's frontmatter if both are present"))
      .arg(cli::option(&ArticleCreateArgs::summary, "summary", "SUMMARY",
                       "Override the `summary:` frontmatter field (or use the first H1 of the "
                       "body if no frontmatter exists)"))
      .arg(cli::flag(&ArticleCreateArgs::json, "json", "Emit JSON instead of a status line"));
}

std::string resolve_project(const ArticleCreateArgs& args, const MaybeFrontmatter& front_matter) {
  if (args.project && !args.project->empty()) {
    return *args.project;
  }
  if (front_matter && !front_matter->project.empty()) {
    return front_matter->project;
  }
  throw common::Error(
      "project short name is required: pass --project or set `project:` in the file's "
      "frontmatter");
}

// An empty --parent counts as absent, so it does not override a parent named in the file. Having
// no parent at all is valid, unlike a missing project, and yields nullopt.
std::optional<std::string> resolve_parent(const ArticleCreateArgs& args,
                                          const MaybeFrontmatter& front_matter) {
  if (args.parent && !args.parent->empty()) {
    return args.parent;
  }
  if (front_matter && !front_matter->parent.empty()) {
    return front_matter->parent;
  }
  return std::nullopt;
}

// Blankness is judged on trimmed text, but the chosen option or field is returned as written,
// surrounding spaces included; a heading comes back trimmed.
std::string resolve_summary(const ArticleCreateArgs& args, const MaybeFrontmatter& front_matter,
                            std::string_view body) {
  if (args.summary && !blank(*args.summary)) {
    return *args.summary;
  }
  if (front_matter && !blank(front_matter->summary)) {
    return front_matter->summary;
  }
  if (auto heading = first_heading(body)) {
    return std::move(*heading);
  }
  throw common::Error(
      "article summary is required: pass --summary, set `summary:` in the file's frontmatter, or "
      "start the body with a `# Heading` line");
}

void write_back(const std::filesystem::path& path, std::string_view text) {
  common::with_context_lazy([&] { return fmt::format("rewrite {}", path.string()); },
                            [&] { files::replace_file(path, text); });
}

void run(const ArticleCreateArgs& args, Context& context) {
  const auto active = context.load_active();
  const auto client = context.client(active.config);
  std::ostream& out = context.out;
  const std::string path = args.file.string();
  const std::string text = read_text_file(args.file);
  MaybeFrontmatter front_matter;
  std::string body;
  // The test skips leading white space, while frontmatter::read wants the fence at the very first
  // byte. A file with a blank line above its fence therefore fails here instead of having its
  // frontmatter published as body text.
  if (trim(text).starts_with("---")) {
    auto file =
        common::with_context_lazy([&] { return fmt::format("parse frontmatter in {}", path); },
                                  [&] { return frontmatter::read(text); });
    front_matter = std::move(file.front_matter);
    body = std::move(file.body);
  } else {
    body = text;
  }
  const std::string project = resolve_project(args, front_matter);
  const auto parent = resolve_parent(args, front_matter);
  const std::string summary = resolve_summary(args, front_matter, body);
  if (context.dry_run) {
    if (!context.quiet) {
      out << fmt::format("DRY-RUN: would POST /api/articles for project '{}' with summary '{}'\n",
                         project, summary);
    }
    return;
  }
  const auto created = common::with_context("create article", [&] {
    return youtrack_client::api::create_article(client, project, summary, body, parent);
  });
  // The body written back is the local one, whereas content_sha256 is taken from the content the
  // server returned. If this write fails the article already exists remotely, and running the
  // command again sends another create request.
  write_back(args.file,
             frontmatter::write(frontmatter::ArticleFrontmatter::from_article(created), body));
  // JSON is printed even when quiet is set; quiet suppresses the status line.
  if (args.json) {
    output::Json result = output::Json::object();
    result["action"] = "article_create";
    result["id"] = created.id;
    result["id_readable"] = created.id_readable;
    result["summary"] = created.summary;
    result["project"] = project;
    result["file"] = path;
    result["ok"] = true;
    output::print_json(result, out);
  } else if (!context.quiet) {
    out << fmt::format("Created article {}: {} (frontmatter written back to {})\n",
                       display_id(created), created.summary, path);
  }
}

}  // namespace tix::commands::article::create
