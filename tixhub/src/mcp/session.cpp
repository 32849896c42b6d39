/*
 * Runs one MCP session: text enters through handle, is parsed and checked, and is answered through
 * the reply callback. Most requests are answered on the calling thread; a tools/call is registered
 * in m_calls, posted to the executor and answered from there through finish_call. Tool requests
 * are refused until initialize has succeeded. m_mutex guards m_calls, m_running and m_info, while
 * m_closed and m_initialized are read without it. A call that was cancelled, or that outlives
 * close(), ends with an empty reply instead of a message.
 */
#include <tixhub/mcp/protocol.hpp>
#include <tixhub/mcp/session.hpp>

#include <exception>
#include <utility>

#include <fmt/format.h>
#include <common/log.hpp>
#include <common/url.hpp>

namespace tixhub::mcp {

namespace {

constexpr std::string_view k_target = "tixhub::mcp";

RpcError invalid_request(std::string detail) {
  return RpcError(error_code::k_invalid_request, "Invalid Request: " + detail);
}

RpcError invalid_params(std::string detail) {
  return RpcError(error_code::k_invalid_params, "Invalid params: " + detail);
}

// -32603 with the exception's text; a URL in it keeps its userinfo hidden.
RpcError internal_error(const std::exception& e) {
  return RpcError(error_code::k_internal_error, common::url::redact_in(e.what()));
}

// A descriptor without an `execution` object counts as not supporting tasks, and so does a
// taskSupport value other than the two named here.
bool supports_tasks(const Json& descriptor) {
  const auto execution = descriptor.find("execution");
  if (execution == descriptor.end() || !execution->is_object()) {
    return false;
  }
  const auto support = execution->find("taskSupport");
  return support != execution->end() && (*support == "optional" || *support == "required");
}

// A missing field and one of the wrong type both become `{}`, so the handler can rely on getting
// an object.
Json object_or_empty(const Json& params, std::string_view key) {
  const auto it = params.find(key);
  return it != params.end() && it->is_object() ? *it : Json::object();
}

}  // namespace

Session::Session(Handler& handler, Executor& executor, std::function<void()> on_idle)
    : m_handler(handler), m_executor(executor), m_on_idle(std::move(on_idle)) {}

// Posted tasks hold a raw `this`, so the calls are cancelled first and then waited for. Destroying
// the session from inside one of its own calls would therefore wait forever.
Session::~Session() {
  close();
  wait_idle();
}

// True means the reply callback has been called or will be, possibly with no message for a
// cancelled call. False means the text gets no answer: a closed session, a notification or a
// response from the client.
bool Session::handle(std::string_view text, Reply reply, std::any transport) {
  if (m_closed) {
    return false;
  }
  // Checked before parsing: the parser recurses once per level.
  if (nests_deeper_than(text, k_max_nesting)) {
    reply(dump_message(make_error(
        nullptr,
        RpcError(error_code::k_parse_error,
                 fmt::format("Parse error: nesting deeper than {} levels", k_max_nesting)))));
    return true;
  }
  // With exceptions turned off, malformed text yields a discarded value, which is tested next.
  Json message = Json::parse(text.begin(), text.end(), nullptr, false);
  if (message.is_discarded()) {
    reply(dump_message(make_error(nullptr, RpcError(error_code::k_parse_error, "Parse error"))));
    return true;
  }
  return handle_parsed(std::move(message), std::move(reply), std::move(transport));
}

bool Session::handle_parsed(Json message, Reply reply, std::any transport) {
  if (m_closed) {
    return false;
  }
  auto answer = [&](const Json& id, const RpcError& error) {
    reply(dump_message(make_error(id, error)));
    return true;
  };
  // Batches were dropped from MCP in 2025-06-18; one answer for the whole array.
  if (message.is_array()) {
    return answer(nullptr, invalid_request("batches are not supported"));
  }
  if (!message.is_object()) {
    return answer(nullptr, invalid_request("a message must be a JSON object"));
  }

  const auto id_it = message.find("id");
  const bool has_id = id_it != message.end();
  Json id = nullptr;
  // The id is settled before the other fields so that later errors can carry it. An invalid one,
  // an explicit null included, is answered with a null id.
  if (has_id) {
    if (!is_valid_id(*id_it)) {
      return answer(nullptr, invalid_request("id must be a string or an integer"));
    }
    id = *id_it;
  }
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    return answer(id, invalid_request("jsonrpc must be \"2.0\""));
  }
  const auto method_it = message.find("method");
  if (method_it == message.end()) {
    if (has_id && (message.contains("result") || message.contains("error"))) {
      // An answer to a request of ours; this server sends none, so there is nothing to match.
      common::log::debug(k_target, "ignored a response from the client");
      return false;
    }
    return answer(id, invalid_request("method is missing"));
  }
  if (!method_it->is_string()) {
    return answer(id, invalid_request("method must be a string"));
  }
  std::string method = method_it->get<std::string>();

