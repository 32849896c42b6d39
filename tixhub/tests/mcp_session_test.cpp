/*
 * Drives an MCP session directly with JSON-RPC text, without a transport, and checks its answers,
 * mostly as exact text. The fixture passes each message to the session together with a sink that
 * appends to one shared, locked list of replies. Plain messages have their reply in that list by
 * the time send() returns, while tool calls finish on the worker pool, so tests wait for the list
 * to grow or for the session to become idle. An entry without text means a call ended unanswered.
 * The handshake comes first where a test needs it, and its reply is then entry 0 in every count.
 */
#include <tixhub/mcp/session.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mcp_fake_handler.hpp"

namespace {

using mcp_test::FakeHandler;
using tixhub::mcp::Json;
using tixhub::mcp::Session;
using tixhub::mcp::WorkerPool;

constexpr const char* k_initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"test-client","version":"0.1"}}})";

// Collects the replies of a session in the order they are delivered.
class Replies {
 public:
  // The callback holds a pointer to this object, which must therefore outlive any call still
  // running. It may be invoked from pool threads, hence the lock.
  tixhub::mcp::Reply sink() {
    return [this](std::optional<std::string> message) {
      std::lock_guard lock(m_mutex);
      m_replies.push_back(std::move(message));
      m_changed.notify_all();
    };
  }

  // The count is the total since the start of the test, not the number of new replies. Replies
  // that arrived earlier satisfy the wait at once; false means k_guard ran out first.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, FakeHandler::k_guard,
                              [&] { return m_replies.size() >= count; });
  }

  std::vector<std::optional<std::string>> all() {
    std::lock_guard lock(m_mutex);
    return m_replies;
  }

  // No text can mean two things here: nothing has arrived yet, or the latest call was abandoned.
  // Tests that expect an abandoned call therefore check the number of replies as well.
  std::optional<std::string> last() {
    std::lock_guard lock(m_mutex);
    return m_replies.empty() ? std::nullopt : m_replies.back();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::optional<std::string>> m_replies;
};

class SessionTest : public ::testing::Test {
 protected:
  // Returns what the session reports: true when a reply is due through the sink, now or later, and
  // false for a message that gets none, such as a notification.
  bool send(const std::string& text, std::any transport = {}) {
    return session.handle(text, replies.sink(), std::move(transport));
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The handshake adds one
  // reply, which later counts have to include.
  void initialize() {
    ASSERT_TRUE(send(k_initialize));
    ASSERT_TRUE(session.initialized());
  }
  // The id is written with dump(), so the number 7 and the text "7" stay different ids in the
  // message. The params are pasted in as they are and must be JSON text.
  static std::string call(const Json& id, const std::string& params) {
    return R"({"jsonrpc":"2.0","id":)" + id.dump() + R"(,"method":"tools/call","params":)" +
           params + "}";
  }
  // The one reply to a call, after it finished on the pool.
  Json call_and_wait(const std::string& text) {
    // Counted before sending, because the call may finish before the wait begins. Taking the last
    // reply is right only while no other call is running.
    const auto before = replies.all().size();
    EXPECT_TRUE(send(text));
    EXPECT_TRUE(replies.wait_for(before + 1));
    const auto reply = replies.last();
    // An abandoned call gives a null value, which the callers' checks then fail on.
    return reply ? Json::parse(*reply) : Json();
  }

  FakeHandler handler;
  WorkerPool pool;
  Replies replies;
  // Built from handler and pool, so it is declared after them. Being last it is also destroyed
  // first, while the handler, the pool and the reply list still exist.
  Session session{handler, pool};
};

// ---- messages answered on the reading thread, byte for byte ----

struct ExchangeCase {
  std::string name;
  bool initialized;
  std::string input;
  std::optional<std::string> output;  // nullopt: no reply at all
};

class ExchangeTest : public SessionTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTest, AnswersExactly) {
  if (GetParam().initialized) {
    initialize();
  }
  const auto before = replies.all().size();
  // The return value must agree with the expectation: true exactly when a reply is expected. The
  // list is read straight afterwards without waiting, so this also requires the reply to be
  // delivered before handle() returns.
  EXPECT_EQ(send(GetParam().input), GetParam().output.has_value());
  const auto all = replies.all();
  if (GetParam().output) {
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), GetParam().output);
  } else {
    EXPECT_EQ(all.size(), before);
  }
}

