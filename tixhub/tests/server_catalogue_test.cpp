// The whole tool catalogue: the server lists exactly the 53 tools, sorted by name.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tixhub/server/server.hpp>

namespace {

using tixhub::server::TixhubServer;

// Sorted byte for byte.
const std::vector<std::string> k_all_tools = {
    "add_comment",
    "add_issue_attachment",
    "add_issue_tag",
    "add_project_team_member",
    "add_work_item",
    "apply_command",
    "clear_issue_field",
    "create_article",
    "create_board",
    "create_issue",
    "delete_article",
    "delete_board",
    "delete_issue",
    "delete_issue_attachment",
    "delete_work_item",
    "get_article",
    "get_board",
    "get_current_user",
    "get_issue",
    "get_issue_activities",
    "get_issue_attachment",
    "get_issue_timeline",
    "get_project",
    "get_server_version",
    "get_user",
    "grant_project_role",
    "link_issues",
    "list_articles",
    "list_boards",
    "list_comments",
    "list_issue_attachments",
    "list_issue_custom_fields",
    "list_issue_links",
    "list_issue_tags",
    "list_link_types",
    "list_project_states",
    "list_project_team",
    "list_project_vcs_processors",
    "list_projects",
    "list_sprints",
    "list_tags",
    "list_users",
    "list_work_items",
    "remove_issue_link",
    "remove_issue_tag",
    "remove_project_team_member",
    "revoke_project_role",
    "search_issues",
    "set_issue_schedule",
    "set_issue_sprint",
    "update_article",
    "update_board",
    "update_issue",
};

// The tools of the project, agile, article, user and server modules.
const std::vector<std::string> k_admin_tools = {
    "list_projects",
    "get_project",
    "list_project_states",
    "list_project_vcs_processors",
    "list_project_team",
    "add_project_team_member",
    "remove_project_team_member",
    "grant_project_role",
    "revoke_project_role",
    "get_server_version",
    "list_articles",
    "get_article",
    "create_article",
    "update_article",
    "delete_article",
    "list_boards",
    "get_board",
    "create_board",
    "update_board",
    "delete_board",
    "list_sprints",
    "set_issue_sprint",
    "get_current_user",
    "list_users",
    "get_user",
};

// Keeps the names in the order the router lists them. Sorting them here would make the order
// checks below pass whatever the router does.
std::vector<std::string> listed_names() {
  std::vector<std::string> names;
  for (const auto& d : TixhubServer::tool_router().listing()) {
    names.push_back(d["name"].get<std::string>());
  }
  return names;
}

// Checks the expected tables themselves, since the other two tests rely on them. Byte order puts
// `_` before lowercase letters, so list_project_vcs_processors comes before list_projects, and a
// name comes before any longer name it begins, as get_issue before get_issue_activities.
TEST(ToolCatalogueTest, TheFullListIsTheFiftyThreeInByteOrder) {
  ASSERT_EQ(k_all_tools.size(), 53u);
  EXPECT_TRUE(std::is_sorted(k_all_tools.begin(), k_all_tools.end()));
  // is_sorted accepts equal neighbours, so a name entered twice shows up only as a set smaller
  // than 53.
  EXPECT_EQ(std::set<std::string>(k_all_tools.begin(), k_all_tools.end()).size(), 53u);
  EXPECT_EQ(k_admin_tools.size(), 25u);
}

// Compares in both directions: each listed name must be in k_all_tools, and each name in
// k_admin_tools must be listed. A failure prints the single name that is unexpected or absent.
TEST(ToolCatalogueTest, EveryListedToolIsKnownAndTheListIsSorted) {
  const auto names = listed_names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const auto& n : names) {
    EXPECT_THAT(k_all_tools, ::testing::Contains(n));
  }
  // k_admin_tools is grouped by module and not sorted, so it is checked by membership and not by
  // position.
  for (const auto& n : k_admin_tools) {
    EXPECT_THAT(names, ::testing::Contains(n));
  }
}

TEST(ToolCatalogueTest, AllFiftyThreeAreListed) {
  // Vector equality covers count, spelling and order at once. A new tool therefore needs its row
  // at the sorted place in k_all_tools and a new count here and in the first test.
  EXPECT_EQ(listed_names(), k_all_tools);
  EXPECT_EQ(TixhubServer::tool_router().size(), 53u);
}

}  // namespace
