#pragma once
// The transport-free session logic of one MCP connection: takes one incoming message at a time
// and answers through a per-message reply. The handshake, ping, tools/list and errors are
// answered on the calling thread; tools/call runs on the executor and answers when it finishes,
// so several calls can be in flight at once and their answers come in finishing order.

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/mcp/worker_pool.hpp>

namespace tixhub::mcp {

// Receives the answer to one incoming message: its compact JSON text, or nullopt when a request
// was abandoned (cancelled by the client, or the session closed) and nothing will be sent for it.
// Called exactly once per message for which handle() returned true, from any thread.
using Reply = std::function<void(std::optional<std::string> message)>;

class Session {
 public:
  // `on_idle` (optional) is called whenever the last running call finishes, from that call's
  // thread and under the session's lock: it must not call back into the session.
  Session(Handler& handler, Executor& executor, std::function<void()> on_idle = {});
  // Closes the session and waits for the calls still running.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Takes one message (the text of one JSON value). Returns true when `reply` will be called,
  // now or later; false for notifications, client responses and messages after close().
  // Messages must be handed in one at a time, in the order they arrived.
  bool handle(std::string_view text, Reply reply, std::any transport = {});
  // The same for a message its transport has parsed already.
  bool handle_parsed(Json message, Reply reply, std::any transport = {});

  // True once an `initialize` request has succeeded, from just before its answer is handed to
  // the reply. Lock-free, so a signal handler may ask.
  bool initialized() const noexcept;
  // The negotiated session data; null before initialize.
  std::shared_ptr<const SessionInfo> info() const;
  // Calls whose answer is still due.
  std::size_t in_flight() const;
  // Blocks until no call is running.
  void wait_idle();
  // Cancels every running call and drops their answers; later messages are ignored.
  void close();

 private:
  struct Call {
    common::CancellationToken token;
    bool abandoned = false;
  };

  void handle_request(const Json& id, const std::string& method, Json params, Reply& reply,
                      std::any& transport);
  void handle_notification(const std::string& method, const Json& params);
  Json initialize(const Json& params);
  void start_call(const Json& id, Json params, Reply& reply, std::any transport);
  Json run_call(Json& params, const CallContext& context);
  void finish_call(const std::string& key, std::optional<std::string> message, Reply& reply);
  CallContext make_context(const Json& id, std::any transport) const;

  Handler& m_handler;
  Executor& m_executor;
  std::function<void()> m_on_idle;

  mutable std::mutex m_mutex;
  std::condition_variable m_idle;
  std::shared_ptr<const SessionInfo> m_info;
  std::unordered_map<std::string, Call> m_calls;  // keyed by the id's JSON text
  std::size_t m_running = 0;                      // tasks posted and not yet done
  std::atomic<bool> m_closed = false;
  std::atomic<bool> m_initialized = false;
  static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace tixhub::mcp
