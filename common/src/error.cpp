#include <common/error.hpp>

#include <fmt/format.h>

#include <common/url.hpp>

namespace common {

std::vector<std::string> error_chain(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) {
    return err->chain();
  }
  return {e.what()};
}

void rethrow_with_context(std::string phrase) {
  try {
    throw;
  } catch (Error& e) {
    e.add_context(std::move(phrase));
    throw;
  } catch (const std::exception& e) {
    throw Error(std::move(phrase), {e.what()});
  } catch (...) {
    throw Error(std::move(phrase), {"unknown error"});
  }
}

namespace {

void append_indented(std::string& out, std::string_view text, std::string_view indent) {
  std::size_t start = 0;
  while (true) {
    auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, nl - start + 1));
    out.append(indent);
    start = nl + 1;
  }
}

}  // namespace

std::string render_error_chain(const std::vector<std::string>& raw_chain) {
  // Whatever step built a message, a URL's userinfo never reaches the terminal.
  std::vector<std::string> chain;
  chain.reserve(raw_chain.size());
  for (const auto& message : raw_chain) {
    chain.push_back(url::redact_in(message));
  }
  std::string out = "Error: ";
  if (!chain.empty()) {
    out += chain.front();
  }
  if (chain.size() > 1) {
    out += "\n\nCaused by:";
    const bool numbered = chain.size() > 2;
    for (std::size_t i = 1; i < chain.size(); ++i) {
      out += '\n';
      if (numbered) {
        out += fmt::format("{:>5}: ", i - 1);
        append_indented(out, chain[i], "       ");
      } else {
        out += "    ";
        append_indented(out, chain[i], "    ");
      }
    }
  }
  out += '\n';
  return out;
}

std::string render_error(const std::exception& e) {
  return render_error_chain(error_chain(e));
}

}  // namespace common
