/*
 * Runs the stdio transport over real pipes and checks what reaches the client: one compact JSON
 * message per line, whether the input lines are good, blank, malformed, overlong or unfinished.
 * The main fixture keeps both pipes, a fake handler and a collector thread that drains the output.
 * A test writes input, lets run() work, on another thread when the test must act meanwhile, and
 * then reads output(), which destroys the transport and so needs run() to have returned. Calls to
 * the gate tool block until the test opens them, which holds a call in flight while input ends, a
 * stop arrives or the queue fills.
 */
#include <tixhub/mcp/stdio.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "mcp_fake_handler.hpp"

namespace {

using mcp_test::FakeHandler;
using tixhub::mcp::Json;
using tixhub::mcp::StdioOptions;
using tixhub::mcp::StdioOutcome;
using tixhub::mcp::StdioTransport;

const std::string k_initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
    R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";

// The id goes through dump() so its JSON type survives: "p" stays a quoted string and 2 a bare
// number. The params are pasted in as they are, so they must already be valid JSON, and no line
// end is added.
std::string request(const Json& id, const std::string& method, const std::string& params = "{}") {
  return R"({"jsonrpc":"2.0","id":)" + id.dump() + R"(,"method":")" + method + R"(","params":)" +
         params + "}";
}

// A transport over two pipes: the test writes the client's side of the input and collects
// everything the transport writes.
class StdioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(m_in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(m_out, O_CLOEXEC), 0);
    // A pipe holds a limited amount, so the output has to be drained while the transport runs;
    // otherwise a large answer would block its writes. The loop ends when read() returns 0, once
    // no write end is open, or on an error.
    m_collector = std::thread([this] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(m_out[0], buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(m_output_mutex);
        m_output.append(buffer, static_cast<std::size_t>(n));
      }
    });
    use_options({});
  }

  // A fresh transport over the same pipes with these limits.
  void use_options(StdioOptions options) {
    transport.reset();
    options.input_fd = m_in[0];
    options.output_fd = m_out[1];
    transport = std::make_unique<StdioTransport>(handler, options);
  }

  // What the transport has written so far, while it runs.
  std::string output_so_far() {
    std::lock_guard lock(m_output_mutex);
    return m_output;
  }

  // The order matters: the transport goes first because it uses both pipes, closing m_out[1] gives
  // the collector its end of file so join() can return, and m_out[0] stays open until the
  // collector has stopped reading it.
  void TearDown() override {
    transport.reset();
    close_input();
    close_fd(m_in[0]);
    close_fd(m_out[1]);
    m_collector.join();
    close_fd(m_out[0]);
  }

  // Blocks when the pipe is full, so a text larger than a pipe needs run() already reading on
  // another thread. write() may accept only part of the text, hence the loop.
  void write_input(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(m_in[1], text.data() + written, text.size() - written);
      ASSERT_GT(n, 0);
      written += static_cast<std::size_t>(n);
    }
  }
  void close_input() { close_fd(m_in[1]); }

  // Everything written to the output, once the transport is gone.
  std::string output() {
    transport.reset();
    close_fd(m_out[1]);
    m_collector.join();
    // TearDown joins unconditionally, and joining a thread that was already joined throws, so an
    // empty one takes its place.
    m_collector = std::thread([] {});
    return m_output;
  }

  // For "a\nb\n" start moves through 0, 2 and 4, which is the size of the text, giving {a, b}. A
  // tail without a line end fails the check and is not returned.
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "output ends inside a line";
    return lines;
  }

  static void close_fd(int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }

  FakeHandler handler;
  std::unique_ptr<StdioTransport> transport;
  int m_in[2] = {-1, -1};
  int m_out[2] = {-1, -1};
  std::thread m_collector;
  std::mutex m_output_mutex;
  std::string m_output;
};

TEST_F(StdioTest, OneCompactMessagePerLineAndNothingElse) {
  const std::string big(300 * 1024, 'x');  // spans several reads, more than a pipe holds
  auto run = std::async(std::launch::async, [&] { return transport->run(); });
  // Six answers are due: 0 for initialize, "p", 2, 3, a null id for the malformed {oops, and 4 for
  // the unterminated last line. The notification and the two blank lines get none.
  write_input(k_initialize + "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" +
              "\n" + request("p", "ping") + "\r\n" + "\n   \n" + request(2, "tools/list") + "\n" +
              request(3, "tools/call", R"({"name":"echo","arguments":{"big":")" + big + "\"}}") +
              "\n" + "{oops\n" + request(4, "ping"));  // the last line has no line end
  close_input();

  const StdioOutcome outcome = run.get();
  EXPECT_TRUE(outcome.initialized);
  EXPECT_FALSE(outcome.stop_requested);

  const auto lines = lines_of(output());
  std::vector<Json> ids;
  for (const auto& line : lines) {
    const Json message = Json::parse(line);
    ASSERT_TRUE(message.is_object()) << line;
    EXPECT_EQ(message.dump(), line) << "not compact";
    ids.push_back(message["id"]);
    if (message["id"] == 3) {
      EXPECT_EQ(message["result"]["content"][0]["text"], R"({"big":")" + big + "\"}");
    }
  }
  // Sorted because only the set of answered ids matters here; a tool call may finish after
  // requests that came later.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<Json>{nullptr, 0, 2, 3, 4, "p"}));
}

