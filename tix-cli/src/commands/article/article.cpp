#include <tix/commands/article.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <common/error.hpp>

#include <common/text.hpp>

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
  return common::with_context_lazy([&] { return fmt::format("read {}", path.string()); },
                                   [&] {
                                     const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                                     if (fd < 0) {
                                       throw common::Error(std::strerror(errno));
                                     }
                                     std::string text;
                                     char buffer[1 << 16];
                                     while (true) {
                                       const ssize_t n = ::read(fd, buffer, sizeof buffer);
                                       if (n < 0 && errno == EINTR) {
                                         continue;
                                       }
                                       if (n < 0) {
                                         const int error = errno;
                                         ::close(fd);
                                         throw common::Error(std::strerror(error));
                                       }
                                       if (n == 0) {
                                         break;
                                       }
                                       text.append(buffer, static_cast<std::size_t>(n));
                                     }
                                     ::close(fd);
                                     if (!common::text::is_valid_utf8(text)) {
                                       throw common::Error("stream did not contain valid UTF-8");
                                     }
                                     return text;
                                   });
}

}  // namespace tix::commands::article
