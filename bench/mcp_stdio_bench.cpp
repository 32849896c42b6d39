// Drives `tix mcp stdio` over pipes, as an MCP client would, and prints the figures:
//   - N sequential tools/list requests
//   - N sequential get_server_version calls against a loopback fake YouTrack
//   - C concurrent get_server_version calls against a fake that answers after 50 ms,
//     compared with one such call
//
//   mcp_stdio_bench [--tix PATH] [--n N] [--c C]
// PATH defaults to $TIX_BIN, else the tix next to this program's build directory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <tix_test/fake_server.hpp>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

constexpr const char* k_config_path = "/api/config?fields=version,build";
constexpr const char* k_config_body = R"({"version":"2026.1","build":"2026.1.1"})";

// One `tix mcp stdio` child with its input and output on pipes.
class Server {
 public:
  Server(const std::string& tix, const std::string& base_url) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 2);  // the per-call log lines are not what is measured
      ::setenv("YOUTRACK_BASE_URL", base_url.c_str(), 1);
      ::setenv("YOUTRACK_TOKEN", "bench-token", 1);
      ::execl(tix.c_str(), tix.c_str(), "mcp", "stdio", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":)"
         R"("2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
    expect_ok(read_line());
    send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  }
  ~Server() {
    ::close(m_in);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    ::close(m_out);
  }

  void send(const std::string& message) {
    std::string line = message + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(m_in, line.data() + done, line.size() - done);
      if (n <= 0) {
        throw std::runtime_error("the server stopped reading");
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::string read_line() {
    for (;;) {
      if (const auto nl = m_buffer.find('\n', m_scan); nl != std::string::npos) {
        std::string line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        m_scan = 0;
        return line;
      }
      m_scan = m_buffer.size();
      char chunk[65536];
      const ssize_t n = ::read(m_out, chunk, sizeof chunk);
      if (n <= 0) {
        throw std::runtime_error("the server closed its output");
      }
      m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // A tools/list answer, checked by its envelope: parsing tens of kilobytes of descriptors
  // would cost this client more than the server's whole road, and the tests prove them.
  static void expect_listing(const std::string& line, int id) {
    const std::string head =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":{"tools":[)";
    if (!line.starts_with(head) || !line.ends_with("]}}")) {
      throw std::runtime_error("unexpected answer: " + line.substr(0, 200));
    }
  }

  static void expect_ok(const std::string& line) {
    const auto answer = ordered_json::parse(line);
    if (answer.contains("error") || answer["result"].value("isError", false)) {
      throw std::runtime_error("unexpected answer: " + line);
    }
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
  std::size_t m_scan = 0;
};

std::string request(int id, const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
         R"(","params":)" + params + "}";
}

const std::string k_call = R"({"name":"get_server_version","arguments":{}})";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Mean milliseconds per request over n sequential round trips.
double sequential(Server& server, int n, const std::string& method, const std::string& params) {
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    server.send(request(i + 1, method, params));
    if (method == "tools/list") {
      Server::expect_listing(server.read_line(), i + 1);
    } else {
      Server::expect_ok(server.read_line());
    }
  }
  return ms_since(start) / n;
}

// The number of tools one tools/list answer lists, read in full.
std::size_t listed_tools(Server& server) {
  server.send(request(0, "tools/list", "{}"));
  const auto answer = ordered_json::parse(server.read_line());
  return answer.at("result").at("tools").size();
}

double concurrent(Server& server, int c) {
  const auto start = Clock::now();
  for (int i = 0; i < c; ++i) {
    server.send(request(100000 + i, "tools/call", k_call));
  }
  for (int i = 0; i < c; ++i) {
    Server::expect_ok(server.read_line());
  }
  return ms_since(start);
}

std::string default_tix(const char* argv0) {
  if (const char* env = std::getenv("TIX_BIN")) {
    return env;
  }
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto base = ec ? std::filesystem::path(argv0) : self;
  return (base.parent_path().parent_path() / "tix").string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string tix = default_tix(argv[0]);
  int n = 1000;
  int c = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--tix") {
      tix = argv[i + 1];
    } else if (flag == "--n") {
      n = std::atoi(argv[i + 1]);
    } else if (flag == "--c") {
      c = std::atoi(argv[i + 1]);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  try {
    tix_test::FakeServer quick;
    quick.on("GET", k_config_path, tix_test::Answer::json(200, k_config_body));
    tix_test::FakeServer slow;
    tix_test::Answer late = tix_test::Answer::json(200, k_config_body);
    late.delay = std::chrono::milliseconds(50);
    slow.on("GET", k_config_path, late);

    double list_ms = 0;
    double call_ms = 0;
    std::size_t tools = 0;
    {
      Server server(tix, quick.base_url());
      sequential(server, 20, "tools/call", k_call);  // warm the connection pool
      tools = listed_tools(server);
      list_ms = sequential(server, n, "tools/list", "{}");
      call_ms = sequential(server, n, "tools/call", k_call);
    }
    double one_slow_ms = 0;
    double all_slow_ms = 0;
    {
      Server server(tix, slow.base_url());
      one_slow_ms = sequential(server, 5, "tools/call", k_call);
      all_slow_ms = concurrent(server, c);
    }
    std::printf("tools/list:           %.3f ms per request (%d sequential, %zu tools)\n", list_ms,
                n, tools);
    std::printf("get_server_version:   %.3f ms per call (%d sequential, loopback fake)\n", call_ms,
                n);
    std::printf("one call, 50 ms fake: %.1f ms\n", one_slow_ms);
    std::printf("%d concurrent calls:  %.1f ms in all, %.2fx one call\n", c, all_slow_ms,
                all_slow_ms / one_slow_ms);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mcp_stdio_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
