// Article files are pulled, edited by hand and pushed back. Any text either fails to read with
// common::Error or reads into a front matter and body that write back to a file reading the same,
// or whose writing is refused with common::Error.
// The commands refuse a file that is not UTF-8 before reading it, so such input is skipped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <common/error.hpp>
#include <common/text.hpp>
#include <tix/commands/article/frontmatter.hpp>

namespace fm = tix::commands::article::frontmatter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!common::text::is_valid_utf8(text)) {
    return 0;
  }
  fm::ArticleFile file;
  try {
    file = fm::read(text);
  } catch (const common::Error&) {
    return 0;
  }
  // Writing may refuse a text YAML cannot hold as it is (a NUL byte), but never garble one.
  std::string written;
  try {
    written = fm::write(file.front_matter, file.body);
  } catch (const common::Error&) {
    return 0;
  }
  const fm::ArticleFile again = fm::read(written);
  if (again.front_matter != file.front_matter || again.body != file.body) {
    std::abort();
  }
  return 0;
}