struct EndCase {
  std::string name;
  std::string input;
  bool initialized;
  std::size_t answers;
};

class EndOfInputTest : public StdioTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfInputTest, ReportsWhetherTheHandshakeHappened) {
  // The inputs are small enough to sit in the pipe, so they can be written and closed before run()
  // starts on this same thread.
  write_input(GetParam().input);
  close_input();
  const StdioOutcome outcome = transport->run();
  EXPECT_EQ(outcome.initialized, GetParam().initialized);
  EXPECT_FALSE(outcome.stop_requested);
  EXPECT_EQ(lines_of(output()).size(), GetParam().answers);
}

// An answer does not imply a handshake: a ping before initialize is answered, and an initialize
// without protocolVersion gets its one line of output, yet both leave initialized false.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EndOfInputTest,
    ::testing::Values(EndCase{"Empty", "", false, 0}, EndCase{"BlankLines", "\n\r\n  \n", false, 0},
                      EndCase{"PingOnly", request(1, "ping") + "\n", false, 1},
                      EndCase{"FailedInitialize",
                              request(1, "initialize", R"({"capabilities":{}})") + "\n", false, 1},
                      EndCase{"Initialized", k_initialize + "\n", true, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(StdioTest, EndOfInputWaitsForCallsInFlight) {
  write_input(k_initialize + "\n" +
              request(5, "tools/call", R"({"name":"gate","arguments":{"gate":"g"}})") + "\n");
  close_input();
  auto run = std::async(std::launch::async, [&] { return transport->run(); });
  ASSERT_TRUE(handler.wait_started({"g"}));
  // The call is still blocked, so the session cannot be over.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  handler.open("g");
  const StdioOutcome outcome = run.get();
  EXPECT_TRUE(outcome.initialized);
  EXPECT_FALSE(outcome.stop_requested);

  const auto lines = lines_of(output());
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(Json::parse(lines[1])["result"]["content"][0]["text"], "gate g");
  EXPECT_FALSE(handler.calls().at(0).cancelled);
}

TEST_F(StdioTest, StopCancelsRunningCallsWithoutAnsweringThem) {
  // Input stays open: the stop has to interrupt a blocked read.
  write_input(k_initialize + "\n" +
              request(5, "tools/call", R"({"name":"gate","arguments":{"gate":"g"}})") + "\n");
  auto run = std::async(std::launch::async, [&] { return transport->run(); });
  ASSERT_TRUE(handler.wait_started({"g"}));
  transport->request_stop();
  const StdioOutcome outcome = run.get();
  EXPECT_TRUE(outcome.initialized);
  EXPECT_TRUE(outcome.stop_requested);

  const auto lines = lines_of(output());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(Json::parse(lines[0])["id"], 0);
  ASSERT_EQ(handler.calls().size(), 1U);
  EXPECT_TRUE(handler.calls()[0].cancelled);
}

TEST_F(StdioTest, StopBeforeAnyInput) {
  auto run = std::async(std::launch::async, [&] { return transport->run(); });
  // Nothing orders this after the start of run(), so the stop may come first and still has to end
  // it.
  transport->request_stop();
  const StdioOutcome outcome = run.get();
  EXPECT_FALSE(outcome.initialized);
  EXPECT_TRUE(outcome.stop_requested);
  EXPECT_EQ(output(), "");
}

// ---- framing limits: line length and the queue of waiting calls ----

TEST_F(StdioTest, LinesPastTheLimitAreDroppedAndAnsweredInTurn) {
  use_options({.max_line_bytes = 1024});
  auto run = std::async(std::launch::async, [&] { return transport->run(); });
  std::string at_limit = request(3, "ping");
  // The bare ping is 52 bytes, so 972 spaces bring the line to exactly 1024. It must still be
  // answered, which makes the limit inclusive and leaves the line end uncounted.
  at_limit.append(1024 - at_limit.size(), ' ');
  write_input(k_initialize + "\n" +
              request(1, "tools/call",
                      R"({"name":"echo","arguments":{"big":")" + std::string(5000, 'x') + "\"}}") +
              "\n" + request(2, "ping") + "\n" + at_limit + "\n" +
              // Longer than a pipe holds and than one read: dropped as it arrives.
              std::string(300 * 1024, '[') + "\n" + request(4, "ping") + "\n" +
              std::string(2000, 'y'));  // input ends inside an overlong line
  close_input();
  run.get();

  const std::string too_long =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: message longer than 1024 bytes"}})";
  const auto lines = lines_of(output());
  // Checked by position, because a dropped line must be answered between its neighbours:
  // initialize, the overlong echo call, 2, 3, the 300 KiB line, 4 and the unfinished tail.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(Json::parse(lines[0])["id"], 0);
  EXPECT_EQ(lines[1], too_long);
  EXPECT_EQ(lines[2], R"({"jsonrpc":"2.0","id":2,"result":{}})");
  EXPECT_EQ(lines[3], R"({"jsonrpc":"2.0","id":3,"result":{}})");
  EXPECT_EQ(lines[4], too_long);
  EXPECT_EQ(lines[5], R"({"jsonrpc":"2.0","id":4,"result":{}})");
  EXPECT_EQ(lines[6], too_long);
  EXPECT_TRUE(handler.calls().empty()) << "an overlong call ran";
}

// Integer division gives 26214400 / 3 = 8738133 groups of four characters, 34952532 bytes; with
// the extra 1048576 the limit has to exceed 36001108.
TEST(StdioLimits, TheLargestInlineUploadFitsOnALine) {
  // 25 MiB of file as base64, with room to spare for the rest of the message.
  EXPECT_GT(tixhub::mcp::k_max_line_bytes, std::size_t{26214400} / 3 * 4 + 1024 * 1024);
  EXPECT_EQ(StdioOptions{}.max_line_bytes, tixhub::mcp::k_max_line_bytes);
  EXPECT_EQ(StdioOptions{}.max_waiting_calls, tixhub::mcp::k_max_waiting_calls);
}

// One worker, two places in the queue: a fourth call waits in the pipe, and so does everything
// behind it, until a worker takes the next call.
class StdioQueueTest : public StdioTest {
 protected:
  void SetUp() override {
    StdioTest::SetUp();
    // With these limits g1 occupies the worker, g2 and g3 fill the queue, g4 finds no room, and
    // the ping stays unread behind it.
    use_options({.max_workers = 1, .max_waiting_calls = 2});
    run = std::async(std::launch::async, [&] { return transport->run(); });
    std::string input = k_initialize + "\n";
    for (int i = 1; i <= 4; ++i) {
      input += request(i, "tools/call",
                       R"({"name":"gate","arguments":{"gate":"g)" + std::to_string(i) + "\"}}") +
               "\n";
    }
    write_input(input + request(9, "ping") + "\n");
    ASSERT_TRUE(handler.wait_started({"g1"}));
    // Long enough for a reader that did not pause to have answered the ping.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  void TearDown() override {
    // valid() turns false once a test has called get(). If it is still true, run() has to be
    // stopped and finished before the base class destroys the transport it is using.
    if (run.valid()) {  // a failed step left the transport running
      transport->request_stop();
      run.wait();
    }
    StdioTest::TearDown();
  }

  std::future<StdioOutcome> run;
};