  Json params = Json::object();
  // A null `params` counts as absent. An array is legal JSON-RPC but unusable here, so a request
  // gets invalid params, while a number or a string gets invalid request.
  if (const auto p = message.find("params"); p != message.end() && !p->is_null()) {
    if (p->is_object()) {
      params = std::move(*p);
    } else if (!p->is_array()) {
      return answer(id, invalid_request("params must be an object or an array"));
    } else if (has_id) {
      return answer(id, invalid_params("params must be an object"));
    } else {
      return false;  // no MCP notification takes positional params
    }
  }

  if (!has_id) {
    handle_notification(method, params);
    return false;
  }
  handle_request(id, method, std::move(params), reply, transport);
  return true;
}

void Session::handle_request(const Json& id, const std::string& method, Json params, Reply& reply,
                             std::any& transport) {
  try {
    if (method == "ping") {
      reply(dump_message(make_result(id, Json::object())));
      return;
    }
    if (method == "initialize") {
      reply(dump_message(make_result(id, initialize(params))));
      return;
    }
    // ping and initialize are handled above this check. An unknown method on a fresh session is
    // therefore reported as not initialized, not as not found.
    if (!initialized()) {
      throw invalid_request("the session is not initialized; send `initialize` first");
    }
    if (method == "tools/call") {
      start_call(id, std::move(params), reply, std::move(transport));
      return;
    }
    if (method == "tools/list") {
      const CallContext context = make_context(id, std::move(transport));
      // A null pointer from the handler means it keeps no rendered listing, and the list is then
      // built below. With id 7 the text comes out as
      // `{"jsonrpc":"2.0","id":7,"result":{"tools":[...]}}`.
      if (const std::string* text = m_handler.listing_text(context)) {
        // What make_result writes, around the listing the handler keeps rendered.
        reply(R"({"jsonrpc":"2.0","id":)" + dump_message(id) + R"(,"result":{"tools":)" + *text +
              "}}");
        return;
      }
      Json tools = m_handler.list_tools(context);
      if (!tools.is_array()) {
        throw RpcError(error_code::k_internal_error, "tool listing is not an array");
      }
      Json result = Json::object();
      result["tools"] = std::move(tools);
      reply(dump_message(make_result(id, std::move(result))));
      return;
    }
    throw RpcError(error_code::k_method_not_found, method);
  } catch (const RpcError& e) {
    reply(dump_message(make_error(id, e)));
  } catch (const std::exception& e) {
    reply(dump_message(make_error(id, internal_error(e))));
  }
}

