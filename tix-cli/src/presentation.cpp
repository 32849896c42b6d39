/*
 * Shortens text to a budget: whitespace is collapsed to single spaces first, and if the result is
 * still too long it is cut between characters, not inside a UTF-8 sequence.
 */
#include <tix/presentation.hpp>

#include <common/text.hpp>

namespace tix::presentation {

std::string compact_text(std::string_view text, std::size_t budget) {
  std::string joined;
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const common::text::Decoded d = common::text::decode_at(text, pos);
    const bool space = common::text::is_white_space(d.code_point);
    if (space) {
      // A space is only remembered here and written before the next visible character, so leading
      // and trailing whitespace vanish.
      pending_space = !joined.empty();
    } else {
      if (pending_space) {
        joined += ' ';
        pending_space = false;
      }
      joined.append(text.substr(pos, d.length));
    }
    pos += d.length;
  }
  if (joined.size() <= budget) {
    return joined;
  }
  std::string out;
  if (budget >= 4) {
    // Three bytes are kept for the dots: "hello world" with budget 8 has a limit of 5 and becomes
    // "hello...".
    const std::size_t limit = budget - 3;
    for (std::size_t pos = 0; pos < joined.size();) {
      const std::size_t len = common::text::decode_at(joined, pos).length;
      if (out.size() + len > limit) {
        break;
      }
      out.append(joined, pos, len);
      pos += len;
    }
    return out + "...";
  }
  std::size_t taken = 0;
  for (std::size_t pos = 0; pos < joined.size() && taken < budget; ++taken) {
    const std::size_t len = common::text::decode_at(joined, pos).length;
    out.append(joined, pos, len);
    pos += len;
  }
  return out;
}

}  // namespace tix::presentation
