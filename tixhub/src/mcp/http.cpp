/*
 * Serves MCP sessions over HTTP: POST carries messages, GET opens an event stream and DELETE ends
 * a session. HttpTransport::handle sweeps idle sessions and checks the Host, Origin and version
 * headers before it dispatches by method. A POST without a session header must be an initialize
 * request, and its session enters the shared map only once initialized; later requests find it by
 * id and owner. A call's answer arrives through an Inbox and goes back as JSON if it is already
 * there, else as an event stream or, for clients without event support, after a wait. Sessions
 * leave the map before they are ended.
 */
#include <tixhub/mcp/http.hpp>

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/field.hpp>

#include <common/log.hpp>
#include <tixhub/mcp/protocol.hpp>
#include <tixhub/mcp/rpc.hpp>
#include <tixhub/mcp/session.hpp>

namespace tixhub::mcp {

namespace asio = boost::asio;
namespace log = common::log;
using Clock = std::chrono::steady_clock;
using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                            std::optional<std::string>)>;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr std::string_view k_target = "tixhub::mcp";
// Errors come back as values in a tuple instead of exceptions, so a closed channel or cancelled
// timer is an ordinary result where it is awaited.
constexpr auto k_use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
// Event streams start with an event that carries only an id (so a client may resume from it).
// Clients before this revision choke on its empty data.
constexpr std::string_view k_priming_since = "2025-11-25";

// Changes only ASCII letters and ignores the locale, so other bytes pass through as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The view points into the request and must not outlive it. An absent header gives nullopt, which
// differs from a present but empty one.
std::optional<std::string_view> header(const http::request<http::string_body>& request,
                                       std::string_view name) {
  const auto found = request.find(name);
  if (found == request.end()) {
    return std::nullopt;
  }
  return std::string_view(found->value().data(), found->value().size());
}

struct HostPort {
  std::string host;  // lower case, IPv6 without brackets
  std::string port;  // empty when none was given
};

// Splits a host with an optional port: "[::1]:8080" gives "::1" and "8080", "LocalHost:80" gives
// "localhost" and "80", and "::1" is taken whole as a host. The port stays text and is not checked
// to be a number.
std::optional<HostPort> split_authority(std::string_view text) {
  text = trim(text);
  if (text.empty()) {
    return std::nullopt;
  }
  HostPort out;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    out.host = lower(text.substr(1, close - 1));
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      // Only a port may follow the bracket, so "[::1]x" is rejected.
      if (rest.front() != ':') {
        return std::nullopt;
      }
      out.port = std::string(rest.substr(1));
    }
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    out.host = lower(text);  // a bare IPv6 literal
  } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    out.host = lower(text.substr(0, colon));
    out.port = std::string(text.substr(colon + 1));
  } else {
    out.host = lower(text);
  }
  // Catches input such as ":8080" or "[]", which has the right form but names no host.
  if (out.host.empty()) {
    return std::nullopt;
  }
  return out;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;  // the scheme's default when none was given

  bool operator==(const Origin&) const = default;
};

std::optional<Origin> parse_origin(std::string_view url) {
  url = trim(url);
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) {
    return std::nullopt;
  }
  Origin out;
  out.scheme = lower(url.substr(0, sep));
  std::string_view authority = url.substr(sep + 3);
  // With no delimiter found, the length is npos and the whole rest is kept.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  auto parts = split_authority(authority);
  if (!parts) {
    return std::nullopt;
  }
  out.host = std::move(parts->host);
  out.port = std::move(parts->port);
  if (out.port.empty()) {
    out.port = out.scheme == "https" ? "443" : out.scheme == "http" ? "80" : "";
  }
  return out;
}

bool is_supported_version(std::string_view version) {
  return std::find(k_protocol_versions.begin(), k_protocol_versions.end(), version) !=
         k_protocol_versions.end();
}

// 16 bytes from the kernel's CSPRNG, as 32 hex digits.
std::string new_session_id() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes on
  // until the array is full.
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error("no random bytes for a session id");
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string id;
  id.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // The high half goes first: byte 0xa7 becomes "a7".
    id.push_back(k_hex[b >> 4]);
    id.push_back(k_hex[b & 0x0f]);
  }
  return id;
}

