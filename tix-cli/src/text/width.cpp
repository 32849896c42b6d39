/*
 * Sums the terminal columns of a text, asking ICU for each character's category and East Asian
 * width. A piece that decode_at() cannot decode costs one column, a control character none.
 */
#include "text/width.hpp"

#include <unicode/uchar.h>
#include <common/text.hpp>

namespace tix::text {

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = common::text::decode_at(text, pos);
    pos += d.length;
    if (d.code_point < 0) {
      width += 1;
      continue;
    }
    const auto cp = static_cast<UChar32>(d.code_point);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      continue;
    }
    const auto category = u_charType(cp);
    // Tested before the width, so a combining accent after "e" leaves the pair at one column.
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
        category == U_FORMAT_CHAR) {
      continue;
    }
    const auto east_asian = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    width += (east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH) ? 2 : 1;
  }
  return width;
}

}  // namespace tix::text