// The rest of an answer from the error member to the closing brace; each case puts its own id in
// front.
const std::string k_not_initialized =
    R"("error":{"code":-32600,"message":"Invalid Request: the session is not initialized; send `initialize` first"}})";

// A usable id is echoed even when the rest of the message is refused, as with id 5 in
// MissingVersion; otherwise the answer has a null id. Before initialize, ping is answered, but an
// unknown method gets the not-initialized error and not -32601. LargeId is 2^53 + 1, which a
// double cannot hold, so its echo shows that ids stay integers. StringIdEchoed sends an escape and
// expects the two raw UTF-8 bytes back. ClientResponse lacks a method like MissingMethod, but its
// result member makes it a response, which gets no reply.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExchangeTest,
    ::testing::Values(
        ExchangeCase{
            "MalformedJson", true, "{",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        ExchangeCase{
            "TruncatedRequest", true, R"({"jsonrpc":"2.0","id":1,"method":"ping")",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
        ExchangeCase{
            "Batch", true, R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: batches are not supported"}})"},
        ExchangeCase{
            "NumberMessage", true, "42",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a message must be a JSON object"}})"},
        ExchangeCase{
            "StringMessage", true, R"("ping")",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a message must be a JSON object"}})"},
        ExchangeCase{
            "MissingMethod", true, R"({"jsonrpc":"2.0","id":3})",
            R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request: method is missing"}})"},
        ExchangeCase{
            "MethodNotText", true, R"({"jsonrpc":"2.0","id":3,"method":7})",
            R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request: method must be a string"}})"},
        ExchangeCase{
            "WrongVersion", true, R"({"jsonrpc":"1.0","id":"v","method":"ping"})",
            R"({"jsonrpc":"2.0","id":"v","error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        ExchangeCase{
            "MissingVersion", true, R"({"id":5,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        ExchangeCase{
            "BooleanId", true, R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or an integer"}})"},
        ExchangeCase{
            "NullId", true, R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or an integer"}})"},
        ExchangeCase{
            "ParamsText", true, R"({"jsonrpc":"2.0","id":6,"method":"ping","params":"x"})",
            R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"Invalid Request: params must be an object or an array"}})"},
        ExchangeCase{
            "ParamsArray", true, R"({"jsonrpc":"2.0","id":6,"method":"tools/list","params":[]})",
            R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"Invalid params: params must be an object"}})"},
        ExchangeCase{"UnknownMethod", true,
                     R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{}})",
                     R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"prompts/get"}})"},
        ExchangeCase{
            "LoggingNotServed", true,
            R"({"jsonrpc":"2.0","id":10,"method":"logging/setLevel","params":{"level":"info"}})",
            R"({"jsonrpc":"2.0","id":10,"error":{"code":-32601,"message":"logging/setLevel"}})"},
        ExchangeCase{"PingBeforeInitialize", false, R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        ExchangeCase{"ListBeforeInitialize", false,
                     R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
                     R"({"jsonrpc":"2.0","id":2,)" + k_not_initialized},
        ExchangeCase{"CallBeforeInitialize", false,
                     R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"echo"}})",
                     R"({"jsonrpc":"2.0","id":"c",)" + k_not_initialized},
        ExchangeCase{"UnknownBeforeInitialize", false,
                     R"({"jsonrpc":"2.0","id":4,"method":"prompts/list"})",
                     R"({"jsonrpc":"2.0","id":4,)" + k_not_initialized},
        ExchangeCase{
            "SecondInitialize", true, k_initialize,
            R"({"jsonrpc":"2.0","id":0,"error":{"code":-32600,"message":"Invalid Request: initialize was already received"}})"},
        ExchangeCase{
            "InitializeWithoutVersion", false,
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})",
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: protocolVersion must be a string"}})"},
        ExchangeCase{"StringIdEchoed", true,
                     R"({"jsonrpc":"2.0","id":"req-\u00e9 1","method":"ping"})",
                     "{\"jsonrpc\":\"2.0\",\"id\":\"req-\xc3\xa9 1\",\"result\":{}}"},
        ExchangeCase{"ZeroId", true, R"({"jsonrpc":"2.0","id":0,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":0,"result":{}})"},
        ExchangeCase{"NegativeId", true, R"({"jsonrpc":"2.0","id":-7,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":-7,"result":{}})"},
        ExchangeCase{"LargeId", true, R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":9007199254740993,"result":{}})"},
        ExchangeCase{
            "ToolsList", true,
            R"({"jsonrpc":"2.0","id":11,"method":"tools/list","params":{"cursor":"x"}})",
            R"({"jsonrpc":"2.0","id":11,"result":{"tools":)" + FakeHandler::tools().dump() + "}}"},
        ExchangeCase{"ClientResponse", true, R"({"jsonrpc":"2.0","id":1,"result":{}})",
                     std::nullopt},
        ExchangeCase{"InitializedNotification", true,
                     R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        ExchangeCase{"UnknownNotification", true,
                     R"({"jsonrpc":"2.0","method":"notifications/whatever","params":{"a":1}})",
                     std::nullopt},
        ExchangeCase{"NotificationBeforeInitialize", false,
                     R"({"jsonrpc":"2.0","method":"notifications/progress"})", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- framing limits: nesting and ids ----

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) {
  // For example, nested(2) gives "[[]]"; nested(0) gives no text at all.
  return std::string(depth, '[') + std::string(depth, ']');
}

// The id is null even where a readable one comes before the deep part, as in DeepInTheLastKey.
const std::string k_too_deep =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: nesting deeper than 127 levels"}})";

// The message and params take two levels, so 125 arrays make 127 and pass, while 126 make 128 and
// are refused. UnclosedDepth is also incomplete JSON, yet the depth error is the one reported.
// Brackets inside strings do not count, and the escaped quote and backslash after the 500 brackets
// must not confuse where the string ends. The id limits are 2^64 - 1 and -2^63; a larger number is
// refused instead of rounded, and so is 1e3, although its value is whole.
INSTANTIATE_TEST_SUITE_P(
    Framing, ExchangeTest,
    ::testing::Values(
        // A deep value followed by another key made the JSON library copy it recursively.
        ExchangeCase{"DeepArgumentsBeforeAnotherKey", true,
                     R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo",)"
                     R"("arguments":{"x":)" +
                         nested(300000) + R"(,"y":1}}})",
                     k_too_deep},
        ExchangeCase{"DeepIdBeforeMethod", true,
                     R"({"jsonrpc":"2.0","id":)" + nested(300000) + R"(,"method":"ping"})",
                     k_too_deep},
        ExchangeCase{
            "DeepInTheLastKey", true,
            R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)" + nested(300000) + "}}",
            k_too_deep},
        ExchangeCase{"UnclosedDepth", true, std::string(200, '{'), k_too_deep},
        // The message, params and 125 arrays: 127 levels.
        ExchangeCase{
            "DeepestAccepted", true,
            R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)" + nested(125) + "}}",
            R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        ExchangeCase{
            "OneLevelTooDeep", true,
            R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":)" + nested(126) + "}}",
            k_too_deep},
        ExchangeCase{"BracketsInStringsDoNotNest", true,
                     R"({"jsonrpc":"2.0","id":"[\"{","method":"ping","params":{"a":")" +
                         std::string(500, '[') + R"(\"\\"}})",
                     R"({"jsonrpc":"2.0","id":"[\"{","result":{}})"},
        ExchangeCase{
            "IdBeyond64Bits", true,
            R"({"jsonrpc":"2.0","id":184467440737095516160000,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or an integer"}})"},
        ExchangeCase{
            "FractionalId", true, R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or an integer"}})"},
        ExchangeCase{
            "ExponentId", true, R"({"jsonrpc":"2.0","id":1e3,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be a string or an integer"}})"},
        ExchangeCase{"LargestUnsignedIdEchoed", true,
                     R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})"},
        ExchangeCase{"SmallestSignedIdEchoed", true,
                     R"({"jsonrpc":"2.0","id":-9223372036854775808,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":-9223372036854775808,"result":{}})"}),
    [](const auto& info) { return info.param.name; });

