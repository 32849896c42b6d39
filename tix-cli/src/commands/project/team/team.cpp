/*
 * Assembles the `team` command group and holds what its subcommands share: argument declarations,
 * the choice between user and group, payload builders and access-table output. The row builders
 * take a `run` function, so subcommands with the same arguments differ just in name, help text and
 * action. At run time a subcommand passes its two optional names through `member_of`, and the
 * resulting `TeamMember` then decides which JSON keys the payload builders write.
 */
#include <tix/commands/project/team.hpp>

#include <ostream>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <common/error.hpp>
#include <tix/output.hpp>
#include <youtrack_client/json/write.hpp>

namespace tix::commands::project::team {

cli::Row row() {
  return cli::group("team", "Read who has access to a project and manage its team and roles",
                    {list::row(), add::row(), remove::row(), grant::row(), revoke::row()});
}

// Declares a subcommand acting on one team member. `--user` is required unless `--group` is given
// and conflicts with it, so the two rules together demand exactly one; declaring them on `--user`
// alone covers both options.
cli::Row member_row(std::string name, std::string about,
                    void (*run)(const ProjectTeamMemberArgs&, Context&)) {
  using A = ProjectTeamMemberArgs;
  return cli::leaf<A>(std::move(name), std::move(about), run)
      .arg(cli::positional(&A::short_name, "SHORT_NAME", "").required_())
      .arg(cli::option(&A::user, "user", "USER", "Login of the user to act on")
               .required_unless(&A::group)
               .conflicts_with(&A::group))
      .arg(cli::option(&A::group, "group", "GROUP", "Name of the group to act on"))
      .arg(cli::flag(&A::json, "json", "Emit JSON instead of a one-line confirmation"));
}

// Same holder rules as `member_row`, plus a mandatory `--role`. The holder options are repeated
// because the member pointers belong to a different argument struct.
cli::Row role_row(std::string name, std::string about,
                  void (*run)(const ProjectTeamRoleArgs&, Context&)) {
  using A = ProjectTeamRoleArgs;
  return cli::leaf<A>(std::move(name), std::move(about), run)
      .arg(cli::positional(&A::short_name, "SHORT_NAME", "").required_())
      .arg(cli::option(&A::user, "user", "USER", "Login of the user to act on")
               .required_unless(&A::group)
               .conflicts_with(&A::group))
      .arg(cli::option(&A::group, "group", "GROUP", "Name of the group to act on"))
      .arg(cli::option(&A::role, "role", "ROLE",
                       "Role name, as shown by `project team list` (e.g. \"Contributor\")")
               .required_())
      .arg(cli::flag(&A::json, "json", "Emit JSON instead of a one-line confirmation"));
}

// Turns the two optional names into one tagged member. It repeats the parser's exactly-one rule,
// so callers that bypass the command line get an error for both or neither rather than a silent
// pick.
TeamMember member_of(const std::optional<std::string>& user,
                     const std::optional<std::string>& group) {
  if (user && !group) {
    return TeamMember::user(*user);
  }
  if (group && !user) {
    return TeamMember::group(*group);
  }
  // Nothing is returned after this call, so `fail` must not come back to the caller.
  common::fail("pass exactly one of --user or --group");
}

// Puts the member in a one-element array under the key for its kind: user `ann` gives
// `{"ownUsers": [{"login": "ann"}]}`, while group `devs` gives `{"groups": [{"name": "devs"}]}`.
Json membership_payload(const TeamMember& member) {
  Json payload = Json::object();
  if (member.kind == TeamMember::Kind::Group) {
    payload["groups"] = Json::array({Json{{"name", member.name}}});
  } else {
    payload["ownUsers"] = Json::array({Json{{"login", member.name}}});
  }
  return payload;
}

Json role_payload(const TeamMember& member, std::string_view role, std::string_view short_name) {
  Json payload = Json::object();
  payload["role"] = Json{{"name", std::string(role)}};
  // Groups are identified by `name` and users by `login`, matching `membership_payload`.
  payload["holder"] = member.kind == TeamMember::Kind::Group ? Json{{"name", member.name}}
                                                             : Json{{"login", member.name}};
  Json scope = Json::object();
  scope["$type"] = "ProjectScope";
  scope["project"] = Json{{"shortName", std::string(short_name)}};
  payload["scope"] = std::move(scope);
  return payload;
}

void print_rows(std::span<const AccessRow> rows, std::ostream& out) {
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const auto& r : rows) {
    // Roles share one cell, so `Reader` and `Contributor` print as `Reader, Contributor`; no roles
    // gives an empty cell.
    cells.push_back({r.kind, r.name, r.login, fmt::format("{}", fmt::join(r.roles, ", "))});
  }
  output::print_table({"TYPE", "NAME", "LOGIN", "ROLES"}, cells, out);
}

Json TeamListJson::to_json() const {
  namespace json = youtrack_client::json;
  const auto rows = [](std::span<const AccessRow> list) {
    Json out = Json::array();
    for (const auto& r : list) {
      out.push_back(json::to_value(r));
    }
    return out;
  };
  Json doc = Json::object();
  doc["project"] = std::string(project);
  doc["team"] = json::to_value(team);
  doc["members"] = rows(members);
  // The `others` key is left out when the value is unset, so readers can tell that apart from a
  // set but empty list, which is written as `[]`.
  if (others) {
    doc["others"] = rows(*others);
  }
  Json assigned = Json::array();
  for (const auto& a : roles) {
    assigned.push_back(json::to_value(a));
  }
  doc["roles"] = std::move(assigned);
  return doc;
}

}  // namespace tix::commands::project::team
