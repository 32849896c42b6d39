// Load on MCP over streamable HTTP, from our own Beast client, and the figures it prints:
//   - for `tools/list` and for `get_server_version` (against a loopback fake YouTrack that
//     answers at once), at 1, 16 and 64 concurrent sessions, each on its own keep-alive
//     connection: calls per second and the p50 and p99 latency of one call;
//   - the server's resident memory per idle session, over K sessions opened and left alone.
//
//   mcp_http_bench [--tix PATH] [--n N] [--idle K]
//   mcp_http_bench --url URL --pid PID [--token T] [--n N] [--idle K]
//
// The first form starts `tix mcp serve` on a free loopback port over a fresh database seeded
// with one account, its access token and an instance on the fake. The second drives a server
// already running at URL (the reference server on the official SDK, say), reading PID's memory.
// N is the number of calls per measurement (default 20000); K defaults to 1000.

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <tix_test/fake_server.hpp>
#include <tixhub/db/instances.hpp>
#include <tixhub/db/open.hpp>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
// The protocolVersion here is the same string that post() sends in the MCP-Protocol-Version header
// once a session exists, so change the two together.
constexpr const char* k_init =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
    R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
constexpr const char* k_initialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
// Each call may reuse id 1, because a session sends one request and reads its answer before
// sending the next, so answers need no matching by id.
constexpr const char* k_list = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
constexpr const char* k_version =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_server_version",)"
    R"("arguments":{}}})";

// Where a session connects and what it presents. The host must be a numeric address, since Session
// hands it to make_address, which looks up no names. An empty token leaves the Authorization
// header out.
struct Target {
  std::string host;
  std::uint16_t port = 0;
  std::string path;
  std::string token;
};

// Binding to port 0 makes the system choose an unused port, which is then read back. The acceptor
// closes on return, leaving the number for the server to bind.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// One MCP session on one keep-alive connection.
class Session {
 public:
  // Connects and goes through the MCP handshake in its required order: initialize, keep the
  // session id, then the initialized notification. A failed connection or a status other than 200
  // throws, so a constructed Session is ready for call().
  explicit Session(const Target& target) : m_target(target), m_socket(m_io) {
    m_socket.connect(tcp::endpoint(asio::ip::make_address(target.host), target.port));
    // Without this, Nagle's algorithm could hold back a small write until an earlier one is
    // acknowledged, and that wait would show up in the latencies.
    m_socket.set_option(tcp::no_delay(true));
    const auto opened = post(k_init);
    if (opened.result() != http::status::ok) {
      throw std::runtime_error("initialize answered " + std::to_string(opened.result_int()) + ": " +
                               opened.body());
    }
    // Until this assignment m_session is empty, which is how post() knows to leave the session
    // headers off the initialize request. If the server sends no such header the field stays
    // empty, and later requests go without them too.
    m_session = std::string(opened["Mcp-Session-Id"]);
    // The reply is read although nothing uses it, so that the next post() on this connection does
    // not take it for its own answer.
    post(k_initialized);
  }

  // One blocking HTTP exchange on the session's connection. Network and parse errors come out as
  // exceptions, while an HTTP error status is returned for the caller to judge.
  http::response<http::string_body> post(std::string_view body) {
    // Beast writes HTTP/1.1 as 11. Connections of that version stay open by default, which lets
    // one socket serve the whole session.
    http::request<http::string_body> request(http::verb::post, m_target.path, 11);
    request.set(http::field::host, m_target.host + ":" + std::to_string(m_target.port));
    request.set(http::field::content_type, "application/json");
    // Streamable HTTP asks the client to accept both a plain JSON answer and an event stream.
    request.set(http::field::accept, "application/json, text/event-stream");
    if (!m_target.token.empty()) {
      request.set(http::field::authorization, "Bearer " + m_target.token);
    }
    if (!m_session.empty()) {
      request.set("Mcp-Session-Id", m_session);
      request.set("MCP-Protocol-Version", "2025-11-25");
    }
    request.body() = std::string(body);
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    http::write(m_socket, request);
    http::response<http::string_body> response;
    http::read(m_socket, m_buffer, response);
    return response;
  }

  // One call, checked for a result.
  void call(std::string_view body) {
    const auto response = post(body);
    // A JSON-RPC error can arrive with status 200, so the body is looked at as well. A text search
    // costs this client far less than parsing a long tool listing, and its time is part of the
    // measured latency.
    if (response.result() != http::status::ok ||
        response.body().find("\"result\"") == std::string::npos) {
      throw std::runtime_error("call answered " + std::to_string(response.result_int()) + ": " +
                               response.body().substr(0, 300));
    }
  }

 private:
  // Held by reference, so the Target must outlive the session.
  const Target& m_target;
  // Declared before the socket because members are built in this order and destroyed in reverse,
  // and the socket needs its io_context for its whole life.
  asio::io_context m_io;
  tcp::socket m_socket;
  // A member and not a local, because a read may take in bytes past the end of one response, and
  // the next read has to start with them.
  boost::beast::flat_buffer m_buffer;
  std::string m_session;
};

struct Figures {
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
};

