#include <tixhub/server/stdio.hpp>

#include <atomic>
#include <csignal>

#include <unistd.h>

#include <common/log.hpp>
#include <common/url.hpp>
#include <tixhub/mcp/stdio.hpp>
#include <tixhub/server/server.hpp>

namespace tixhub {

namespace {

constexpr std::string_view k_target = "tixhub";
constexpr std::string_view k_initialize_context = "initialize request";

constexpr std::string_view k_terminal_warning =
    "stdin is a terminal; `tix mcp stdio` expects to be launched by an MCP client that owns "
    "stdin/stdout, not run interactively. For a long-lived service use `tix mcp serve` (see "
    "docs/deployment.md).";

constexpr std::string_view k_no_client_explanation =
    "no MCP client is attached to stdin: the stdio transport reached EOF before receiving the "
    "JSON-RPC `initialize` request, so the handshake never began. `tix mcp stdio` is meant to be "
    "spawned by an MCP client that owns this process's stdin/stdout (your editor, `claude`, "
    "etc.), not launched standalone or as a service with stdin from /dev/null. To run a "
    "long-lived service, use `tix mcp serve` (the multi-user HTTP transport; see "
    "docs/deployment.md). This is a transport-layer failure before any YouTrack request: valid "
    "credentials are necessary but not sufficient and are not the cause here.";

// The signal handler's view of the running transport. Until the handshake has succeeded the
// signals keep their default effect; from then on, for the rest of the process, they ask the
// transport to stop.
std::atomic<mcp::StdioTransport*> g_transport = nullptr;
std::atomic<bool> g_running = false;
std::atomic<bool> g_signalled = false;
static_assert(std::atomic<mcp::StdioTransport*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int sig) {
  mcp::StdioTransport* transport = g_transport.load();
  if (!g_running.load() && (transport == nullptr || !transport->initialized())) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  g_running.store(true);
  g_signalled.store(true);
  if (transport != nullptr) {
    transport->request_stop();
  }
}

void install_stop_handlers() {
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART: the transport's blocking poll returns EINTR and rechecks its stop flag.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

bool is_initialize_eof(const std::exception& error) {
  const auto* closed = dynamic_cast<const mcp::ConnectionClosed*>(&error);
  return closed != nullptr && closed->context() == k_initialize_context;
}

void serve_stdio(config::Config config, StdioStreams streams) {
  // Before the first log line: a client that closed standard error must not kill the server.
  std::signal(SIGPIPE, SIG_IGN);
  g_running.store(false);
  if (::isatty(streams.input_fd) == 1) {
    common::log::warn(k_target, k_terminal_warning);
  }
  common::log::info(k_target, "starting tixhub on stdio",
                    {{"instance", common::log::Value(common::url::redact(config.base_url()))}});
  server::TixhubServer server(std::move(config));

  mcp::StdioOptions options;
  options.input_fd = streams.input_fd;
  options.output_fd = streams.output_fd;
  mcp::StdioOutcome outcome;
  {
    mcp::StdioTransport transport(server, options);
    // The handler must never see a transport that is gone, however run() ends.
    struct Published {
      explicit Published(mcp::StdioTransport& t) { g_transport.store(&t); }
      ~Published() { g_transport.store(nullptr); }
    } published(transport);
    g_signalled.store(false);
    install_stop_handlers();
    outcome = transport.run();
    // Still inside the transport's life: a signal after the session keeps being ours.
    if (outcome.initialized) {
      g_running.store(true);
    }
  }
  if (outcome.stop_requested || g_signalled.load()) {
    common::log::info(k_target, "received shutdown signal, exiting");
    return;
  }
  if (!outcome.initialized) {
    common::log::error(k_target, k_no_client_explanation);
    throw mcp::ConnectionClosed(std::string(k_initialize_context));
  }
}

}  // namespace tixhub