// ---- the handshake ----

struct VersionCase {
  std::string requested;
  std::string answered;
};

class VersionTest : public SessionTest, public ::testing::WithParamInterface<VersionCase> {};

// The answer is compared as text, so the order of the members counts too. The request is
// k_initialize with only its version replaced.
TEST_P(VersionTest, EchoesKnownVersionElseDefault) {
  Json request = Json::parse(k_initialize);
  request["params"]["protocolVersion"] = GetParam().requested;
  ASSERT_TRUE(send(request.dump()));

  // The layer's version comes first; the handler's members follow in its order, its own
  // protocolVersion dropped.
  EXPECT_EQ(replies.last(),
            R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":")" + GetParam().answered +
                R"(","capabilities":{"tools":{}},"serverInfo":{"name":"fake","version":"1.0"},)"
                R"("instructions":"be kind"}})");
  const auto init = handler.init();
  ASSERT_TRUE(init);
  // The handler is told the version the client asked for, even an unknown one, while
  // session.info() below holds the one that was answered. For 1999-01-01 these are 1999-01-01 and
  // 2025-11-25.
  EXPECT_EQ(init->protocol_version, GetParam().requested);
  EXPECT_EQ(init->client_info, Json::parse(R"({"name":"test-client","version":"0.1"})"));
  ASSERT_TRUE(session.info());
  EXPECT_EQ(session.info()->protocol_version, GetParam().answered);
}

