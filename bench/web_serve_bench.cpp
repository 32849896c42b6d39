// Drives `tix mcp serve` over loopback and prints the figures:
//   - start-up: from starting the process on a fresh database until it accepts a connection
//   - N sequential GET /healthz on one keep-alive connection
//   - the same N requests spread over C connections at once
//   - SIGTERM with C idle keep-alive connections open, until the process has exited
//
//   web_serve_bench [--tix PATH] [--n N] [--c C]
// PATH defaults to $TIX_BIN, else the tix next to this program's build directory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// One keep-alive client connection.
class Client {
 public:
  explicit Client(std::uint16_t port) : m_socket(m_io) {
    m_socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  static bool try_connect(std::uint16_t port) {
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    return !ec;
  }
  void healthz() {
    http::request<http::empty_body> request(http::verb::get, "/healthz", 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(m_socket, request);
    http::response<http::string_body> response;
    http::read(m_socket, m_buffer, response);
    if (response.body() != "ok") {
      throw std::runtime_error("unexpected answer to /healthz");
    }
  }

 private:
  asio::io_context m_io;
  tcp::socket m_socket;
  boost::beast::flat_buffer m_buffer;
};

class Service {
 public:
  Service(const std::string& tix, const std::filesystem::path& dir, std::uint16_t port)
      : m_port(port) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string database = "sqlite://" + (dir / "bench.db").string();
    m_pid = ::fork();
    if (m_pid == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      ::setenv("TIXHUB_MASTER_KEY", k_key, 1);
      ::setenv("TIXHUB_SESSION_KEY", k_key, 1);
      ::unsetenv("TIX_LOG");
      ::execl(tix.c_str(), tix.c_str(), "mcp", "serve", "--bind-addr", address.c_str(),
              "--public-base-url", ("http://" + address).c_str(), "--database-url",
              database.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!Client::try_connect(port)) {
      if (Clock::now() > deadline) {
        throw std::runtime_error("tix mcp serve did not start listening");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~Service() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  std::uint16_t port() const { return m_port; }
  // SIGTERM, then waits; the exit status.
  int stop() {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  std::uint16_t m_port;
};

std::string default_tix(const char* argv0) {
  if (const char* env = std::getenv("TIX_BIN")) {
    return env;
  }
  return (std::filesystem::absolute(argv0).parent_path().parent_path() / "tix").string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string tix = default_tix(argv[0]);
  int n = 5000;
  int c = 50;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--tix") {
      tix = argv[i + 1];
    } else if (flag == "--n") {
      n = std::stoi(argv[i + 1]);
    } else if (flag == "--c") {
      c = std::stoi(argv[i + 1]);
    }
  }
  char pattern[] = "/tmp/web-serve-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;

  try {
    const auto started = Clock::now();
    Service service(tix, dir, free_port());
    std::printf("start-up on a fresh database: %.1f ms\n", ms_since(started));

    {
      Client client(service.port());
      for (int i = 0; i < 100; ++i) {
        client.healthz();
      }
      const auto start = Clock::now();
      for (int i = 0; i < n; ++i) {
        client.healthz();
      }
      std::printf("GET /healthz, one connection: %.1f us per request (%d requests)\n",
                  ms_since(start) * 1000.0 / n, n);
    }

    {
      const int per_connection = std::max(1, n / c);
      std::vector<std::thread> threads;
      const auto start = Clock::now();
      for (int t = 0; t < c; ++t) {
        threads.emplace_back([&] {
          Client client(service.port());
          for (int i = 0; i < per_connection; ++i) {
            client.healthz();
          }
        });
      }
      for (auto& thread : threads) {
        thread.join();
      }
      const double elapsed = ms_since(start);
      std::printf("GET /healthz, %d connections at once: %.0f requests/s (%d requests)\n", c,
                  per_connection * c / (elapsed / 1000.0), per_connection * c);
    }

    std::vector<std::unique_ptr<Client>> idle;
    for (int t = 0; t < c; ++t) {
      idle.push_back(std::make_unique<Client>(service.port()));
      idle.back()->healthz();
    }
    const auto signalled = Clock::now();
    const int status = service.stop();
    std::printf("SIGTERM with %d idle connections open: exit %d after %.1f ms\n", c, status,
                ms_since(signalled));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_serve_bench: %s\n", e.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
