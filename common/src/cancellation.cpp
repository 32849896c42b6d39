#include <common/cancellation.hpp>

#include <utility>

namespace common {

namespace {
thread_local std::optional<CancellationToken> t_current_token;
}  // namespace

CancellationScope::CancellationScope(CancellationToken token) : m_previous(t_current_token) {
  t_current_token = std::move(token);
}

CancellationScope::~CancellationScope() {
  t_current_token = std::move(m_previous);
}

const CancellationToken* CancellationScope::current() {
  return t_current_token ? &*t_current_token : nullptr;
}

}  // namespace common
