#pragma once
// Keeps a log span current while a coroutine runs. Spans are current per thread, and a
// coroutine resumes on whichever runtime thread its executor picks, so the span is entered
// each time the executor runs a piece of the coroutine rather than once around it.

#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <common/log.hpp>

namespace gatekit::web::detail {

// The span some SpanExecutor has made current on this thread, so that a piece run inline from
// inside another does not enter it twice.
inline thread_local const common::log::Span* t_active_span = nullptr;

template <typename Inner>
class SpanExecutor {
 public:
  SpanExecutor(Inner inner, std::shared_ptr<const common::log::Span> span) noexcept
      : m_inner(std::move(inner)), m_span(std::move(span)) {}

  template <typename F>
  void execute(F&& f) const {
    m_inner.execute([span = m_span, f = std::forward<F>(f)]() mutable {
      if (t_active_span == span.get()) {
        f();
        return;
      }
      struct Restore {
        const common::log::Span* outer = t_active_span;
        ~Restore() { t_active_span = outer; }
      } restore;
      t_active_span = span.get();
      const auto entered = span->enter();
      f();
    });
  }

  template <typename Property>
  auto query(const Property& property) const
      -> decltype(boost::asio::query(std::declval<const Inner&>(), property)) {
    return boost::asio::query(m_inner, property);
  }

  template <typename Property>
  auto require(const Property& property) const -> SpanExecutor<
      std::decay_t<decltype(boost::asio::require(std::declval<const Inner&>(), property))>> {
    return {boost::asio::require(m_inner, property), m_span};
  }

  template <typename Property>
  auto prefer(const Property& property) const -> SpanExecutor<
      std::decay_t<decltype(boost::asio::prefer(std::declval<const Inner&>(), property))>> {
    return {boost::asio::prefer(m_inner, property), m_span};
  }

  friend bool operator==(const SpanExecutor& a, const SpanExecutor& b) noexcept {
    return a.m_inner == b.m_inner && a.m_span == b.m_span;
  }
  friend bool operator!=(const SpanExecutor& a, const SpanExecutor& b) noexcept {
    return !(a == b);
  }

 private:
  template <typename>
  friend class SpanExecutor;

  Inner m_inner;
  std::shared_ptr<const common::log::Span> m_span;
};

// Runs `work` with `span` current on every thread that runs a piece of it. Cancellation of the
// awaiting coroutine reaches `work`.
template <typename T>
boost::asio::awaitable<T> in_span(common::log::Span span, boost::asio::awaitable<T> work) {
  if (!span.is_enabled()) {
    co_return co_await std::move(work);
  }
  const boost::asio::any_io_executor outer = co_await boost::asio::this_coro::executor;
  SpanExecutor<boost::asio::any_io_executor> executor(
      outer, std::make_shared<const common::log::Span>(std::move(span)));
  co_return co_await boost::asio::co_spawn(executor, std::move(work), boost::asio::use_awaitable);
}

}  // namespace gatekit::web::detail
