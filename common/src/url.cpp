#include <common/url.hpp>

namespace common::url {

namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends text[from, to) to out, with the userinfo of the authority that starts at `authority`
// (just after "://") hidden. Returns where the authority ends.
std::size_t copy_authority(std::string_view text, std::size_t authority, std::string& out) {
  std::size_t end = text.find_first_of("/?#", authority);
  if (end == std::string_view::npos) {
    end = text.size();
  }
  // Inside free text a URL also ends at white space or a quote.
  const std::size_t stop = text.find_first_of(" \t\r\n\"'<>", authority);
  if (stop != std::string_view::npos && stop < end) {
    end = stop;
  }
  const std::string_view host_part = text.substr(authority, end - authority);
  const std::size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) {
    out.append(host_part);
  } else {
    out.append(k_hidden_userinfo);
    out.append(host_part.substr(at));
  }
  return end;
}

}  // namespace

std::string redact(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0 || !is_alpha(url[0])) {
    return std::string(url);
  }
  for (std::size_t i = 0; i < sep; ++i) {
    if (!is_scheme_char(url[i])) {
      return std::string(url);
    }
  }
  std::string out(url.substr(0, sep + 3));
  std::size_t end = url.find_first_of("/?#", sep + 3);
  if (end == std::string_view::npos) {
    end = url.size();
  }
  const std::string_view authority = url.substr(sep + 3, end - sep - 3);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) {
    return std::string(url);
  }
  out.append(k_hidden_userinfo);
  out.append(authority.substr(at));
  out.append(url.substr(end));
  return out;
}

std::string redact_in(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t sep = text.find("://"); sep != std::string_view::npos;
       sep = text.find("://", sep + 3)) {
    if (sep < copied) {
      continue;
    }
    // The scheme: the letters, digits, "+", "-" and "." right before "://", starting with a letter.
    std::size_t start = sep;
    while (start > copied && is_scheme_char(text[start - 1])) {
      --start;
    }
    while (start < sep && !is_alpha(text[start])) {
      ++start;
    }
    if (start == sep) {
      continue;
    }
    out.append(text.substr(copied, sep + 3 - copied));
    copied = copy_authority(text, sep + 3, out);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace common::url
