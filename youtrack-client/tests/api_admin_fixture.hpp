/*
 * Builds the JSON records, the 403 answer and the permission error text shared by the
 * administration tests, and wraps route registration on the fake server in a fixture. The serve_
 * helpers put a canned answer together and pass it to serve, which registers it as a required or
 * an optional route. Routes go in before the operation runs, and bodies is read afterwards.
 */
#pragma once
// Canned YouTrack answers shared by the administration operation tests.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api_fixture.hpp"

namespace youtrack_client::api::testing {

// Without a name one is derived from the short name, so PROJ becomes "PROJ name".
inline Json project_json(std::string_view id, std::string_view short_name,
                         std::string_view name = "") {
  return Json{{"id", id},
              {"shortName", short_name},
              {"name", name.empty() ? fmt::format("{} name", short_name) : std::string(name)}};
}

inline Json user_json(std::string_view id, std::string_view login) {
  return Json{{"id", id}, {"login", login}, {"fullName", fmt::format("{} Full", login)}};
}

inline Answer forbidden() {
  return Answer::json(403, R"({"error":"Forbidden"})");
}

// Tests compare whole messages with this text, so it must match the client's wording to the
// letter.
inline std::string denied(std::string_view action, std::string_view permission) {
  return fmt::format("permission denied: {} requires the '{}' permission for your YouTrack account",
                     action, permission);
}

class AdminTest : public ApiTest {
 protected:
  // A test's own routes must be called; a fixture's canned instance may go partly unread.
  enum class Need { Called, Allowed };

  static Json default_projects() {
    return Json::array({project_json("0-1", "PROJ"), project_json("0-2", "OTHER")});
  }
  // The project list: P1 "PROJ" and P2 "OTHER" unless given.
  void serve_projects(Json projects = default_projects(), Need need = Need::Called) {
    serve(need, "GET", "/api/admin/projects", Answer::json(200, projects.dump()));
  }
  // Takes the login before the id, while user_json takes the id first. Both are string views, so
  // swapped arguments would still compile.
  void serve_user(std::string_view login, std::string_view id, Need need = Need::Called) {
    serve(need, "GET", fmt::format("/api/users/{}", login),
          Answer::json(200, user_json(id, login).dump()));
  }
  void serve_me(std::string_view login = "me", std::string_view id = "1-0",
                Need need = Need::Called) {
    // The path stays fixed, and login only shapes the answer.
    serve(need, "GET", "/api/users/me", Answer::json(200, user_json(id, login).dump()));
  }
  void serve(Need need, std::string method, std::string path, std::vector<Answer> answers) {
    if (need == Need::Called) {
      server.on(std::move(method), std::move(path), std::move(answers));
    } else {
      server.allow(std::move(method), std::move(path), std::move(answers));
    }
  }
  void serve(Need need, std::string method, std::string path, Answer answer) {
    // Wrapping the answer in a vector selects the other overload; passing it on bare would make
    // this one call itself.
    serve(need, std::move(method), std::move(path), std::vector<Answer>{std::move(answer)});
  }
  // Bodies of every request to that method and path, parsed, in order.
  std::vector<Json> bodies(std::string_view method, std::string_view path) const {
    std::vector<Json> out;
    for (const auto& r : server.requests_to(method, path)) {
      out.push_back(body_of(r));
    }
    return out;
  }
};

}  // namespace youtrack_client::api::testing
