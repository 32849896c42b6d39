// The fake server as its own process, for end-to-end tests driven from other programs:
//   fake_youtrack --routes ROUTES.json [--record RECORD.jsonl]
// ROUTES.json is an array of {"method", "path", "optional", "answers": [{"status", "body",
// "headers": {...}, "delay_ms", "mode": "normal" | "close_without_answer" | "stall_in_body" |
// "endless_body"}]}.
// A route is required unless "optional" is true. A body that is not a JSON string is sent as its
// compact JSON text. Prints "PORT <n>" once listening; appends each request as one JSON line
// ({"method", "target", "headers": [[name, value], ...], "body", "matched", "connection"}) to the
// record file; exits on SIGTERM, SIGINT or end of stdin (so give it a pipe). The exit status is 0
// when every request matched a route and every required route was called; otherwise each
// problem goes to standard error and the status is 1.

#include <tix_test/fake_server.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "fake_youtrack: " << problem << "\n"
            << "usage: fake_youtrack --routes FILE.json [--record FILE]\n";
  std::exit(2);
}

tix_test::Answer::Mode parse_mode(const std::string& text) {
  if (text == "normal") {
    return tix_test::Answer::Mode::Normal;
  }
  if (text == "close_without_answer") {
    return tix_test::Answer::Mode::CloseWithoutAnswer;
  }
  if (text == "stall_in_body") {
    return tix_test::Answer::Mode::StallInBody;
  }
  if (text == "endless_body") {
    return tix_test::Answer::Mode::EndlessBody;
  }
  usage("unknown answer mode \"" + text + "\"");
}

tix_test::Answer parse_answer(const ordered_json& j) {
  tix_test::Answer a;
  a.status = j.value("status", 200u);
  if (j.contains("body")) {
    const auto& body = j.at("body");
    a.body = body.is_string() ? body.get<std::string>() : body.dump();
  }
  if (j.contains("headers")) {
    for (const auto& [k, v] : j.at("headers").items()) {
      a.headers.emplace_back(k, v.get<std::string>());
    }
  }
  a.delay = std::chrono::milliseconds(j.value("delay_ms", 0));
  a.mode = parse_mode(j.value("mode", std::string("normal")));
  return a;
}

void load_routes(tix_test::FakeServer& server, const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    usage("cannot read " + file);
  }
  ordered_json routes;
  try {
    routes = ordered_json::parse(in);
    for (const auto& r : routes) {
      std::vector<tix_test::Answer> answers;
      for (const auto& a : r.at("answers")) {
        answers.push_back(parse_answer(a));
      }
      auto method = r.at("method").get<std::string>();
      auto path = r.at("path").get<std::string>();
      if (r.value("optional", false)) {
        server.allow(std::move(method), std::move(path), std::move(answers));
      } else {
        server.on(std::move(method), std::move(path), std::move(answers));
      }
    }
  } catch (const std::exception& e) {
    usage(file + ": " + e.what());
  }
}

ordered_json to_json(const tix_test::RecordedRequest& r) {
  ordered_json headers = ordered_json::array();
  for (const auto& [k, v] : r.headers) {
    headers.push_back(ordered_json::array({k, v}));
  }
  return ordered_json{{"method", r.method}, {"target", r.target},   {"headers", headers},
                      {"body", r.body},     {"matched", r.matched}, {"connection", r.connection}};
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> routes_file;
  std::optional<std::string> record_file;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--routes" || arg == "--record") && i + 1 < argc) {
      (arg == "--routes" ? routes_file : record_file) = argv[++i];
    } else {
      usage("unexpected argument \"" + arg + "\"");
    }
  }
  if (!routes_file) {
    usage("--routes is required");
  }

  // Block the stop signals in every thread; the main thread takes them with sigwait.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // Declared before the server, which must stop (and stop calling the observer) first.
  std::mutex record_mutex;
  std::ofstream record;
  tix_test::FakeServer server;
  load_routes(server, *routes_file);
  if (record_file) {
    record.open(*record_file, std::ios::app);
    if (!record) {
      usage("cannot open " + *record_file);
    }
    server.on_request([&](const tix_test::RecordedRequest& r) {
      std::lock_guard lock(record_mutex);
      record << to_json(r).dump(-1, ' ', false, ordered_json::error_handler_t::replace) << "\n";
      record.flush();
    });
  }

  std::printf("PORT %u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);

  std::thread([] {
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();

  int sig = 0;
  sigwait(&stop_signals, &sig);
  const auto problems = server.take_problems();
  for (const auto& problem : problems) {
    std::cerr << "fake_youtrack: " << problem << "\n";
  }
  return problems.empty() ? 0 : 1;
}