HttpAnswer plain(http::status status) {
  HttpAnswer answer;
  answer.message.result(status);
  return answer;
}

// A refusal in the JSON-RPC error form, as clients of this transport parse them.
HttpAnswer refusal(http::status status, int code, std::string message) {
  HttpAnswer answer = plain(status);
  answer.message.set(http::field::content_type, "application/json");
  // The id is null: the refusal concerns the HTTP request and does not quote an id from its body.
  answer.message.body() = dump_message(make_error(nullptr, RpcError(code, std::move(message))));
  return answer;
}

HttpAnswer json_answer(std::string body) {
  HttpAnswer answer = plain(http::status::ok);
  answer.message.set(http::field::content_type, "application/json");
  answer.message.body() = std::move(body);
  return answer;
}

struct Accepts {
  bool json = false;
  bool events = false;
};

Accepts accepts(const http::request<http::string_body>& request) {
  const auto value = header(request, "Accept");
  if (!value) {
    return {true, true};
  }
  const std::string text = lower(*value);
  const bool any = text.find("*/*") != std::string::npos;
  return {any || text.find("application/json") != std::string::npos ||
              text.find("application/*") != std::string::npos,
          any || text.find("text/event-stream") != std::string::npos ||
              text.find("text/*") != std::string::npos};
}

bool is_json_content(const http::request<http::string_body>& request) {
  const auto value = header(request, "Content-Type");
  if (!value) {
    return false;
  }
  // Parameters are cut off first, so "application/json; charset=utf-8" still matches.
  const std::string type = lower(trim(value->substr(0, value->find(';'))));
  return type == "application/json";
}

// The data must hold no line break, because a newline ends the data field; the blank line at the
// end makes the client dispatch the event.
std::string sse_event(std::string_view id, std::string_view data) {
  std::string out;
  // The fixed text takes 28 characters, so 32 covers it and the string need not grow.
  out.reserve(data.size() + id.size() + 32);
  out.append("event: message\nid: ").append(id).append("\ndata: ").append(data).append("\n\n");
  return out;
}

}  // namespace

// One MCP session as this transport keeps it.
struct HttpSession {
  HttpSession(std::string i, std::string o, std::unique_ptr<Handler> h, Executor& executor)
      : id(std::move(i)), owner(std::move(o)), handler(std::move(h)), session(*handler, executor) {
    // Without this the last activity would be the clock's epoch, and a sweep could take the new
    // session for an idle one.
    touch();
  }

  void touch() { last_active.store(Clock::now().time_since_epoch().count()); }
  // All three conditions are needed: a session with an open stream or a running call is kept
  // however long ago its last request came.
  bool idle_since(Clock::time_point cutoff) const {
    return open_streams.load() == 0 && session.in_flight() == 0 &&
           Clock::time_point(Clock::duration(last_active.load())) < cutoff;
  }
  // Cancels the calls in flight and ends the session's event streams.
  void end() {
    // Set before the lock is taken. handle_get stores its channel and then reads this flag under
    // the same lock, so either this method closes the channel or handle_get does.
    ended.store(true);
    session.close();
    std::lock_guard lock(stream_mutex);
    if (get_wake) {
      get_wake->close();
    }
  }
  bool primes() const {
    const auto info = session.info();
    // Versions are dates written year first, so comparing text compares time: "2025-06-18" sorts
    // before "2025-11-25". Before initialization there is no info and so no priming.
    return info != nullptr && info->protocol_version >= k_priming_since;
  }
  // fetch_add returns the old value, so the first id is "1". The counter is shared by the
  // session's streams, which keeps ids unique within the session.
  std::string next_event_id() { return std::to_string(event_seq.fetch_add(1) + 1); }

  const std::string id;
  const std::string owner;
  // Declared before session, which is built on *handler: members are destroyed in reverse order,
  // so the handler outlives the session that uses it.
  std::unique_ptr<Handler> handler;
  Session session;
  std::mutex handle_mutex;  // messages enter the session one at a time
  std::atomic<Clock::rep> last_active{0};
  // Raised and lowered by StreamBase's constructor and destructor.
  std::atomic<int> open_streams{0};
  std::atomic<bool> ended{false};
  std::atomic<std::uint64_t> event_seq{0};
  std::mutex stream_mutex;
  std::shared_ptr<Channel> get_wake;  // the open GET stream's, under stream_mutex
};