void Session::handle_notification(const std::string& method, const Json& params) {
  if (method == "notifications/cancelled") {
    const auto request_id = params.find("requestId");
    if (request_id == params.end() || !is_valid_id(*request_id)) {
      return;
    }
    std::lock_guard lock(m_mutex);
    // Calls are keyed by the JSON text of the id, so 1 and "1" are different calls. An id that is
    // unknown or already finished is ignored, since the cancellation may have crossed with the
    // answer.
    const auto call = m_calls.find(request_id->dump());
    if (call != m_calls.end()) {
      // The flag suppresses the answer even when the tool ignores its token and completes. The
      // entry stays in the map, so the id remains taken until finish_call erases it.
      call->second.abandoned = true;
      call->second.token.cancel();
      const auto reason = params.find("reason");
      common::log::debug(
          k_target, "request cancelled by the client",
          {{"request_id", common::log::Value(request_id->dump())},
           {"reason", common::log::Value(reason != params.end() && reason->is_string()
                                             ? reason->get<std::string>()
                                             : std::string())}});
    }
    return;
  }
  if (method == "notifications/initialized") {
    common::log::debug(k_target, "client confirmed initialization");
    return;
  }
  common::log::debug(k_target, "ignored notification", {{"method", std::string_view(method)}});
}

// The handler's answer is checked before any session state changes, so a failure leaves the
// session uninitialized and the client may send initialize again.
Json Session::initialize(const Json& params) {
  if (initialized()) {
    throw invalid_request("initialize was already received");
  }
  const auto requested = params.find("protocolVersion");
  if (requested == params.end() || !requested->is_string()) {
    throw invalid_params("protocolVersion must be a string");
  }
  InitializeParams init;
  init.protocol_version = requested->get<std::string>();
  init.capabilities = object_or_empty(params, "capabilities");
  init.client_info = object_or_empty(params, "clientInfo");

  Json body = m_handler.initialize_result(init);
  if (!body.is_object()) {
    throw RpcError(error_code::k_internal_error, "initialize answer is not an object");
  }
  auto info = std::make_shared<SessionInfo>();
  info->protocol_version = negotiate_protocol_version(init.protocol_version);
  info->client_capabilities = std::move(init.capabilities);
  info->client_info = std::move(init.client_info);

  Json result = Json::object();
  result["protocolVersion"] = info->protocol_version;
  for (auto& [key, value] : body.items()) {
    // The version negotiated here wins over one the handler may have put in its answer.
    if (key != "protocolVersion") {
      result[key] = std::move(value);
    }
  }
  common::log::debug(k_target, "session initialized",
                     {{"protocol_version", std::string_view(info->protocol_version)}});
  {
    std::lock_guard lock(m_mutex);
    m_info = std::move(info);
  }
  // Stored after m_info, so a thread that sees initialized() return true also gets a non-null
  // info().
  m_initialized.store(true);
  return result;
}

void Session::start_call(const Json& id, Json params, Reply& reply, std::any transport) {
  CallContext context = make_context(id, std::move(transport));
  std::string key = id.dump();
  {
    std::lock_guard lock(m_mutex);
    // Cancellation and finish_call both find a call by its id, so two running calls cannot share
    // one. The throw comes before anything is registered or counted, and handle_request turns it
    // into the answer.
    if (m_calls.contains(key)) {
      throw invalid_request("request id is already in use");
    }
    // The entry and the count must exist before the task is posted, because a worker may finish it
    // at once. finish_call would take an unregistered call for an abandoned one and drop its
    // answer.
    m_calls.emplace(key, Call{context.cancellation});
    ++m_running;
  }
  // The task owns copies of the key and the reply, since the caller's reply may be gone when it
  // runs. The original reply stays usable for the failure path below.
  auto task = [this, key, context = std::move(context), params = std::move(params),
               reply]() mutable {
    std::optional<std::string> message;
    // A call cancelled while still queued never reaches the tool, but it goes through finish_call
    // all the same, which keeps m_running balanced.
    if (!context.cancellation.is_cancelled()) {
      Json answer;
      try {
        common::CancellationScope scope(context.cancellation);
        answer = make_result(context.request_id, run_call(params, context));
      } catch (const RpcError& e) {
        answer = make_error(context.request_id, e);
      } catch (const std::exception& e) {
        answer = make_error(context.request_id, internal_error(e));
      } catch (...) {
        answer = make_error(context.request_id,
                            RpcError(error_code::k_internal_error, "internal error"));
      }
      message = dump_message(answer);
    }
    finish_call(key, std::move(message), reply);
  };
  try {
    m_executor.post(std::move(task));
  } catch (const std::exception& e) {
    // A task that was refused will not run, so the call is finished here. Otherwise its id would
    // stay taken and wait_idle would never return.
    finish_call(
        key,
        dump_message(make_error(id, RpcError(error_code::k_internal_error,
                                             std::string("no worker for the call: ") + e.what()))),
        reply);
  }
}