// Runs one thread per session and pools their latencies. The total is split evenly with a floor of
// 50 calls each: 20000 calls over 64 sessions give 312 each, 19968 in all, while 1000 over 64
// would give 15 and is raised to 50.
Figures load(const Target& target, std::string_view body, std::size_t sessions, std::size_t total) {
  const std::size_t each = std::max<std::size_t>(total / sessions, 50);
  std::vector<std::vector<double>> latencies(sessions);
  // The extra party in both barriers is this thread, which times the stretch between them.
  std::barrier start(static_cast<std::ptrdiff_t>(sessions + 1));
  std::barrier done(static_cast<std::ptrdiff_t>(sessions + 1));
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sessions; ++i) {
    // The index is captured by value since the loop changes it. The rest is captured by reference,
    // which holds because the threads are joined before this function leaves.
    threads.emplace_back([&, i] {
      std::optional<Session> session;
      try {
        session.emplace(target);
        // Twenty untimed calls bring the connection and the server up to speed before the clock
        // starts.
        for (int w = 0; w < 20; ++w) {
          session->call(body);
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "session %zu: %s\n", i, e.what());
        // The error is caught here because an exception leaving a thread ends the process. The
        // thread then goes on to both barriers, as the others would otherwise wait for it forever.
        failed = true;
      }
      start.arrive_and_wait();
      // A failed warm-up sets the flag before the barrier opens, so every session then skips its
      // measured calls.
      if (session && !failed) {
        // Reserved up front so that no reallocation falls within the run. Each thread touches only
        // its own element of latencies, which is why no lock is needed.
        latencies[i].reserve(each);
        try {
          for (std::size_t n = 0; n < each; ++n) {
            const auto t0 = Clock::now();
            session->call(body);
            latencies[i].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "session %zu: %s\n", i, e.what());
          failed = true;
        }
      }
      done.arrive_and_wait();
    });
  }
  start.arrive_and_wait();
  const auto t0 = Clock::now();
  done.arrive_and_wait();
  // Wall time up to the last call of the slowest session, not a sum over the threads.
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  for (auto& t : threads) {
    t.join();
  }
  // Thrown only after the joins, because destroying a vector of joinable threads would terminate
  // the program.
  if (failed) {
    throw std::runtime_error("a session failed");
  }
  std::vector<double> all;
  for (const auto& l : latencies) {
    all.insert(all.end(), l.begin(), l.end());
  }
  std::sort(all.begin(), all.end());
  Figures f;
  // Uses the calls really made, which rounding and the floor can set apart from the requested
  // total.
  f.per_second = static_cast<double>(all.size()) / seconds;
  f.p50_ms = all[all.size() / 2];
  // With 19968 latencies this is index 19768, leaving 199 slower calls above it.
  f.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  return f;
}

// Finds a line like "VmRSS:   12345 kB", drops the six-character label and lets stol skip the
// blanks and stop at the unit. A process that is gone has no such line, and that throws.
long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  throw std::runtime_error("no VmRSS for pid " + std::to_string(pid));
}

