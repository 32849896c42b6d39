#pragma once
// The board and sprint command tests: an instance whose default board is "Main" on the fake
// YouTrack and the routes that read one board in full. The fake fails a test that sends an
// unscripted request or leaves a route it scripted with `on` uncalled.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd_run.hpp"

namespace tix_cmd_test {

using tix_test::Answer;

// The lines of `text`, without their line breaks.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return out;
}

class BoardTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    add_instance("acme", true, "tok-123", "board_name: Main\n");
  }

  // GET /api/agiles answers with these boards, id and name only.
  void list_boards(const std::vector<std::pair<std::string, std::string>>& boards) {
    server().on("GET", "/api/agiles", Answer::json(200, boards_json(boards)));
  }

  static std::string boards_json(const std::vector<std::pair<std::string, std::string>>& boards) {
    std::string out = "[";
    for (const auto& [id, name] : boards) {
      out +=
          fmt::format("{}{{\"id\":\"{}\",\"name\":\"{}\"}}", out.size() > 1 ? "," : "", id, name);
    }
    return out + "]";
  }

  // The three reads of one board by id: its settings, its projects and its sprints.
  void board_reads(const std::string& id, const std::string& board_json,
                   const std::string& projects = "[]", const std::string& sprints = "[]") {
    server().on("GET", "/api/agiles/" + id, Answer::json(200, board_json));
    server().on("GET", "/api/agiles/" + id + "/projects", Answer::json(200, projects));
    server().on("GET", "/api/agiles/" + id + "/sprints", Answer::json(200, sprints));
  }

  // "METHOD /path" of every request, without queries, in order.
  std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const auto& r : server().requests()) {
      out.push_back(r.method + " " + r.target.substr(0, r.target.find('?')));
    }
    return out;
  }
};

}  // namespace tix_cmd_test