struct HttpTransport::State {
  HandlerFactory factory;
  HttpOptions options;
  std::shared_ptr<WorkerPool> pool;
  // Guards sessions: find and session_count share it, and whatever adds or removes entries takes
  // it exclusively.
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<HttpSession>> sessions;
  std::atomic<Clock::rep> last_sweep{0};

  // A session is destroyed on a worker: its destructor waits for the calls it cancelled, which
  // must not hold up an I/O thread.
  std::shared_ptr<HttpSession> make_session(std::string owner) {
    auto* raw = new HttpSession(new_session_id(), std::move(owner), factory(), *pool);
    // The deleter holds its own reference to the pool, so the pool still exists if the session
    // outlives this State.
    return std::shared_ptr<HttpSession>(raw, [pool = pool](HttpSession* s) {
      try {
        pool->post([s] { delete s; });
      } catch (...) {
        // If the pool takes no more work, deleting here may wait for calls, but otherwise the
        // session would leak.
        delete s;
      }
    });
  }

  // A session of another owner looks the same as an unknown id, so the caller does not learn that
  // it exists.
  std::shared_ptr<HttpSession> find(std::string_view id, std::string_view owner) {
    std::shared_lock lock(mutex);
    const auto found = sessions.find(std::string(id));
    if (found == sessions.end() || found->second->owner != owner || found->second->ended) {
      return nullptr;
    }
    return found->second;
  }

  // Only takes the session out of the map. The caller must have checked the owner, and must call
  // end() on the result. Of two concurrent removals, one gets the session and the other nullptr.
  std::shared_ptr<HttpSession> remove(std::string_view id) {
    std::unique_lock lock(mutex);
    const auto found = sessions.find(std::string(id));
    if (found == sessions.end()) {
      return nullptr;
    }
    auto session = std::move(found->second);
    sessions.erase(found);
    return session;
  }

