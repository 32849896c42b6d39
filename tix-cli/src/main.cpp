#include <tix/main.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <common/error.hpp>
#include <tix/cli/cli.hpp>
#include <tix/commands/dispatch.hpp>
#include <tix/runtime.hpp>
#include <tix/tracing.hpp>

namespace tix {

namespace {

void write_all(std::FILE* stream, const std::string& text) {
  // A reader that went away is no reason to fail differently.
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
}

int body(int argc, char** argv, runtime::Runtime& runtime) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  const cli::Command root = cli::tix_command();
  cli::ParseOptions options;
  options.color_out = ::isatty(STDOUT_FILENO) == 1;
  options.color_err = ::isatty(STDERR_FILENO) == 1;

  cli::Cli parsed;
  try {
    parsed = cli::read_cli(cli::parse(root, args, options));
  } catch (const cli::ParseExit& e) {
    write_all(e.to_stdout() ? stdout : stderr, e.text());
    return e.status();
  } catch (const std::exception& e) {
    write_all(stderr, cli::render_parse_error(root, {root.name}, e.what(), false,
                                              cli::Style{options.color_err}));
    return 2;
  }

  const bool is_mcp = parsed.command.path.front() == "mcp";
  if (is_mcp) {
    // The server's log goes to standard error, which a client may close: a lost log line must
    // never end the server, from its very first line on.
    std::signal(SIGPIPE, SIG_IGN);
  }
  try {
    init_tracing(parsed.verbose, is_mcp);
  } catch (const std::exception& e) {
    write_all(stderr, fmt::format("Unable to install global subscriber: {}\n", e.what()));
    return 101;
  }
  runtime::QUIET.store(parsed.quiet, std::memory_order_relaxed);
  runtime::DRY_RUN.store(parsed.dry_run, std::memory_order_relaxed);

  try {
    commands::dispatch(std::move(parsed), runtime);
  } catch (const std::exception& e) {
    std::cout.flush();
    write_all(stderr, common::render_error(e));
    return 1;
  } catch (...) {
    std::cout.flush();
    write_all(stderr, "Error: unknown failure\n");
    return 1;
  }
  std::cout.flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Past the file-size limit a write fails with EFBIG instead of killing the process, so a
  // half-written file (a temporary one holding a token) is cleaned up like any failed write.
  std::signal(SIGXFSZ, SIG_IGN);
  // Its threads start only when a command asks for them; see runtime::Runtime.
  std::optional<runtime::Runtime> runtime;
  try {
    runtime.emplace();
  } catch (const std::exception& e) {
    write_all(stderr, fmt::format("Failed building the Runtime: {}\n", e.what()));
    return 101;
  }
  const int status = body(argc, argv, *runtime);
  runtime.reset();
  return status;
}

}  // namespace tix