// The fallback for an unknown or empty version is 2025-11-25, which is not the newest one
// accepted: 2026-07-28 is echoed when asked for.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         ::testing::Values(VersionCase{"2024-11-05", "2024-11-05"},
                                           VersionCase{"2025-03-26", "2025-03-26"},
                                           VersionCase{"2025-06-18", "2025-06-18"},
                                           VersionCase{"2025-11-25", "2025-11-25"},
                                           VersionCase{"2026-07-28", "2026-07-28"},
                                           VersionCase{"1999-01-01", "2025-11-25"},
                                           VersionCase{"", "2025-11-25"}));

// ---- tools/call ----

struct CallCase {
  std::string name;
  std::string params;
  std::string answer;  // the "result" or "error" member's JSON text
  // False where the session must refuse the call by itself, before the handler is involved.
  bool reaches_handler;
};

class CallTest : public SessionTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallTest, Answers) {
  initialize();
  // Works for refusals as well as for calls that run on the pool, since both end in one reply.
  const Json reply = call_and_wait(call(21, GetParam().params));
  ASSERT_TRUE(reply.is_object());
  EXPECT_EQ(reply["id"], 21);
  // Cuts the answer down to its result or error member, so the cases need not repeat the version
  // and id.
  Json answer = reply.contains("result") ? Json{{"result", reply["result"]}}
                                         : Json{{"error", reply["error"]}};
  EXPECT_EQ(answer.dump(), GetParam().answer);
  EXPECT_EQ(handler.calls().size(), GetParam().reaches_handler ? 1U : 0U);
}

// Absent and null arguments both reach the tool as an empty object. Names are matched with case,
// and an unknown tool is reported before the task check. A tool error with code -32602 whose
// message starts with "failed to deserialize parameters:" is turned into a result with isError
// set. Both conditions count: without the colon, or with -32603, it stays an error. A failure like
// that of boom is answered as -32603 with its own text.
INSTANTIATE_TEST_SUITE_P(
    Calls, CallTest,
    ::testing::Values(
        CallCase{
            "Echo", R"({"name":"echo","arguments":{"b":1,"a":[true]}})",
            R"({"result":{"content":[{"type":"text","text":"{\"b\":1,\"a\":[true]}"}],"isError":false}})",
            true},
        CallCase{"NoArguments", R"({"name":"echo"})",
                 R"({"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})", true},
        CallCase{"NullArguments", R"({"name":"echo","arguments":null})",
                 R"({"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})", true},
        CallCase{
            "ArgumentsNotObject", R"({"name":"echo","arguments":[1]})",
            R"({"error":{"code":-32602,"message":"Invalid params: arguments must be an object"}})",
            false},
        CallCase{"MissingName", R"({"arguments":{}})",
                 R"({"error":{"code":-32602,"message":"Invalid params: name must be a string"}})",
                 false},
        CallCase{"NameOtherCase", R"({"name":"ECHO"})",
                 R"({"error":{"code":-32602,"message":"tool not found"}})", false},
        CallCase{"EmptyName", R"({"name":""})",
                 R"({"error":{"code":-32602,"message":"tool not found"}})", false},
        CallCase{
            "TaskRequested", R"({"name":"echo","task":{"ttl":60000}})",
            R"({"error":{"code":-32602,"message":"Tool does not support task-based invocation"}})",
            false},
        CallCase{"UnknownToolBeforeTaskCheck", R"({"name":"nope","task":{}})",
                 R"({"error":{"code":-32602,"message":"tool not found"}})", false},
        CallCase{
            "ToolError",
            R"({"name":"fail","arguments":{"code":-32603,"message":"board 'Team' not found"}})",
            R"({"error":{"code":-32603,"message":"board 'Team' not found"}})", true},
        CallCase{"ToolErrorWithData",
                 R"({"name":"fail","arguments":{"code":-32000,"message":"x","data":{"k":1}}})",
                 R"({"error":{"code":-32000,"message":"x","data":{"k":1}}})", true},
        CallCase{
            "UnreadableArguments",
            R"({"name":"fail","arguments":{"code":-32602,"message":"failed to deserialize parameters: missing field `issue_id`"}})",
            R"({"result":{"content":[{"type":"text","text":"failed to deserialize parameters: missing field `issue_id`"}],"isError":true}})",
            true},
        CallCase{
            "BarePrefixBecomesResult",
            R"({"name":"fail","arguments":{"code":-32602,"message":"failed to deserialize parameters:"}})",
            R"({"result":{"content":[{"type":"text","text":"failed to deserialize parameters:"}],"isError":true}})",
            true},
        CallCase{
            "ShorterPrefixStaysError",
            R"({"name":"fail","arguments":{"code":-32602,"message":"failed to deserialize parameters"}})",
            R"({"error":{"code":-32602,"message":"failed to deserialize parameters"}})", true},
        CallCase{
            "PrefixWithOtherCodeStaysError",
            R"({"name":"fail","arguments":{"code":-32603,"message":"failed to deserialize parameters: x"}})",
            R"({"error":{"code":-32603,"message":"failed to deserialize parameters: x"}})", true},
        CallCase{"ForeignException", R"({"name":"boom"})",
                 R"({"error":{"code":-32603,"message":"boom"}})", true}),
    [](const auto& info) { return info.param.name; });