TEST_F(StdioQueueTest, FullQueuePausesTheReadingUntilAWorkerIsFree) {
  EXPECT_EQ(lines_of(output_so_far()).size(), 1u) << output_so_far();
  for (const char* gate : {"g1", "g2", "g3", "g4"}) {
    handler.open(gate);
  }
  close_input();
  const StdioOutcome outcome = run.get();
  EXPECT_FALSE(outcome.stop_requested);
  std::vector<Json> ids;
  for (const auto& line : lines_of(output())) {
    ids.push_back(Json::parse(line)["id"]);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<Json>{0, 1, 2, 3, 4, 9}));
}

TEST_F(StdioQueueTest, StopEndsAReaderThatWaitsForRoom) {
  transport->request_stop();
  const StdioOutcome outcome = run.get();
  EXPECT_TRUE(outcome.stop_requested);
  EXPECT_EQ(lines_of(output()).size(), 1u);
}

TEST(StdioOutputTest, ClientThatStoppedReadingDoesNotKillTheServer) {
  int in[2];
  int out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ::close(out[0]);  // nobody reads the output: every write fails with EPIPE
  FakeHandler handler;
  {
    StdioTransport transport(handler, StdioOptions{.input_fd = in[0], .output_fd = out[1]});
    const std::string input = k_initialize + "\n" + request(1, "ping") + "\n" +
                              request(2, "tools/call", R"({"name":"echo"})") + "\n";
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    const StdioOutcome outcome = transport.run();
    // The handshake counts even though its answer could not be delivered, and the echo call after
    // it still reaches the handler.
    EXPECT_TRUE(outcome.initialized);
  }
  EXPECT_EQ(handler.calls().size(), 1U);
  ::close(in[0]);
  ::close(out[1]);
}

TEST(ConnectionClosedTest, CarriesItsContext) {
  const tixhub::mcp::ConnectionClosed error("initialize request");
  EXPECT_STREQ(error.what(), "connection closed: initialize request");
  EXPECT_EQ(error.context(), "initialize request");
}

}  // namespace
