/*
 * Resolves a text argument from its inline value, from standard input when the source is "-", or
 * from a file. Text from a stream or file must be valid UTF-8, while inline text is returned as it
 * came. The errors of read_file() and require_utf8() do not name the source, so their callers here
 * add it as context.
 */
#include <tix/text_input.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <sstream>

#include <fmt/format.h>
#include <common/error.hpp>
#include <common/text.hpp>

namespace tix::text_input {

namespace {

std::string read_stdin(std::istream& in) {
  std::ostringstream buffer;
  // Empty input sets failbit on buffer, not on in, so it yields an empty string and not an error.
  buffer << in.rdbuf();
  if (in.bad()) {
    throw common::Error("read body from stdin", {"the standard input could not be read"});
  }
  std::string text = buffer.str();
  common::with_context("read body from stdin", [&] { require_utf8(text); });
  return text;
}

std::string read_body_file(const std::string& source) {
  std::string text =
      common::with_context_lazy([&] { return fmt::format("read body file '{}'", source); },
                                [&] { return read_file(source); });
  common::with_context_lazy(
      [&] { return fmt::format("body file '{}' is not valid UTF-8", source); },
      [&] { require_utf8(text); });
  return text;
}

}  // namespace

std::optional<std::string> read_text_arg(std::optional<std::string> inline_text,
                                         const std::optional<std::string>& source,
                                         std::istream& in) {
  // A source wins over inline text when both are given.
  if (!source) {
    return inline_text;
  }
  if (*source == "-") {
    return read_stdin(in);
  }
  return read_body_file(*source);
}

std::string read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw common::Error(std::strerror(errno));
  }
  std::string text;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is tried again.
      if (errno == EINTR) {
        continue;
      }
      // Saved first because close() may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw common::Error(std::strerror(error));
    }
    if (n == 0) {
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

void require_utf8(std::string_view text) {
  if (!common::text::is_valid_utf8(text)) {
    throw common::Error("stream did not contain valid UTF-8");
  }
}

}  // namespace tix::text_input
