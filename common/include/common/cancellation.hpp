#pragma once
// Cooperative cancellation. A token made current on a thread with CancellationScope lets the
// work running there (a REST request in flight, its retry wait) notice that it should stop.

#include <atomic>
#include <memory>
#include <optional>

namespace common {

class CancellationToken {
 public:
  CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { m_flag->store(true); }
  bool is_cancelled() const { return m_flag->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> m_flag;
};

class CancellationScope {
 public:
  explicit CancellationScope(CancellationToken token);
  ~CancellationScope();
  CancellationScope(const CancellationScope&) = delete;
  CancellationScope& operator=(const CancellationScope&) = delete;
  // The token current on this thread, if any.
  static const CancellationToken* current();

 private:
  std::optional<CancellationToken> m_previous;
};

}  // namespace common
