// `tix mcp stdio` reads whatever the client writes: any bytes, split into lines. Whatever comes
// in, the transport ends at end of input, and every line it writes is one whole JSON-RPC message.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/stdio.hpp>

namespace mcp = tixhub::mcp;

namespace {

// Stands in for the real tool server, so the run exercises only the transport. It offers one tool
// and gives the transport both outcomes to write, a result and a thrown RpcError.
class EchoHandler final : public mcp::Handler {
 public:
  mcp::Json initialize_result(const mcp::InitializeParams&) override {
    return {{"capabilities", {{"tools", mcp::Json::object()}}},
            {"serverInfo", {{"name", "fuzz"}, {"version", "1"}}}};
  }
  mcp::Json list_tools(const mcp::CallContext&) override { return mcp::Json::array({tool()}); }
  const mcp::Json* get_tool(std::string_view name) override {
    static const mcp::Json k_tool = tool();
    return name == "echo" ? &k_tool : nullptr;
  }
  mcp::ToolResult call_tool(const std::string&, mcp::Json arguments,
                            const mcp::CallContext&) override {
    // An input picks the error path by putting a "fail" key in the arguments; any other arguments
    // come back dumped as text.
    if (arguments.contains("fail")) {
      throw mcp::RpcError(-32001, "failed");
    }
    return mcp::ToolResult::text(arguments.dump());
  }

 private:
  static mcp::Json tool() {
    return {{"name", "echo"}, {"description", "echo"}, {"inputSchema", {{"type", "object"}}}};
  }
};

int memory_file(const char* name) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0) {
    std::abort();
  }
  return fd;
}

// One write may take fewer bytes than asked, so the loop advances by what was accepted. A return
// of zero also aborts, since otherwise the loop could spin without progress.
void write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) {
      std::abort();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Rewinds first, because the transport wrote through the same descriptor and left its offset at
// the end.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return out;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int in = memory_file("fuzz-in");
  const int out = memory_file("fuzz-out");
  write_all(in, data, size);
  ::lseek(in, 0, SEEK_SET);
  {
    // The inner scope destroys the transport and then the handler before the output is read.
    EchoHandler handler;
    mcp::StdioTransport transport(handler, {.input_fd = in, .output_fd = out, .max_workers = 4});
    transport.run();
  }
  const std::string written = read_all(out);
  ::close(in);
  ::close(out);
  // The loop below depends on this check: without a final newline, find would give npos, end + 1
  // would wrap to 0, and remove_prefix(0) would loop forever.
  if (!written.empty() && written.back() != '\n') {
    std::abort();
  }
  std::string_view rest(written);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // With exceptions turned off, a line that is not JSON comes back as a discarded value, which
    // the next check turns into an abort.
    const auto message = mcp::Json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object() || message.value("jsonrpc", "") != "2.0") {
      std::abort();
    }
  }
  return 0;
}