// InvalidArguments supplies the code and the prefix itself, so a tool gives only the reason and
// the error still meets the rule for being answered as a result.
TEST(InvalidArgumentsTest, PutsThePrefixBeforeTheReasonAndIsAnsweredAsAResult) {
  const tixhub::mcp::InvalidArguments error("missing field `issue_id`");
  EXPECT_EQ(error.code(), -32602);
  EXPECT_EQ(error.message(), "failed to deserialize parameters: missing field `issue_id`");
  EXPECT_EQ(error.data(), std::nullopt);
  EXPECT_TRUE(tixhub::mcp::InvalidArguments::is_answered_as_result(error));
}

TEST_F(SessionTest, CallSeesItsContext) {
  initialize();
  call_and_wait(
      R"({"jsonrpc":"2.0","id":"call-1","method":"tools/call","params":{"name":"echo"}})");
  // The transport's data rides along with its own message.
  ASSERT_TRUE(send(call(2, R"({"name":"echo"})"), std::string("head of request 2")));
  // Three replies in all: the handshake and the two calls.
  ASSERT_TRUE(replies.wait_for(3));

  const auto calls = handler.calls();
  // Checked with ASSERT because the lines below index into the list.
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].request_id, "call-1");
  EXPECT_EQ(calls[0].protocol_version, "2025-06-18");
  EXPECT_TRUE(calls[0].token_current);
  EXPECT_EQ(calls[0].transport, "");
  EXPECT_EQ(calls[1].request_id, 2);
  EXPECT_EQ(calls[1].transport, "head of request 2");
}

// Three calls are held at separate gates, so the pool must run at least three at once for the wait
// below to succeed.
TEST_F(SessionTest, SlowCallsRunTogetherAndAnswerAsTheyFinish) {
  initialize();
  for (const auto& [id, gate] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}}) {
    ASSERT_TRUE(
        send(call(id, R"({"name":"gate","arguments":{"gate":")" + std::string(gate) + "\"}}")));
  }
  // All three bodies are running at once, and the reading side still answers.
  ASSERT_TRUE(handler.wait_started({"a", "b", "c"}));
  ASSERT_TRUE(send(R"({"jsonrpc":"2.0","id":"p","method":"ping"})"));
  // No wait is needed, as ping is answered before send() returns. It does not count as in flight
  // either.
  EXPECT_EQ(replies.last(), R"({"jsonrpc":"2.0","id":"p","result":{}})");
  EXPECT_EQ(session.in_flight(), 3U);

  // Each reply is awaited before the next gate opens, which fixes the order of the answers
  // whatever the threads do.
  for (const char* gate : {"c", "a", "b"}) {
    const auto before = replies.all().size();
    handler.open(gate);
    ASSERT_TRUE(replies.wait_for(before + 1));
  }
  session.wait_idle();
  std::vector<Json> ids;
  for (const auto& reply : replies.all()) {
    ASSERT_TRUE(reply);
    ids.push_back(Json::parse(*reply)["id"]);
  }
  // The handshake's 0 and the ping come first, then the calls in the order their gates opened: c
  // is 3, a is 1, b is 2.
  EXPECT_EQ(ids, (std::vector<Json>{0, "p", 3, 1, 2}));
}

