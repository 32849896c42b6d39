#pragma once
// `tix mcp stdio`: one server, one shared client, MCP over standard input and output.

#include <exception>

#include <tixhub/config/config.hpp>

namespace tixhub {

struct StdioStreams {
  int input_fd = 0;
  int output_fd = 1;
};

// Serves until input ends (success) or SIGINT/SIGTERM arrives once the session is running
// (logs "received shutdown signal, exiting", success). Before the handshake the two signals
// keep their default effect. Input that ends before `initialize` logs the explanation at ERROR
// and throws mcp::ConnectionClosed("initialize request"). A terminal on input only warns.
void serve_stdio(config::Config config, StdioStreams streams = {});

// True for the handshake error of input that ended before the `initialize` request.
bool is_initialize_eof(const std::exception& error);

}  // namespace tixhub
