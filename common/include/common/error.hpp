#pragma once
// The one error model of the system: an exception carrying a chain of messages.
// chain()[0] is the outermost message (the last context added); the rest are its causes,
// nearest first, innermost last. Subclasses add a typed kind where callers branch on it.

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace common {

class Error : public std::exception {
 public:
  explicit Error(std::string message) { m_chain.push_back(std::move(message)); }
  Error(std::string message, std::vector<std::string> causes) {
    m_chain.reserve(causes.size() + 1);
    m_chain.push_back(std::move(message));
    for (auto& c : causes) {
      m_chain.push_back(std::move(c));
    }
  }

  const char* what() const noexcept override { return m_chain.front().c_str(); }
  const std::string& message() const noexcept { return m_chain.front(); }
  std::span<const std::string> causes() const noexcept {
    return std::span<const std::string>(m_chain).subspan(1);
  }
  const std::vector<std::string>& chain() const noexcept { return m_chain; }

  // The phrase becomes the outermost message; the previous one becomes the first cause.
  void add_context(std::string phrase) { m_chain.insert(m_chain.begin(), std::move(phrase)); }

 private:
  std::vector<std::string> m_chain;
};

template <typename... Args>
[[noreturn]] void fail(fmt::format_string<Args...> f, Args&&... args) {
  throw Error(fmt::format(f, std::forward<Args>(args)...));
}

// The whole chain of any exception: a common::Error gives its chain, anything else its what().
std::vector<std::string> error_chain(const std::exception& e);

// Wraps the in-flight exception of a failed step: common::Error (and subclasses) keep their
// dynamic type and gain the phrase; other exceptions become a common::Error with what() as cause.
[[noreturn]] void rethrow_with_context(std::string phrase);

// Runs f(); if it throws, the exception gains `phrase` as its outermost message.
template <typename F>
decltype(auto) with_context(std::string_view phrase, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    rethrow_with_context(std::string(phrase));
  }
}

// As with_context, but the phrase is only built when the step failed.
template <typename MakePhrase, typename F>
decltype(auto) with_context_lazy(MakePhrase&& make_phrase, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    rethrow_with_context(std::string(make_phrase()));
  }
}

// The printout of a failed command: "Error: <outermost>", then "Caused by:" and the causes
// (one cause indented four spaces; two or more numbered from 0 in five columns). Ends in "\n".
// The userinfo of every URL in the messages is hidden (common/url.hpp).
std::string render_error(const std::exception& e);
std::string render_error_chain(const std::vector<std::string>& chain);

}  // namespace common