// Growth in resident memory divided by the sessions added between two readings: 30000 KiB more
// over 1000 sessions is 30.0. The warm batch stays open until the return, so it weighs equally in
// both readings.
double idle_session_kib(const Target& target, pid_t pid, std::size_t count) {
  // A first batch warms the allocator and the server's tables, so the figure is the sessions'.
  std::vector<std::unique_ptr<Session>> warm;
  for (int i = 0; i < 50; ++i) {
    warm.push_back(std::make_unique<Session>(target));
  }
  // Gives the server time to finish what the last handshakes started before its memory is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = rss_kib(pid);
  // Holding the sessions keeps their connections open through the second reading. They sit behind
  // pointers because an io_context, and so a Session, cannot be moved.
  std::vector<std::unique_ptr<Session>> idle;
  for (std::size_t i = 0; i < count; ++i) {
    idle.push_back(std::make_unique<Session>(target));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long after = rss_kib(pid);
  return static_cast<double>(after - before) / static_cast<double>(count);
}

// `tix mcp serve` over a seeded database, on a free port, until dropped.
class Served {
 public:
  // Seeds the database, starts the server on it and returns once the port accepts connections, so
  // a constructed Served can be called at once. The process id in the directory name keeps
  // simultaneous runs apart.
  Served(const std::string& tix, const std::string& youtrack_url)
      : m_dir(fs::temp_directory_path() / ("mcp-http-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(m_dir);
    const std::string database = "sqlite://" + (m_dir / "tixhub.db").string();
    {
      // The pool ends with this block, before the fork, because an open SQLite connection must not
      // be carried into a child process.
      const auto pool = tixhub::db::open_pool(database);
      const auto account = gatekit::db::create_account(pool, "bench@example.com", "x", false);
      gatekit::db::insert_oauth_client(pool, "bench", std::nullopt, R"(["http://localhost/cb"])",
                                       std::nullopt, std::nullopt);
      token = gatekit::crypto::generate_token();
      // The database gets only the hash, while the plain token stays in the public field for the
      // client to send. It is valid for a day, far longer than a run.
      gatekit::db::insert_access_token(pool, gatekit::crypto::sha256_hex(token), "bench",
                                       account.id, std::nullopt,
                                       gatekit::db::now_unix() + 24 * 3600);
      // Sealed with the same key the child receives as TIXHUB_MASTER_KEY, since the server has to
      // open this token to call the fake YouTrack.
      const gatekit::crypto::Crypto crypto(gatekit::crypto::decode_master_key(k_key).view());
      tixhub::db::upsert_youtrack_instance(pool, account.id, youtrack_url,
                                           crypto.encrypt("perm:bench"), std::nullopt);
    }
    port = free_port();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string public_url = "http://" + address;
    // If the exec fails, the child leaves through _exit with 127, so the parent's cleanup does not
    // run a second time. The parent notices only when the wait below runs out.
    pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::setenv("TIXHUB_MASTER_KEY", k_key, 1);
      ::setenv("TIXHUB_SESSION_KEY", k_key, 1);
      ::execl(tix.c_str(), tix.c_str(), "mcp", "serve", "--bind-addr", address.c_str(),
              "--public-base-url", public_url.c_str(), "--database-url", database.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Up to 500 tries 20 ms apart, about ten seconds. A refused connection is expected while the
    // server starts, hence the error_code form of connect, which does not throw.
    for (int i = 0; i < 500; ++i) {
      asio::io_context io;
      tcp::socket socket(io);
      boost::system::error_code ec;
      socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
      if (!ec) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("tix mcp serve did not start");
  }
  // Waits for the server to exit before deleting its database directory, so the files are no
  // longer in use, and the wait also reaps the child. The error_code form of remove_all matters
  // since an exception from a destructor would end the program.
  ~Served() {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  pid_t pid = -1;
  std::uint16_t port = 0;
  std::string token;

 private:
  fs::path m_dir;
};

// TIX_BIN wins when set. Otherwise the binary is looked for one level above this program's
// directory: /w/build/bench/mcp_http_bench leads to /w/build/tix.
std::string default_tix(const char* argv0) {
  if (const char* env = std::getenv("TIX_BIN")) {
    return env;
  }
  return (fs::absolute(argv0).parent_path().parent_path() / "tix").string();
}

// Every load opens its own sessions and closes them before the next one, and memory is measured
// last, on a server that has already worked.
void report(const Target& target, pid_t pid, std::size_t n, std::size_t idle) {
  for (const auto& [name, body] :
       {std::pair{"tools/list", k_list}, std::pair{"get_server_version", k_version}}) {
    for (const std::size_t sessions : {1, 16, 64}) {
      const Figures f = load(target, body, sessions, n);
      std::printf("%-20s %3zu sessions: %9.0f calls/s   p50 %7.3f ms   p99 %7.3f ms\n", name,
                  sessions, f.per_second, f.p50_ms, f.p99_ms);
    }
  }
  std::printf("idle sessions: %.1f KiB resident per session (over %zu)\n",
              idle_session_kib(target, pid, idle), idle);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string tix = default_tix(argv[0]);
    std::optional<std::string> url;
    pid_t pid = -1;
    std::string token;
    std::size_t n = 20000;
    std::size_t idle = 1000;
    // Options come in pairs of flag and value, and the bound keeps argv[i + 1] inside the
    // arguments.
    for (int i = 1; i + 1 < argc; i += 2) {
      const std::string flag = argv[i];
      if (flag == "--tix") {
        tix = argv[i + 1];
      } else if (flag == "--url") {
        url = argv[i + 1];
      } else if (flag == "--pid") {
        pid = std::stoi(argv[i + 1]);
      } else if (flag == "--token") {
        token = argv[i + 1];
      } else if (flag == "--n") {
        n = std::stoul(argv[i + 1]);
      } else if (flag == "--idle") {
        idle = std::stoul(argv[i + 1]);
      } else {
        throw std::runtime_error("unknown option " + flag);
      }
    }
    // A server started elsewhere needs its process id given, because the memory figure is read
    // from /proc.
    if (url) {
      const auto parsed = boost::urls::parse_absolute_uri(*url);
      if (!parsed || pid <= 0) {
        throw std::runtime_error("--url needs an absolute URL and --pid the server's process");
      }
      const Target target{std::string(parsed->host()),
                          static_cast<std::uint16_t>(std::stoi(std::string(parsed->port()))),
                          std::string(parsed->encoded_path()), token};
      std::printf("server at %s\n", url->c_str());
      report(target, pid, n, idle);
      return 0;
    }
    // Declared before the server that calls it, so on the way out, by return or by exception, the
    // server is stopped first and the fake goes last.
    tix_test::FakeServer youtrack;
    youtrack.allow("GET", "/api/config",
                   tix_test::Answer::json(200, R"({"version":"2026.1","build":"1234"})"));
    const Served served(tix, youtrack.base_url());
    const Target target{"127.0.0.1", served.port, "/mcp", served.token};
    std::printf("tix mcp serve (%s)\n", tix.c_str());
    report(target, served.pid, n, idle);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mcp_http_bench: %s\n", e.what());
    return 1;
  }
}