  // Ends the sessions idle past the bound; at most once per tenth of it unless forced.
  void sweep(bool force) {
    const auto now = Clock::now();
    // With an idle bound of 30 minutes, unforced sweeps are at least 3 minutes apart.
    const auto every = options.session_idle / 10;
    const auto last = Clock::time_point(Clock::duration(last_sweep.load()));
    if (!force && now - last < every) {
      return;
    }
    last_sweep.store(now.time_since_epoch().count());
    // Expired sessions are gathered under the lock but ended after it is released, since end()
    // cancels calls and takes another mutex while other requests need the map.
    std::vector<std::shared_ptr<HttpSession>> expired;
    {
      std::unique_lock lock(mutex);
      for (auto it = sessions.begin(); it != sessions.end();) {
        if (it->second->idle_since(now - options.session_idle)) {
          expired.push_back(std::move(it->second));
          it = sessions.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (const auto& session : expired) {
      session->end();
    }
    if (!expired.empty()) {
      log::debug(k_target, "ended idle sessions",
                 {{"count", static_cast<std::uint64_t>(expired.size())}});
    }
  }

  void end_all() {
    std::unordered_map<std::string, std::shared_ptr<HttpSession>> all;
    {
      std::unique_lock lock(mutex);
      // The swap empties the map at once, so the sessions are ended without holding the lock and
      // can no longer be found.
      all.swap(sessions);
    }
    for (const auto& [id, session] : all) {
      session->end();
    }
  }
};

namespace {

using State = HttpTransport::State;

// Where a worker leaves a call's answer for the I/O side. The I/O side owns the channel and
// takes it back when it stops waiting, so a worker never drops the last reference to it: a
// channel must go while the context of its executor still exists.
class Mailbox {
 public:
  explicit Mailbox(std::shared_ptr<Channel> channel) : m_channel(std::move(channel)) {}

  // May run on a worker at any time. After retire() the channel is gone and the message is
  // dropped; try_send does not block.
  void deliver(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    if (m_channel) {
      m_channel->try_send(boost::system::error_code{}, std::move(message));
    }
  }
  void retire() {
    // Declared before the lock so that it is destroyed after the unlock: if this is the last
    // reference, the channel does not go while the mutex is held.
    std::shared_ptr<Channel> gone;
    std::lock_guard lock(m_mutex);
    gone.swap(m_channel);
  }

 private:
  std::mutex m_mutex;
  std::shared_ptr<Channel> m_channel;
};

// The I/O side's end of one answer.
struct Inbox {
  explicit Inbox(const asio::any_io_executor& executor)
      : channel(std::make_shared<Channel>(executor, 1)),
        mailbox(std::make_shared<Mailbox>(channel)) {}
  // Cuts off a late answer: a worker that still holds the reply finds the mailbox empty.
  ~Inbox() { mailbox->retire(); }
  // A copy would share the mailbox, and its destructor would retire it while the other Inbox still
  // waits.
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  std::shared_ptr<Channel> channel;
  std::shared_ptr<Mailbox> mailbox;
};

Reply reply_into(const Inbox& inbox) {
  // Captures the mailbox and not the Inbox, so a worker that keeps the reply does not keep the
  // channel alive.
  return [mailbox = inbox.mailbox](std::optional<std::string> message) {
    mailbox->deliver(std::move(message));
  };
}

// The answer already in the channel: the outer optional says whether there is one.
std::optional<std::optional<std::string>> take_ready(Channel& channel) {
  std::optional<std::optional<std::string>> out;
  channel.try_receive([&](boost::system::error_code, std::optional<std::string> message) {
    // Assigning an empty message still sets the outer optional, which keeps "ended without an
    // answer" apart from "not ready".
    out = std::move(message);
  });
  return out;
}

class StreamBase : public EventStream {
 public:
  StreamBase(std::shared_ptr<HttpSession> session, const HttpOptions& options)
      : m_session(std::move(session)), m_retry(options.retry), m_keep_alive(options.keep_alive) {
    m_session->open_streams.fetch_add(1);
  }
  ~StreamBase() override {
    // The time is refreshed before the count drops: once the count is zero, a sweep judges the
    // session by this time alone.
    m_session->touch();
    m_session->open_streams.fetch_sub(1);
  }

 protected:
  // The priming event, once, for clients that take it.
  std::optional<std::string> priming() {
    if (m_primed) {
      return std::nullopt;
    }
    m_primed = true;
    if (!m_session->primes()) {
      return std::nullopt;
    }
    // A first stream with a retry of 3000 ms sends "id: 1", "retry: 3000" and an empty data line.
    // The retry field is in milliseconds, as event streams define it.
    return "id: " + m_session->next_event_id() + "\nretry: " + std::to_string(m_retry.count()) +
           "\ndata: \n\n";
  }

  std::shared_ptr<HttpSession> m_session;
  std::chrono::milliseconds m_retry;
  Clock::duration m_keep_alive;
  bool m_primed = false;
};

// The answer to one POSTed request whose call is still running: priming, comments while it
// runs, the answer, the end.
class CallStream final : public StreamBase {
 public:
  CallStream(std::shared_ptr<HttpSession> session, const HttpOptions& options,
             std::shared_ptr<Inbox> inbox)
      : StreamBase(std::move(session), options), m_inbox(std::move(inbox)) {}

  // Each call yields one chunk, and nullopt ends the stream. Chunks come in the order priming,
  // keep-alive comments, answer.
  asio::awaitable<std::optional<std::string>> next() override {
    if (m_done) {
      co_return std::nullopt;
    }
    if (auto first = priming()) {
      co_return first;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, m_keep_alive);
    // Waits for whichever comes first and cancels the other: index 0 is the channel, index 1 the
    // timer.
    auto outcome =
        co_await (m_inbox->channel->async_receive(k_use_tuple) || timer.async_wait(k_use_tuple));
    if (outcome.index() == 1) {
      co_return std::string(": keep-alive\n\n");
    }
    // The call has one answer, so the next call to next() ends the stream.
    m_done = true;
    m_session->touch();
    auto [ec, message] = std::get<0>(std::move(outcome));
    if (ec || !message) {
      co_return std::nullopt;  // abandoned: nothing is sent for it
    }
    co_return sse_event(m_session->next_event_id(), *message);
  }

 private:
  std::shared_ptr<Inbox> m_inbox;
  bool m_done = false;
};

// The session's own stream (GET): this server sends nothing unasked, so it carries priming and
// comments until the session ends or a newer GET stream replaces it.
class SessionStream final : public StreamBase {
 public:
  SessionStream(std::shared_ptr<HttpSession> session, const HttpOptions& options,
                std::shared_ptr<Channel> wake)
      : StreamBase(std::move(session), options), m_wake(std::move(wake)) {}
  // The session may be dropped on a worker; its wake channel must not go with it there.
  ~SessionStream() override {
    std::lock_guard lock(m_session->stream_mutex);
    // If a newer GET has put its own channel here, that one must stay.
    if (m_session->get_wake == m_wake) {
      m_session->get_wake.reset();
    }
  }

  asio::awaitable<std::optional<std::string>> next() override {
    if (auto first = priming()) {
      co_return first;
    }
    if (m_session->ended) {
      co_return std::nullopt;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, m_keep_alive);
    auto outcome = co_await (m_wake->async_receive(k_use_tuple) || timer.async_wait(k_use_tuple));
    // Nothing is ever sent on this channel, so index 0 means it was closed, by end() or by a newer
    // GET stream.
    if (outcome.index() == 0 || m_session->ended) {
      co_return std::nullopt;
    }
    co_return std::string(": keep-alive\n\n");
  }

 private:
  std::shared_ptr<Channel> m_wake;
};

HttpAnswer event_stream(std::shared_ptr<EventStream> stream) {
  HttpAnswer answer = plain(http::status::ok);
  answer.message.set(http::field::content_type, "text/event-stream");
  answer.message.set(http::field::cache_control, "no-cache");
  answer.stream = std::move(stream);
  return answer;
}

HttpAnswer missing_session() {
  return refusal(http::status::bad_request, -32000,
                 "Bad Request: Mcp-Session-Id header is required");
}

// The 404 differs from missing_session's 400 because MCP clients take it as the sign to initialize
// a new session.
HttpAnswer unknown_session() {
  return refusal(http::status::not_found, -32001, "Session not found");
}

asio::awaitable<HttpAnswer> handle_post(std::shared_ptr<State> state,
                                        const http::request<http::string_body>& request,
                                        HttpCaller caller) {
  const Accepts accept = accepts(request);
  if (!accept.json && !accept.events) {
    co_return refusal(http::status::not_acceptable, -32000,
                      "Not Acceptable: Client must accept application/json and "
                      "text/event-stream");
  }
  if (!is_json_content(request)) {
    co_return refusal(http::status::unsupported_media_type, -32000,
                      "Unsupported Media Type: Content-Type must be application/json");
  }
  // Before parsing, as the session does: the parser recurses once per level.
  if (nests_deeper_than(request.body(), k_max_nesting)) {
    co_return refusal(
        http::status::bad_request, error_code::k_parse_error,
        "Parse error: nesting deeper than " + std::to_string(k_max_nesting) + " levels");
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which is checked next.
  Json message = Json::parse(request.body(), nullptr, false);
  if (message.is_discarded()) {
    co_return refusal(http::status::bad_request, error_code::k_parse_error, "Parse error");
  }
  // The object test must come first, since value() throws on other JSON types. An array or an
  // initialize without an id therefore does not open a session.
  const bool is_initialize = message.is_object() && message.contains("id") &&
                             message.value("method", Json()) == "initialize";
  const auto session_id = header(request, HttpTransport::k_session_header);
  // Shared because a CallStream may keep it after this coroutine returns. Otherwise it dies here
  // and its mailbox is retired.
  auto inbox = std::make_shared<Inbox>(co_await asio::this_coro::executor);

  if (!session_id) {
    if (!is_initialize) {
      co_return missing_session();
    }
    // Not in the map yet, so no other request can reach it until initialization has succeeded.
    auto session = state->make_session(caller.owner);
    {
      std::lock_guard lock(session->handle_mutex);
      session->session.handle_parsed(std::move(message), reply_into(*inbox),
                                     std::move(caller.transport));
    }
    // Takes only what handle_parsed delivered before it returned; with nothing there the body is
    // empty.
    auto ready = take_ready(*inbox->channel);
    std::string body = ready && *ready ? std::move(**ready) : std::string();
    // A failed initialize still returns its answer, but without a session header, and the session
    // is dropped without entering the map.
    if (!session->session.initialized()) {
      session->end();
      co_return json_answer(std::move(body));
    }
    {
      std::unique_lock lock(state->mutex);
      state->sessions.emplace(session->id, session);
    }
    log::debug(k_target, "session opened",
               {{"protocol_version", log::Value(session->session.info()->protocol_version)}});
    HttpAnswer answer = json_answer(std::move(body));
    answer.message.set(HttpTransport::k_session_header, session->id);
    co_return answer;
  }

  auto session = state->find(*session_id, caller.owner);
  if (!session) {
    co_return unknown_session();
  }
  session->touch();
  bool answered = false;
  {
    // The scope closes before the wait below: a std::mutex must be unlocked by the thread that
    // locked it, and a coroutine may resume on another.
    std::lock_guard lock(session->handle_mutex);
    // The session may have ended since find() returned it, for example while this request waited
    // for the mutex.
    if (session->ended) {
      co_return unknown_session();
    }
    answered = session->session.handle_parsed(std::move(message), reply_into(*inbox),
                                              std::move(caller.transport));
  }
  // No reply is due for this message, as with a notification, so the status alone is sent.
  if (!answered) {
    co_return plain(http::status::accepted);
  }
  if (auto ready = take_ready(*inbox->channel)) {
    if (!*ready) {
      co_return plain(http::status::accepted);
    }
    co_return json_answer(std::move(**ready));
  }
  // The call is still running. The stream takes over the inbox and sends the answer when it comes.
  if (accept.events) {
    co_return event_stream(std::make_shared<CallStream>(session, state->options, inbox));
  }
  // A client that takes only JSON gets nothing until the call ends, as there is no way to send
  // keep-alive comments in a JSON body.
  auto [ec, late] = co_await inbox->channel->async_receive(k_use_tuple);
  // Counts idle time from the end of the call instead of from its request.
  session->touch();
  if (ec || !late) {
    co_return plain(http::status::accepted);
  }
  co_return json_answer(std::move(*late));
}

asio::awaitable<HttpAnswer> handle_get(std::shared_ptr<State> state,
                                       const http::request<http::string_body>& request,
                                       HttpCaller caller) {
  if (!accepts(request).events) {
    co_return refusal(http::status::not_acceptable, -32000,
                      "Not Acceptable: Client must accept text/event-stream");
  }
  const auto session_id = header(request, HttpTransport::k_session_header);
  if (!session_id) {
    co_return missing_session();
  }
  auto session = state->find(*session_id, caller.owner);
  if (!session) {
    co_return unknown_session();
  }
  session->touch();
  auto wake = std::make_shared<Channel>(co_await asio::this_coro::executor, 1);
  {
    std::lock_guard lock(session->stream_mutex);
    // A client reconnects on a new connection before the old one is seen to be gone: the
    // newer stream wins.
    if (session->get_wake) {
      // Closing wakes the older stream's wait, which then ends. Its destructor sees a different
      // channel here and leaves the new one alone.
      session->get_wake->close();
    }
    session->get_wake = wake;
    // If end() ran before the channel was stored, it had nothing to close, so the close happens
    // here and the new stream cannot linger.
    if (session->ended) {
      wake->close();
    }
  }
  co_return event_stream(std::make_shared<SessionStream>(session, state->options, wake));
}

HttpAnswer handle_delete(State& state, const http::request<http::string_body>& request,
                         const HttpCaller& caller) {
  const auto session_id = header(request, HttpTransport::k_session_header);
  if (!session_id) {
    return missing_session();
  }
  // The owner is checked here because remove() looks at the id alone.
  if (!state.find(*session_id, caller.owner)) {
    return unknown_session();
  }
  // A sweep or another DELETE may have taken the session in between; the answer is still 200, as
  // the session is gone either way.
  if (auto session = state.remove(*session_id)) {
    session->end();
    log::debug(k_target, "session ended by the client");
  }
  return plain(http::status::ok);
}

}  // namespace

// An entry without a port admits every port: "localhost" matches "localhost:8080". An entry with
// one needs the same text, so "localhost:80" does not match a plain "localhost"; no default port
// is filled in here.
bool host_allowed(std::string_view host, const std::vector<std::string>& allowed) {
  const auto asked = split_authority(host);
  if (!asked) {
    return false;
  }
  for (const auto& entry : allowed) {
    const auto admits = split_authority(entry);
    if (admits && admits->host == asked->host &&
        (admits->port.empty() || admits->port == asked->port)) {
      return true;
    }
  }
  return false;
}

bool origin_allowed(std::string_view origin, const std::vector<std::string>& allowed) {
  const auto asked = parse_origin(origin);
  if (!asked) {
    return false;
  }
  for (const auto& entry : allowed) {
    // asked holds a value here, so an entry that does not parse gives nullopt and matches nothing.
    if (parse_origin(entry) == asked) {
      return true;
    }
  }
  return false;
}

HttpTransport::HttpTransport(HandlerFactory factory, HttpOptions options)
    : m_state(std::make_shared<State>()) {
  m_state->factory = std::move(factory);
  // Reads options before the next line moves from it.
  m_state->pool = std::make_shared<WorkerPool>(options.max_workers);
  m_state->options = std::move(options);
}

HttpTransport::~HttpTransport() {
  // Requests and streams may still share the State or a session, so ending the sessions here is
  // what stops their calls and streams.
  m_state->end_all();
}

std::size_t HttpTransport::session_count() {
  // A forced sweep comes first so that expired sessions are not counted.
  m_state->sweep(true);
  std::shared_lock lock(m_state->mutex);
  return m_state->sessions.size();
}

// The request is held by reference, and header views point into it, so the caller must keep it
// alive until the awaitable completes.
asio::awaitable<HttpAnswer> HttpTransport::handle(const http::request<http::string_body>& request,
                                                  HttpCaller caller) {
  // A local reference keeps the State alive while this coroutine is suspended, even if the
  // transport is destroyed meanwhile.
  const std::shared_ptr<State> state = m_state;
  state->sweep(false);
  // Requests addressed by a name or sent from a page we do not serve are DNS-rebinding or
  // cross-site attempts: refused before any session is looked at.
  std::optional<std::string_view> host = header(request, "Host");
  if (!host || !host_allowed(*host, state->options.allowed_hosts)) {
    co_return refusal(http::status::forbidden, -32000, "Forbidden: Host header is not allowed");
  }
  // A missing Origin is let through, because clients other than browsers usually send none; a
  // missing Host was refused above.
  if (const auto origin = header(request, "Origin");
      origin && !origin_allowed(*origin, state->options.allowed_origins)) {
    co_return refusal(http::status::forbidden, -32000, "Forbidden: Origin is not allowed");
  }
  // The version header is optional here, but a version that is named must be a supported one.
  if (const auto version = header(request, k_version_header);
      version && !is_supported_version(trim(*version))) {
    co_return refusal(http::status::bad_request, -32000,
                      "Bad Request: Unsupported protocol version: " + std::string(*version));
  }
  switch (request.method()) {
    case http::verb::post:
      co_return co_await handle_post(state, request, std::move(caller));
    case http::verb::get:
      co_return co_await handle_get(state, request, std::move(caller));
    case http::verb::delete_:
      co_return handle_delete(*state, request, caller);
    default: {
      HttpAnswer answer = refusal(http::status::method_not_allowed, -32000, "Method Not Allowed");
      // HTTP requires a 405 answer to list the methods that are allowed, so keep this in step with
      // the cases above.
      answer.message.set(http::field::allow, "GET, POST, DELETE");
      co_return answer;
    }
  }
}

}  // namespace tixhub::mcp