Json Session::run_call(Json& params, const CallContext& context) {
  const auto name = params.find("name");
  if (name == params.end() || !name->is_string()) {
    throw invalid_params("name must be a string");
  }
  Json arguments = Json::object();
  if (const auto a = params.find("arguments"); a != params.end() && !a->is_null()) {
    if (!a->is_object()) {
      throw invalid_params("arguments must be an object");
    }
    arguments = std::move(*a);
  }
  // The reference points into params and stays valid, because only the `arguments` value has been
  // moved out.
  const std::string& tool = name->get_ref<const std::string&>();
  const Json* descriptor = m_handler.get_tool(tool);
  if (descriptor == nullptr) {
    throw RpcError(error_code::k_invalid_params, "tool not found");
  }
  // A null `task` counts as absent. The descriptors built by ToolTable have no `execution`, so for
  // those tools a non-null `task` ends here, before the tool runs.
  if (const auto task = params.find("task");
      task != params.end() && !task->is_null() && !supports_tasks(*descriptor)) {
    throw RpcError(error_code::k_invalid_params, "Tool does not support task-based invocation");
  }
  // Only the tool call itself is inside the try. A bad name, bad arguments or an unknown tool
  // found above remains a protocol error.
  try {
    return m_handler.call_tool(tool, std::move(arguments), context).to_json();
  } catch (const RpcError& e) {
    // Arguments that do not read into the tool's record are the model's to fix: a result it
    // sees, not a protocol failure.
    if (InvalidArguments::is_answered_as_result(e)) {
      return ToolResult::text(e.message(), true).to_json();
    }
    throw;
  }
}

void Session::finish_call(const std::string& key, std::optional<std::string> message,
                          Reply& reply) {
  // Starts as true so that a call missing from the map is not answered. Erasing the entry before
  // the reply lets the client reuse the id as soon as it sees the answer.
  bool abandoned = true;
  {
    std::lock_guard lock(m_mutex);
    if (const auto call = m_calls.find(key); call != m_calls.end()) {
      abandoned = call->second.abandoned;
      m_calls.erase(call);
    }
  }
  if (abandoned || m_closed) {
    message.reset();
  }
  // Sent outside the lock because writing may block, and before the count drops, so once
  // in_flight() is zero the replies have been handed over.
  reply(std::move(message));
  // Under the lock: a waiter may destroy the session as soon as it sees no call running.
  std::lock_guard lock(m_mutex);
  if (--m_running == 0) {
    m_idle.notify_all();
    // The callback runs with m_mutex held, so it has to be short and must not call back into
    // methods that take the lock.
    if (m_on_idle) {
      m_on_idle();
    }
  }
}

CallContext Session::make_context(const Json& id, std::any transport) const {
  CallContext context;
  context.request_id = id;
  context.session = info();
  context.transport = std::move(transport);
  return context;
}

bool Session::initialized() const noexcept {
  return m_initialized.load();
}

// Null until initialize has succeeded. The returned pointer keeps the data alive independently of
// the session.
std::shared_ptr<const SessionInfo> Session::info() const {
  std::lock_guard lock(m_mutex);
  return m_info;
}

std::size_t Session::in_flight() const {
  std::lock_guard lock(m_mutex);
  return m_running;
}

void Session::wait_idle() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return m_running == 0; });
}

// Setting the flag first turns away new messages and makes finish_call drop late answers. The
// calls are only told to stop here; wait_idle is what waits for them.
void Session::close() {
  m_closed = true;
  std::lock_guard lock(m_mutex);
  for (auto& [key, call] : m_calls) {
    call.abandoned = true;
    call.token.cancel();
  }
}

}  // namespace tixhub::mcp