struct CancelCase {
  std::string name;
  std::string request_id;  // JSON text of notifications/cancelled's requestId
  // Whether the notification is expected to hit the running call, whose id is the number 7.
  bool cancels;
};

class CancelTest : public SessionTest, public ::testing::WithParamInterface<CancelCase> {};

// The call is known to be running before the notification is sent, so the test covers cancelling
// work in progress and not work still queued.
TEST_P(CancelTest, AbandonsOnlyTheNamedRequest) {
  initialize();
  ASSERT_TRUE(send(call(7, R"({"name":"gate","arguments":{"gate":"g"}})")));
  ASSERT_TRUE(handler.wait_started({"g"}));
  EXPECT_FALSE(
      send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
           GetParam().request_id + R"(,"reason":"user pressed stop"}})"));
  if (!GetParam().cancels) {
    // A call that was not cancelled would stay at its gate and wait_idle() would not return. In
    // the cancelling case the gate stays shut, so only the cancellation can end the call.
    handler.open("g");
  }
  session.wait_idle();

  const auto all = replies.all();
  // The handshake and one entry for call 7; an abandoned call still reports to the sink, only
  // without text.
  ASSERT_EQ(all.size(), 2U);
  const auto calls = handler.calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].cancelled, GetParam().cancels);
  if (GetParam().cancels) {
    EXPECT_EQ(all[1], std::nullopt);  // abandoned: nothing goes out for id 7
  } else {
    ASSERT_TRUE(all[1]);
    EXPECT_EQ(Json::parse(*all[1])["id"], 7);
  }
  // The id is free again once the call is over.
  EXPECT_EQ(call_and_wait(call(7, R"({"name":"echo"})"))["id"], 7);
}

// Ids are compared by type as well as value, so the text "7" does not cancel the number 7, and
// null matches no call.
INSTANTIATE_TEST_SUITE_P(Ids, CancelTest,
                         ::testing::Values(CancelCase{"SameId", "7", true},
                                           CancelCase{"SameDigitsAsText", R"("7")", false},
                                           CancelCase{"OtherId", "8", false},
                                           CancelCase{"NullId", "null", false}),
                         [](const auto& info) { return info.param.name; });

// The refusal of the second call is itself a reply, so send() returns true and last() can be read
// at once. The first call must be unaffected: it alone reaches the handler and still delivers its
// own answer.
TEST_F(SessionTest, IdInUseIsRefused) {
  initialize();
  ASSERT_TRUE(send(call(1, R"({"name":"gate","arguments":{"gate":"g"}})")));
  ASSERT_TRUE(handler.wait_started({"g"}));
  ASSERT_TRUE(send(call(1, R"({"name":"echo"})")));
  EXPECT_EQ(
      replies.last(),
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: request id is already in use"}})");
  handler.open("g");
  session.wait_idle();
  EXPECT_EQ(handler.calls().size(), 1U);
  EXPECT_EQ(Json::parse(*replies.last())["result"]["content"][0]["text"], "gate g");
}

TEST_F(SessionTest, CloseCancelsRunningCallsAndIgnoresLaterMessages) {
  initialize();
  ASSERT_TRUE(send(call(1, R"({"name":"gate","arguments":{"gate":"g"}})")));
  ASSERT_TRUE(handler.wait_started({"g"}));
  // The gate is never opened, so the call can end only because close() cancels it.
  session.close();
  session.wait_idle();
  ASSERT_EQ(handler.calls().size(), 1U);
  EXPECT_TRUE(handler.calls()[0].cancelled);
  EXPECT_EQ(replies.last(), std::nullopt);
  EXPECT_FALSE(send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"));
  // Still the handshake and the abandoned call, so the ping after close() added nothing. The count
  // also shows that the empty last() above was a real entry.
  EXPECT_EQ(replies.all().size(), 2U);
}

}  // namespace
