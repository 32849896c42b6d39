// The MCP project, team, role, user, board, sprint and article tools over stdio with the
// official client: their descriptors, then a table of calls, each on its own fake YouTrack with
// exactly the routes it needs.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { scratchDir, removeDir, startFake, connect, runCase, get, post, del, fail } from "./mcp_harness.mjs";

let dir;
before(() => {
  dir = scratchDir("tix-mcp-admin-");
});
after(() => {
  if (dir) {
    removeDir(dir);
  }
});

// Schema pieces, as the generator writes them.
const dryRunDoc = "Preview only: when true the write is skipped and the call returns what\nit would have sent.";
const text = (description) => ({ type: "string", description });
const texts = (description) => ({ type: "array", items: { type: "string" }, description });
const optText = (description) => ({ type: ["string", "null"], description, default: null });
const optTexts = (description) => ({ type: ["array", "null"], items: { type: "string" }, description, default: null });
const optCount = (description) => ({ type: ["integer", "null"], format: "uint32", minimum: 0, description, default: null });
const optBool = (description) => ({
  type: ["boolean", "null"],
  ...(description === undefined ? {} : { description }),
  default: null,
});
const schema = (properties, required) => ({
  $schema: "https://json-schema.org/draft/2020-12/schema",
  type: "object",
  ...(properties ? { properties } : {}),
  ...(required ? { required } : {}),
});
const shortNameDoc = "Project short name (e.g. `PROJ`).";
const projectRef = schema({ short_name: text(shortNameDoc) }, ["short_name"]);
const userDoc = "Login of the user to act on. Mutually exclusive with `group`.";
const groupDoc = "Name of the user group to act on. Mutually exclusive with `user`.";
const membership = schema(
  { short_name: text(shortNameDoc), user: optText(userDoc), group: optText(groupDoc), dry_run: optBool() },
  ["short_name"],
);
const roleWrite = schema(
  {
    short_name: text(shortNameDoc),
    role: text("Role name as the instance defines it (e.g. `Developer`)."),
    user: optText(userDoc),
    group: optText(groupDoc),
    dry_run: optBool(),
  },
  ["short_name", "role"],
);
const needs2026 = "Requires a YouTrack 2026.1 or newer server; older servers return 404.";
const articleIdDoc = "Article ID, either the readable ID (e.g. `PROJ-A-1`) or the database ID.";

const descriptors = {
  list_projects: {
    description: "List all projects, including short name, name, description, archived status, and leader.",
    inputSchema: schema(),
  },
  get_project: { description: "Get a single project by its short name.", inputSchema: projectRef },
  list_project_states: {
    description: "List the valid State values for a project's State custom field.",
    inputSchema: projectRef,
  },
  list_project_vcs_processors: {
    description: "List the VCS integration processors configured on a project.",
    inputSchema: projectRef,
  },
  list_project_team: {
    description:
      'List who has access to a project: the team\'s member users and member groups, the team group itself, and every project-scoped role assignment. Set `all: true` to also return non-member role holders ("Other People with Access"). ' +
      needs2026,
    inputSchema: schema(
      {
        short_name: text(shortNameDoc),
        all: optBool(
          'Also return the non-member holders of a project-scoped role ("Other\nPeople with Access"), matching the CLI\'s `--all`.',
        ),
      },
      ["short_name"],
    ),
  },
  add_project_team_member: {
    description:
      "Add a user (by login) or a group (by name) to a project's team. Pass exactly one of `user` or `group`. " +
      needs2026,
    inputSchema: membership,
  },
  remove_project_team_member: {
    description:
      "Remove a user (by login) or a group (by name) from a project's team. Pass exactly one of `user` or `group`. " +
      needs2026,
    inputSchema: membership,
  },
  grant_project_role: {
    description:
      "Grant a project-scoped role to a user (by login) or a group (by name). Pass exactly one of `user` or `group`. " +
      needs2026,
    inputSchema: roleWrite,
  },
  revoke_project_role: {
    description:
      "Revoke a project-scoped role from a user (by login) or a group (by name). Pass exactly one of `user` or `group`. " +
      needs2026,
    inputSchema: roleWrite,
  },
  get_server_version: {
    description:
      "Get the connected YouTrack server's own version and build number. Reports the server, not the `tix` client. The project team and role tools require a YouTrack 2026.1 or newer server, so check here first.",
    inputSchema: schema(),
  },
  list_articles: {
    description:
      "List knowledge base articles, optionally filtered by project short name and/or a search query.",
    inputSchema: schema({
      project_short_name: optText("Optional project short name to filter by (e.g. `PROJ`)."),
      query: optText("Optional YouTrack search query to filter articles."),
      top: optCount("Maximum number of articles to return."),
    }),
  },
  get_article: {
    description: "Get a single knowledge base article by ID, including its content.",
    inputSchema: schema({ id: text(articleIdDoc) }, ["id"]),
  },
  create_article: {
    description:
      "Create a new knowledge base article. Requires the project short name and a summary; content and a parent article ID are optional.",
    inputSchema: schema(
      {
        project_short_name: text("Project short name the article belongs to (e.g. `PROJ`)."),
        summary: text("Article summary (title)."),
        content: optText("Article content (Markdown)."),
        parent_id: optText("Optional parent article ID to nest this article under."),
        dry_run: optBool(dryRunDoc),
      },
      ["project_short_name", "summary"],
    ),
  },
  update_article: {
    description: "Update an existing article's summary and/or content.",
    inputSchema: schema(
      {
        id: text("Article ID, either the readable ID or the database ID."),
        summary: optText("New summary (title)."),
        content: optText("New content (Markdown)."),
        dry_run: optBool(dryRunDoc),
      },
      ["id"],
    ),
  },
  delete_article: {
    description: "Delete a knowledge base article by ID.",
    inputSchema: schema({ id: text(articleIdDoc), dry_run: optBool(dryRunDoc) }, ["id"]),
  },
  list_boards: { description: "List agile boards (id and name).", inputSchema: schema() },
  get_board: {
    description:
      "Read the full settings of one agile board by name: owner, projects, column settings and WIP limits, swimlanes, sprint settings and sprints, estimation fields, colour coding, backlog, and visibility.",
    inputSchema: schema({ board_name: text("Name of the agile board whose settings to read.") }, ["board_name"]),
  },
  create_board: {
    description:
      "Create an agile board. `projects` is the list of project short names the board draws from and must not be empty; `owner` defaults to the authenticated account; `template` (`kanban` or `scrum`) pre-populates columns and sprints, and omitting it creates a board with no columns.",
    inputSchema: schema(
      {
        name: text("Name of the new board."),
        projects: texts(
          "Short names of the projects the board draws from. At least one is\nrequired: a board with no project has nothing to show.",
        ),
        owner: optText("Login of the board owner. Defaults to the authenticated account."),
        template: optText(
          "Board template to pre-populate columns and sprints from: `kanban` or\n`scrum`. Omit to create a board with no columns.",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["name", "projects"],
    ),
  },
  update_board: {
    description:
      "Change the settings of an agile board. Only the settings named in the arguments are written, so anything omitted is left as it is on the server. A name that matches several projects, groups, fields, or columns is an error listing the candidates rather than a guess.",
    inputSchema: schema(
      {
        board_name: text("Name of the board to change."),
        name: optText("New board name."),
        owner: optText("Login of the new board owner."),
        projects: optTexts(
          "Short names of the projects the board draws from. Replaces the board's\nproject set rather than adding to it.",
        ),
        column_field: optText("Name of the custom field whose values become the board's columns."),
        wip: optTexts(
          "Work-in-progress limits as `<COLUMN>=<MIN>:<MAX>`. Either bound may be\nempty (`Doing=:5`); omitting both (`Doing=:`) clears the limit.",
        ),
        swimlane_field: optText("Name of the custom field the swimlanes group by."),
        no_swimlanes: optBool("Turn swimlanes off. Mutually exclusive with `swimlane_field`."),
        sprints: optBool("Whether the board runs sprints."),
        explicit_sprints: optBool("Whether the board's sprint is populated from an explicit query."),
        estimation_field: optText("Name of the custom field cards are estimated in."),
        color_coding_field: optText(
          "Name of the custom field whose per-value colours the cards take.\nMutually exclusive with `color_coding_project`.",
        ),
        color_coding_project: optBool("Colour cards by their project instead of by a field."),
        backlog: optText("Name of the saved search the backlog reads from."),
        visible_for: optText("Name of the group the board is visible to."),
        updateable_by: optText("Name of the group allowed to change the board."),
        dry_run: optBool(dryRunDoc),
      },
      ["board_name"],
    ),
  },
  delete_board: {
    description:
      "Delete an agile board by name, then re-read the board list to confirm the delete took effect. The board's sprints go with it; the issues do not.",
    inputSchema: schema(
      { board_name: text("Name of the board to delete."), dry_run: optBool(dryRunDoc) },
      ["board_name"],
    ),
  },
  list_sprints: {
    description: "List the sprints on an agile board by board name.",
    inputSchema: schema({ board_name: text("Name of the agile board whose sprints to list.") }, ["board_name"]),
  },
  set_issue_sprint: {
    description: "Assign an issue to a sprint on an agile board (both identified by name).",
    inputSchema: schema(
      {
        issue_id: text("Issue ID, either the readable ID (e.g. `PROJ-123`) or the database ID."),
        board_name: text("Name of the agile board the sprint belongs to."),
        sprint_name: text("Name of the sprint to assign the issue to."),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "board_name", "sprint_name"],
    ),
  },
  get_current_user: { description: "Get the current authenticated user.", inputSchema: schema() },
  list_users: {
    description: "List users, optionally filtered by a query string matching login, full name, or email.",
    inputSchema: schema({
      query: optText("Query string to filter users (matches login, full name, or email)."),
      top: optCount("Maximum number of users to return (default 100)."),
    }),
  },
  get_user: {
    description: "Get a single user by login.",
    inputSchema: schema({ login: text("User login to look up.") }, ["login"]),
  },
};

// All 53 tools, sorted byte for byte.
const allTools = [
  "add_comment", "add_issue_attachment", "add_issue_tag", "add_project_team_member", "add_work_item",
  "apply_command", "clear_issue_field", "create_article", "create_board", "create_issue", "delete_article",
  "delete_board", "delete_issue", "delete_issue_attachment", "delete_work_item", "get_article", "get_board",
  "get_current_user", "get_issue", "get_issue_activities", "get_issue_attachment", "get_issue_timeline",
  "get_project", "get_server_version", "get_user", "grant_project_role", "link_issues", "list_articles",
  "list_boards", "list_comments", "list_issue_attachments", "list_issue_custom_fields", "list_issue_links",
  "list_issue_tags", "list_link_types", "list_project_states", "list_project_team",
  "list_project_vcs_processors", "list_projects", "list_sprints", "list_tags", "list_users", "list_work_items",
  "remove_issue_link", "remove_issue_tag", "remove_project_team_member", "revoke_project_role", "search_issues",
  "set_issue_schedule", "set_issue_sprint", "update_article", "update_board", "update_issue",
];

async function listedTools() {
  const fake = await startFake(dir, [], "list");
  const client = await connect(dir, fake.url);
  try {
    const { tools, nextCursor } = await client.listTools();
    assert.equal(nextCursor, undefined);
    return tools;
  } finally {
    await client.close();
    fake.stop();
  }
}

test("tools/list shows each project, agile, article and user tool with its exact descriptor", async () => {
  const tools = await listedTools();
  for (const [name, d] of Object.entries(descriptors)) {
    const tool = tools.find((t) => t.name === name);
    assert.ok(tool, `${name} is listed`);
    assert.deepEqual(tool, { name, ...d }, name);
    // Member order inside the schema carries no meaning, but properties keep the record's order.
    assert.deepEqual(Object.keys(tool.inputSchema.properties ?? {}), Object.keys(d.inputSchema.properties ?? {}));
  }
  assert.equal(Object.keys(descriptors).length, 25);
});

test("tools/list shows all 53 tools, sorted by name", async () => {
  const names = (await listedTools()).map((tool) => tool.name);
  assert.equal(names.length, 53);
  assert.deepEqual(names, allTools);
});

// Requests and answers.
const projects = "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,email,banned)&$top=100&$skip=0";
const projectList = [
  { id: "0-1", shortName: "PROJ", name: "Project", archived: false },
  { id: "0-2", shortName: "OLD", name: "Old", description: "gone", archived: true },
];
const proj = { id: "0-1", shortName: "PROJ", name: "Project", description: "", archived: false, leader: null };
const states = "/api/admin/projects/0-1/customFields?fields=field(name),bundle(values(name,description,isResolved))&$top=100&$skip=0";
const vcs = "/api/admin/projects/0-1?fields=plugins(vcsIntegrationSettings(processors(id,$type,enabled,path,branchSpecification,committers,server(id,url))))";
const team = "/api/admin/projects/0-1/team?fields=id,name,ringId,usersCount";
const ownUsers = "/api/admin/projects/0-1/team/ownUsers?fields=id,login,fullName,email,banned&$top=100&$skip=0";
const teamGroups = "/api/admin/projects/0-1/team/groups?fields=id,$type,name,ringId&$top=100&$skip=0";
const teamUsers = "/api/admin/projects/0-1/team/users?fields=id,login,fullName,email,banned&$top=100&$skip=0";
const assignedFields = "id,role(id,name,description),holder(id,$type,name,login,fullName),scope(id,$type,project(id,shortName,name))";
const assigned = `/api/assignedRoles?fields=${assignedFields}&$top=100&$skip=0`;
const roles = "/api/roles?fields=id,name,description&$top=100&$skip=0";
const groups = "/api/groups?fields=id,$type,name,ringId&$top=100&$skip=0";
const userPath = (login) => `/api/users/${login}?fields=id,login,fullName,email,banned`;
const me = "/api/users/me?fields=id,login,fullName,email,banned";

const jdoe = { id: "1-1", login: "jdoe", fullName: "", email: "j@x", banned: false };
const kim = { id: "1-3", login: "kim", fullName: "Kim", email: "k@x", banned: false };
const devs = { id: "g1", $type: "UserGroup", name: "Devs", ringId: "rg1" };
// A group as written back: "$type" after the name.
const devsOut = { id: "g1", name: "Devs", $type: "UserGroup", ringId: "rg1" };
const teamRecord = { id: "t1", name: "PROJ Team", ringId: "r1", usersCount: 1 };
const scope = (project) => ({ id: "sc", $type: "ProjectScope", project: { id: project, shortName: "X", name: "X" } });
const assignment = (id, role, holder, project = "0-1") => ({
  id,
  role: { id: `r-${role}`, name: role, description: "" },
  holder,
  scope: scope(project),
});
const holderJdoe = { id: "1-1", $type: "User", name: "", login: "jdoe", fullName: "" };
const holderDevs = { id: "g1", $type: "UserGroup", name: "Devs", login: "", fullName: "" };
const holderOther = { id: "1-9", $type: "User", name: "", login: "zed", fullName: "Zed" };
const assignments = [
  assignment("a1", "Developer", holderJdoe),
  assignment("a2", "Developer", holderJdoe, "0-9"),
  assignment("a3", "Observer", holderOther),
  assignment("a4", "Developer", holderDevs),
];
const writtenAssignment = (a) => ({
  ...a,
  scope: { ...a.scope, project: { ...a.scope.project, description: "", archived: false, leader: null } },
});
const teamRead = (own, grps) => ({ ...teamRecord, users: [jdoe], ownUsers: own, groups: grps });
const teamReads = (own = [jdoe], grps = [devs]) => [
  get(team, teamRecord),
  get(ownUsers, own),
  get(teamGroups, grps),
  get(teamUsers, [jdoe]),
];
const sentTeamReads = [["GET", team], ["GET", ownUsers], ["GET", teamGroups], ["GET", teamUsers]];
const permission = (action, right) =>
  `permission denied: ${action} requires the '${right}' permission for your YouTrack account`;
const twice = (route, second) => ({ ...route, answers: [...route.answers, { status: 200, body: second }] });
const readOnly = (tool) =>
  `\`${tool}\` is a read-only tool and never writes to YouTrack, so \`dry_run\` does not apply to it; call it without \`dry_run\` to get the same result. Pass \`dry_run: true\` to a mutating tool (e.g. \`apply_command\`, \`update_issue\`, \`delete_issue\`) to preview a write.`;
const envelope = (tool, args) => ({ result: { dry_run: true, applied: false, tool, args } });

const projectCases = [
  {
    name: "list_projects",
    tool: "list_projects",
    args: {},
    routes: [get(projects, projectList)],
    requests: [["GET", projects]],
    expect: { result: [proj, { id: "0-2", shortName: "OLD", name: "Old", description: "gone", archived: true, leader: null }] },
  },
  {
    name: "list_projects refuses dry_run",
    tool: "list_projects",
    args: { dry_run: true },
    expect: { code: -32602, message: readOnly("list_projects") },
  },
  {
    name: "get_project",
    tool: "get_project",
    args: { short_name: "PROJ" },
    routes: [get(projects, projectList)],
    requests: [["GET", projects]],
    expect: { result: proj },
  },
  {
    name: "get_project folds no case",
    tool: "get_project",
    args: { short_name: "proj" },
    routes: [get(projects, projectList)],
    requests: [["GET", projects]],
    expect: { code: -32603, message: "project 'proj' not found" },
  },
  {
    name: "get_project without short_name",
    tool: "get_project",
    args: {},
    expect: { isError: "failed to deserialize parameters: missing field `short_name`" },
  },
  {
    name: "list_project_states",
    tool: "list_project_states",
    args: { short_name: "PROJ" },
    routes: [
      get(projects, projectList),
      get(states, [
        { field: { name: "Priority" }, bundle: { values: [{ name: "High" }] } },
        { field: { name: "State" }, bundle: { values: [{ name: "Open" }, { name: "Done", isResolved: true }] } },
      ]),
    ],
    requests: [["GET", projects], ["GET", states]],
    expect: {
      result: [
        { name: "Open", description: "", isResolved: false },
        { name: "Done", description: "", isResolved: true },
      ],
    },
  },
  {
    name: "list_project_vcs_processors",
    tool: "list_project_vcs_processors",
    args: { short_name: "PROJ" },
    routes: [
      get(projects, projectList),
      get(vcs, { plugins: { vcsIntegrationSettings: { processors: [{ id: "p1", enabled: true, path: "a/b" }] } } }),
    ],
    requests: [["GET", projects], ["GET", vcs]],
    expect: {
      result: [{ id: "p1", enabled: true, path: "a/b", branchSpecification: "", committers: "", serverUrl: "" }],
    },
  },
  {
    name: "list_project_team with all",
    tool: "list_project_team",
    args: { short_name: "PROJ", all: true },
    routes: [get(projects, projectList), ...teamReads(), get(assigned, assignments)],
    requests: [["GET", projects], ...sentTeamReads, ["GET", projects], ["GET", assigned]],
    expect: {
      result: {
        project: "PROJ",
        team: teamRead([jdoe], [devsOut]),
        members: [
          { kind: "user", id: "1-1", name: "jdoe", login: "jdoe", roles: ["Developer"] },
          { kind: "group", id: "g1", name: "Devs", login: "", roles: ["Developer"] },
        ],
        others: [{ kind: "user", id: "1-9", name: "Zed", login: "zed", roles: ["Observer"] }],
        roles: [assignments[0], assignments[2], assignments[3]].map(writtenAssignment),
      },
    },
  },
  {
    name: "list_project_team without all has no others",
    tool: "list_project_team",
    args: { short_name: "PROJ" },
    routes: [get(projects, projectList), ...teamReads(), get(assigned, [])],
    requests: [["GET", projects], ...sentTeamReads, ["GET", projects], ["GET", assigned]],
    expect: {
      result: {
        project: "PROJ",
        team: teamRead([jdoe], [devsOut]),
        members: [
          { kind: "user", id: "1-1", name: "jdoe", login: "jdoe", roles: [] },
          { kind: "group", id: "g1", name: "Devs", login: "", roles: [] },
        ],
        roles: [],
      },
    },
  },
  {
    name: "list_project_team 403 on the team read",
    tool: "list_project_team",
    args: { short_name: "PROJ" },
    routes: [get(projects, projectList), fail("GET", team, 403, "denied")],
    requests: [["GET", projects], ["GET", team]],
    expect: { code: -32603, message: permission("reading the team of project 'PROJ'", "Read Project") },
  },
  {
    name: "list_project_team 404 from an older server",
    tool: "list_project_team",
    args: { short_name: "PROJ" },
    routes: [get(projects, projectList), fail("GET", team, 404, "no such resource")],
    requests: [["GET", projects], ["GET", team]],
    expect: { code: -32603, message: `HTTP 404 from {base}${team}: no such resource` },
  },
  {
    name: "add_project_team_member reads the team back",
    tool: "add_project_team_member",
    args: { short_name: "PROJ", user: "kim" },
    routes: [
      get(projects, projectList),
      get(userPath("kim"), kim),
      twice(get(ownUsers, [jdoe]), [jdoe, kim]),
      post(team, teamRecord),
      get(team, teamRecord),
      get(teamGroups, [devs]),
      get(teamUsers, [jdoe]),
    ],
    requests: [
      ["GET", projects],
      ["GET", userPath("kim")],
      ["GET", ownUsers],
      ["POST", team, { ownUsers: [{ id: "1-1" }, { id: "1-3" }] }],
      ...sentTeamReads,
    ],
    expect: { result: teamRead([jdoe, kim], [devsOut]) },
  },
  {
    name: "add_project_team_member accepted but missing on the read-back",
    tool: "add_project_team_member",
    args: { short_name: "PROJ", user: "kim" },
    routes: [get(projects, projectList), get(userPath("kim"), kim), post(team, teamRecord), ...teamReads()],
    requests: [
      ["GET", projects],
      ["GET", userPath("kim")],
      ["GET", ownUsers],
      ["POST", team, { ownUsers: [{ id: "1-1" }, { id: "1-3" }] }],
      ...sentTeamReads,
    ],
    expect: {
      code: -32603,
      message: "user 'kim' was not added to the 'PROJ' team; the API accepted the request but the team is unchanged",
    },
  },
  {
    name: "add_project_team_member 403 on the team write",
    tool: "add_project_team_member",
    args: { short_name: "PROJ", group: "Devs" },
    routes: [get(projects, projectList), get(groups, [devs]), get(teamGroups, []), fail("POST", team, 403, "no")],
    requests: [
      ["GET", projects],
      ["GET", groups],
      ["GET", teamGroups],
      ["POST", team, { groups: [{ id: "g1", $type: "UserGroup" }] }],
    ],
    expect: { code: -32603, message: permission("changing the team of project 'PROJ'", "Update Project") },
  },
  {
    name: "remove_project_team_member of the last group",
    tool: "remove_project_team_member",
    args: { short_name: "PROJ", group: "Devs" },
    routes: [
      get(projects, projectList),
      get(groups, [devs]),
      twice(get(teamGroups, [devs]), []),
      post(team, teamRecord),
      get(team, teamRecord),
      get(ownUsers, [jdoe]),
      get(teamUsers, [jdoe]),
    ],
    requests: [["GET", projects], ["GET", groups], ["GET", teamGroups], ["POST", team, { groups: [] }], ...sentTeamReads],
    expect: { result: teamRead([jdoe], []) },
  },
  {
    name: "remove_project_team_member still there after the write",
    tool: "remove_project_team_member",
    args: { short_name: "PROJ", user: "jdoe" },
    routes: [get(projects, projectList), get(userPath("jdoe"), jdoe), post(team, teamRecord), ...teamReads()],
    requests: [["GET", projects], ["GET", userPath("jdoe")], ["GET", ownUsers], ["POST", team, { ownUsers: [] }], ...sentTeamReads],
    expect: {
      code: -32603,
      message:
        "user 'jdoe' could not be removed from the 'PROJ' team via the API; remove it from Administration > Projects > PROJ > Access in the web UI",
    },
  },
  {
    name: "a team write with both user and group",
    tool: "remove_project_team_member",
    args: { short_name: "PROJ", user: "a", group: "b" },
    expect: { code: -32602, message: "pass exactly one of `user` or `group`" },
  },
  {
    name: "a team write dry run",
    tool: "add_project_team_member",
    args: { short_name: "PROJ", dry_run: true },
    expect: envelope("add_project_team_member", "short_name=PROJ"),
  },
  {
    name: "a user lookup failing otherwise than not found keeps its text",
    tool: "add_project_team_member",
    args: { short_name: "PROJ", user: "kim" },
    routes: [get(projects, projectList), fail("GET", userPath("kim"), 401, "token expired")],
    requests: [["GET", projects], ["GET", userPath("kim")]],
    expect: { code: -32603, message: `HTTP 401 from {base}${userPath("kim")}: token expired` },
  },
  {
    name: "grant_project_role",
    tool: "grant_project_role",
    args: { short_name: "PROJ", role: "Observer", user: "jdoe" },
    routes: [
      get(projects, projectList),
      get(roles, [{ id: "r-Developer", name: "Developer" }, { id: "r-Observer", name: "Observer" }]),
      get(userPath("jdoe"), jdoe),
      get(assigned, assignments),
      post(`/api/assignedRoles?fields=${assignedFields}`, assignment("a9", "Observer", holderJdoe)),
    ],
    requests: [
      ["GET", projects],
      ["GET", roles],
      ["GET", userPath("jdoe")],
      ["GET", assigned],
      [
        "POST",
        `/api/assignedRoles?fields=${assignedFields}`,
        { role: { id: "r-Observer" }, holder: { id: "1-1", $type: "User" }, scope: { $type: "ProjectScope", project: { id: "0-1" } } },
      ],
    ],
    expect: { result: writtenAssignment(assignment("a9", "Observer", holderJdoe)) },
  },
  {
    name: "grant_project_role held already",
    tool: "grant_project_role",
    args: { short_name: "PROJ", role: "Developer", group: "Devs" },
    routes: [
      get(projects, projectList),
      get(roles, [{ id: "r-Developer", name: "Developer" }]),
      get(groups, [devs]),
      get(assigned, assignments),
    ],
    requests: [["GET", projects], ["GET", roles], ["GET", groups], ["GET", assigned]],
    expect: { code: -32603, message: "group 'Devs' already holds the 'Developer' role on 'PROJ'" },
  },
  {
    name: "grant_project_role 403 on the write",
    tool: "grant_project_role",
    args: { short_name: "PROJ", role: "Observer", user: "jdoe" },
    routes: [
      get(projects, projectList),
      get(roles, [{ id: "r-Observer", name: "Observer" }]),
      get(userPath("jdoe"), jdoe),
      get(assigned, []),
      fail("POST", `/api/assignedRoles?fields=${assignedFields}`, 403, "no"),
    ],
    requests: [
      ["GET", projects],
      ["GET", roles],
      ["GET", userPath("jdoe")],
      ["GET", assigned],
      ["POST", `/api/assignedRoles?fields=${assignedFields}`],
    ],
    expect: { code: -32603, message: permission("granting a role on project 'PROJ'", "Update Project") },
  },
  {
    name: "revoke_project_role",
    tool: "revoke_project_role",
    args: { short_name: "PROJ", role: "Developer", group: "Devs" },
    routes: [get(projects, projectList), get(groups, [devs]), get(assigned, assignments), del("/api/assignedRoles/a4")],
    requests: [["GET", projects], ["GET", groups], ["GET", assigned], ["DELETE", "/api/assignedRoles/a4"]],
    expect: { result: { project: "PROJ", role: "Developer", holder: "group 'Devs'", revoked: true } },
  },
  {
    name: "revoke_project_role 403 on the read of assignments",
    tool: "revoke_project_role",
    args: { short_name: "PROJ", role: "Developer", user: "jdoe" },
    routes: [get(projects, projectList), get(userPath("jdoe"), jdoe), fail("GET", assigned, 403, "no")],
    requests: [["GET", projects], ["GET", userPath("jdoe")], ["GET", assigned]],
    expect: { code: -32603, message: permission("reading the role assignments of project 'PROJ'", "Read Project") },
  },
  {
    name: "revoke_project_role dry run",
    tool: "revoke_project_role",
    args: { short_name: "PROJ", role: "Developer", user: "jdoe", group: "x", dry_run: true },
    expect: envelope("revoke_project_role", "short_name=PROJ role=Developer user=jdoe group=x"),
  },
];

const userCases = [
  {
    name: "get_current_user",
    tool: "get_current_user",
    args: {},
    routes: [get(me, { ...kim, extra: 1 })],
    requests: [["GET", me]],
    expect: { result: kim },
  },
  {
    name: "list_users with query and top",
    tool: "list_users",
    args: { query: "john doe", top: 5 },
    routes: [get("/api/users?fields=id,login,fullName,email,banned&$top=5&query=john%20doe", [jdoe])],
    requests: [["GET", "/api/users?fields=id,login,fullName,email,banned&$top=5&query=john%20doe"]],
    expect: { result: [jdoe] },
  },
  {
    name: "list_users defaults to a hundred",
    tool: "list_users",
    args: {},
    routes: [get("/api/users?fields=id,login,fullName,email,banned&$top=100", [])],
    requests: [["GET", "/api/users?fields=id,login,fullName,email,banned&$top=100"]],
    expect: { result: [] },
  },
  {
    name: "list_users with a negative top",
    tool: "list_users",
    args: { top: -1 },
    expect: { isError: "failed to deserialize parameters: invalid value: integer `-1`, expected u32" },
  },
  {
    name: "get_user encodes the login",
    tool: "get_user",
    args: { login: "a b/c" },
    routes: [get(userPath("a%20b%2Fc"), jdoe)],
    requests: [["GET", userPath("a%20b%2Fc")]],
    expect: { result: jdoe },
  },
  {
    name: "get_user unknown",
    tool: "get_user",
    args: { login: "ghost" },
    routes: [fail("GET", userPath("ghost"), 404, "Not Found")],
    requests: [["GET", userPath("ghost")]],
    expect: { code: -32603, message: `HTTP 404 from {base}${userPath("ghost")}: Not Found` },
  },
  {
    name: "get_user with a dot-dot login",
    tool: "get_user",
    args: { login: ".." },
    expect: { code: -32602, message: "invalid login: id '..' cannot be used in a request path" },
  },
  {
    name: "get_user refuses dry_run",
    tool: "get_user",
    args: { login: "jdoe", dry_run: true },
    expect: { code: -32602, message: readOnly("get_user") },
  },
];

const boards = "/api/agiles?fields=id,name&$top=100&$skip=0";
const boardFields =
  "id,name,owner(id,login,fullName,email,banned),columnSettings(id,field(id,name),columns(id,presentation,ordinal,isResolved,wipLimit(id,min,max),fieldValues(id,name,presentation))),swimlaneSettings(id,$type,enabled,field(id,name),values(id,name,presentation),defaultCardType(id,name,presentation)),sprintsSettings(id,disableSprints,isExplicit,explicitQuery,cardOnSeveralSprints,hideSubtasksOfCards,defaultSprint(id,name),sprintSyncField(id,name)),colorCoding(id,$type,prototype(id,name),projectColors(id,project(id,shortName,name),color(id,background,foreground))),cardSettings(id,fields(id,field(id,name),presentation)),estimationField(id,name),originalEstimationField(id,name),backlog(id,name,query),orphansAtTheTop,hideOrphansSwimlane,visibleFor(id,name,ringId),visibleForProjectBased,updateableBy(id,name,ringId),updateableByProjectBased,status(id,valid,hasJobs,errors,warnings)";
const board = (id) => `/api/agiles/${id}?fields=${boardFields}`;
const boardProjects = (id) => `/api/agiles/${id}/projects?fields=id,shortName,name,archived&$top=100&$skip=0`;
const boardSprints = (id) => `/api/agiles/${id}/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0`;
const boardList = [{ id: "b1", name: "Team" }, { id: "b2", name: "Other" }];
const boardRecord = {
  id: "b1",
  name: "Team",
  columnSettings: {
    id: "cs",
    columns: [
      { id: "c1", presentation: "Open", ordinal: 0, isResolved: false, fieldValues: [] },
      { id: "c2", presentation: "Doing", ordinal: 1, isResolved: false, wipLimit: { id: "w", min: 1, max: 3 }, fieldValues: [] },
    ],
  },
};
const sprint = { id: "s1", name: "Sprint 1", isCurrent: true, start: 1700000000000, finish: null };
const boardRead = (id = "b1") => [
  get(board(id), { ...boardRecord, id }),
  get(boardProjects(id), [{ id: "0-1", shortName: "PROJ", name: "Project", archived: false }]),
  get(boardSprints(id), [sprint]),
];
const sentBoardRead = (id = "b1") => [["GET", board(id)], ["GET", boardProjects(id)], ["GET", boardSprints(id)]];
const boardWritten = (id = "b1") => ({
  id,
  name: "Team",
  projects: [proj],
  sprints: [{ ...sprint, archived: false }],
  columnSettings: boardRecord.columnSettings,
});

const agileCases = [
  {
    name: "list_boards",
    tool: "list_boards",
    args: {},
    routes: [get(boards, boardList)],
    requests: [["GET", boards]],
    expect: { result: boardList },
  },
  {
    name: "get_board",
    tool: "get_board",
    args: { board_name: "Team" },
    routes: [get(boards, boardList), ...boardRead()],
    requests: [["GET", boards], ...sentBoardRead()],
    expect: { result: boardWritten() },
  },
  {
    name: "get_board ambiguous",
    tool: "get_board",
    args: { board_name: "Team" },
    routes: [get(boards, [{ id: "b1", name: "Team" }, { id: "b3", name: "Team" }])],
    requests: [["GET", boards]],
    expect: {
      code: -32603,
      message: "board 'Team' is ambiguous: 2 candidates share that name (b1, b3); this command will not guess which one you mean",
    },
  },
  {
    name: "list_sprints",
    tool: "list_sprints",
    args: { board_name: "Team" },
    routes: [get(boards, boardList), get(boardSprints("b1"), [sprint, { id: "s2", name: "Sprint 2" }])],
    requests: [["GET", boards], ["GET", boardSprints("b1")]],
    expect: {
      result: [
        { ...sprint, archived: false },
        { id: "s2", name: "Sprint 2", isCurrent: false, start: null, finish: null, archived: false },
      ],
    },
  },
  {
    name: "list_sprints of an unknown board",
    tool: "list_sprints",
    args: { board_name: "team" },
    routes: [get(boards, boardList)],
    requests: [["GET", boards]],
    expect: { code: -32603, message: "board 'team' not found" },
  },
  {
    name: "set_issue_sprint",
    tool: "set_issue_sprint",
    args: { issue_id: "PROJ-7", board_name: "Team Board", sprint_name: "Sprint 12" },
    routes: [post("/api/commands", {})],
    requests: [["POST", "/api/commands", { query: "Board {Team Board} {Sprint 12}", issues: [{ idReadable: "PROJ-7" }] }]],
    expect: { result: { ok: true, issue_id: "PROJ-7", board: "Team Board", sprint: "Sprint 12" } },
  },
  {
    name: "set_issue_sprint with a blank board",
    tool: "set_issue_sprint",
    args: { issue_id: "PROJ-7", board_name: "   ", sprint_name: "" },
    expect: { code: -32603, message: "board name is required" },
  },
  {
    name: "set_issue_sprint dry run",
    tool: "set_issue_sprint",
    args: { issue_id: "PROJ-7", board_name: "Team Board", sprint_name: "Sprint 12", dry_run: true },
    expect: envelope("set_issue_sprint", "issue_id=PROJ-7 board=Team Board sprint=Sprint 12"),
  },
  {
    name: "create_board",
    tool: "create_board",
    args: { name: " Team ", projects: ["PROJ"], template: "Kanban" },
    routes: [
      get(boards, []),
      get(projects, projectList),
      get(me, jdoe),
      post("/api/agiles?fields=id,name&template=kanban", { id: "b1", name: "Team" }),
      ...boardRead(),
    ],
    requests: [
      ["GET", boards],
      ["GET", projects],
      ["GET", me],
      ["POST", "/api/agiles?fields=id,name&template=kanban", { name: "Team", owner: { id: "1-1" }, projects: [{ id: "0-1" }] }],
      ...sentBoardRead(),
    ],
    expect: { result: boardWritten() },
  },
  {
    name: "create_board 403",
    tool: "create_board",
    args: { name: "Team", projects: ["PROJ"], owner: "jdoe" },
    routes: [get(boards, []), get(projects, projectList), get(userPath("jdoe"), jdoe), fail("POST", "/api/agiles?fields=id,name", 403, "no")],
    requests: [["GET", boards], ["GET", projects], ["GET", userPath("jdoe")], ["POST", "/api/agiles?fields=id,name"]],
    expect: { code: -32603, message: permission("creating board 'Team'", "Update Project") },
  },
  {
    name: "create_board dry run",
    tool: "create_board",
    args: { name: "Team", projects: [], dry_run: true },
    expect: envelope("create_board", "board=Team projects="),
  },
  {
    name: "delete_board",
    tool: "delete_board",
    args: { board_name: "Team" },
    routes: [twice(get(boards, boardList), [{ id: "b2", name: "Other" }]), del("/api/agiles/b1")],
    requests: [["GET", boards], ["DELETE", "/api/agiles/b1"], ["GET", boards]],
    expect: { result: { board: "Team", id: "b1", deleted: true } },
  },
  {
    name: "delete_board still listed",
    tool: "delete_board",
    args: { board_name: "Team" },
    routes: [get(boards, boardList), del("/api/agiles/b1")],
    requests: [["GET", boards], ["DELETE", "/api/agiles/b1"], ["GET", boards]],
    expect: {
      code: -32603,
      message: "board 'Team' (b1) still exists after the delete; the server accepted the request without applying it",
    },
  },
  {
    name: "update_board sends only the settings given, then each column write",
    tool: "update_board",
    args: { board_name: "Team", name: "Renamed", sprints: true, wip: ["Doing=:5", "Open=:"] },
    routes: [
      get(boards, boardList),
      ...boardRead(),
      post("/api/agiles/b1", ""),
      post("/api/agiles/b1/columnSettings/columns/c2", ""),
      post("/api/agiles/b1/columnSettings/columns/c1", ""),
    ],
    requests: [
      ["GET", boards],
      ...sentBoardRead(),
      ["POST", "/api/agiles/b1", { name: "Renamed", sprintsSettings: { disableSprints: false } }],
      ["POST", "/api/agiles/b1/columnSettings/columns/c2", { wipLimit: { min: null, max: 5 } }],
      ["POST", "/api/agiles/b1/columnSettings/columns/c1", { wipLimit: null }],
      ...sentBoardRead(),
    ],
    expect: { result: boardWritten() },
  },
  {
    name: "update_board with only wip sends no board write",
    tool: "update_board",
    args: { board_name: "Team", wip: ["Doing=2:4"] },
    routes: [get(boards, boardList), ...boardRead(), post("/api/agiles/b1/columnSettings/columns/c2", "")],
    requests: [
      ["GET", boards],
      ...sentBoardRead(),
      ["POST", "/api/agiles/b1/columnSettings/columns/c2", { wipLimit: { min: 2, max: 4 } }],
      ...sentBoardRead(),
    ],
    expect: { result: boardWritten() },
  },
  {
    name: "update_board column write 403 after the board write",
    tool: "update_board",
    args: { board_name: "Team", name: "Renamed", wip: ["Doing=:5"] },
    routes: [
      get(boards, boardList),
      ...boardRead(),
      post("/api/agiles/b1", ""),
      fail("POST", "/api/agiles/b1/columnSettings/columns/c2", 403, "no"),
    ],
    requests: [
      ["GET", boards],
      ...sentBoardRead(),
      ["POST", "/api/agiles/b1", { name: "Renamed" }],
      ["POST", "/api/agiles/b1/columnSettings/columns/c2", { wipLimit: { min: null, max: 5 } }],
    ],
    expect: {
      code: -32603,
      message: permission("setting the WIP limit of column 'Doing' on board 'Team'", "Update Project"),
    },
  },
  {
    name: "update_board with an unknown column writes nothing",
    tool: "update_board",
    args: { board_name: "Team", name: "Renamed", wip: ["Review=1:2"] },
    routes: [get(boards, boardList), ...boardRead()],
    requests: [["GET", boards], ...sentBoardRead()],
    expect: { code: -32603, message: "column 'Review' not found on board 'Team'; columns: Open, Doing" },
  },
  {
    name: "update_board refuses a bad wip entry first",
    tool: "update_board",
    args: { board_name: "Team", wip: ["Doing=2:x"], swimlane_field: "", no_swimlanes: true },
    expect: { code: -32603, message: "invalid wip value: maximum limit 'x' in 'Doing=2:x' is not a whole number" },
  },
  {
    name: "update_board refuses the swimlane pair before the colour pair",
    tool: "update_board",
    args: { board_name: "Team", swimlane_field: "", no_swimlanes: true, color_coding_field: "P", color_coding_project: true },
    expect: { code: -32603, message: "--swimlane-field and --no-swimlanes are mutually exclusive" },
  },
  {
    name: "update_board refuses the colour pair",
    tool: "update_board",
    args: { board_name: "Team", color_coding_field: "Priority", color_coding_project: true },
    expect: { code: -32603, message: "--color-coding-field and --color-coding-project are mutually exclusive" },
  },
  {
    name: "update_board with nothing to change",
    tool: "update_board",
    args: { board_name: "Team", name: " ", no_swimlanes: false },
    routes: [get(boards, boardList), ...boardRead()],
    requests: [["GET", boards], ...sentBoardRead()],
    expect: { code: -32603, message: "nothing to update: pass at least one setting flag" },
  },
  {
    name: "update_board dry run",
    tool: "update_board",
    args: { board_name: "Team", wip: ["bad"], no_swimlanes: true, dry_run: true },
    expect: envelope(
      "update_board",
      "board=Team name=false owner=false projects=false column_field=false wip=true swimlane_field=false no_swimlanes=true estimation_field=false color_coding_field=false backlog=false visible_for=false updateable_by=false",
    ),
  },
];

const articleFull =
  "id,idReadable,summary,content,updated,created,hasChildren,parentArticle(id,idReadable,summary),project(id,shortName,name),tags(id,name),visibility,reporter(login,fullName)";
const articleList = "/api/articles?fields=id,idReadable,summary,updated,parentArticle(id,idReadable,summary),project(id,shortName,name)";
const article = {
  id: "226-1",
  idReadable: "PROJ-A-1",
  summary: "Guide",
  content: "# Hi",
  updated: 2,
  created: 1,
  hasChildren: false,
  parentArticle: null,
  project: { id: "0-1", shortName: "PROJ", name: "Project" },
  tags: [],
  visibility: null,
  reporter: { login: "jdoe", fullName: "J" },
};

const articleCases = [
  {
    name: "list_articles by project and query",
    tool: "list_articles",
    args: { project_short_name: "PROJ", query: "#Unresolved" },
    routes: [get(`${articleList}&query=project%3A%20%7BPROJ%7D%20%23Unresolved&$top=100&$skip=0`, [{ id: "226-1", idReadable: "PROJ-A-1" }])],
    requests: [["GET", `${articleList}&query=project%3A%20%7BPROJ%7D%20%23Unresolved&$top=100&$skip=0`]],
    expect: {
      result: [
        {
          id: "226-1",
          idReadable: "PROJ-A-1",
          summary: "",
          content: "",
          updated: 0,
          created: 0,
          hasChildren: false,
          parentArticle: null,
          project: null,
          tags: [],
          visibility: null,
          reporter: null,
        },
      ],
    },
  },
  {
    name: "list_articles with top reads once",
    tool: "list_articles",
    args: { top: 3 },
    routes: [get(`${articleList}&$top=3`, [])],
    requests: [["GET", `${articleList}&$top=3`]],
    expect: { result: [] },
  },
  {
    name: "list_articles refuses a brace in the project",
    tool: "list_articles",
    args: { project_short_name: "A} {B" },
    expect: { code: -32603, message: "project name 'A} {B' cannot contain '{' or '}'" },
  },
  {
    name: "get_article",
    tool: "get_article",
    args: { id: "PROJ-A-1" },
    routes: [get(`/api/articles/PROJ-A-1?fields=${articleFull}`, article)],
    requests: [["GET", `/api/articles/PROJ-A-1?fields=${articleFull}`]],
    expect: { result: article },
  },
  {
    name: "get_article with an empty id",
    tool: "get_article",
    args: { id: "" },
    expect: { code: -32602, message: "invalid id: an empty id cannot be used in a request path" },
  },
  {
    name: "create_article",
    tool: "create_article",
    args: { project_short_name: "PROJ", summary: "Guide", content: "# Hi", parent_id: "PROJ-A-0" },
    routes: [get(projects, projectList), post(`/api/articles?fields=${articleFull}`, article)],
    requests: [
      ["GET", projects],
      [
        "POST",
        `/api/articles?fields=${articleFull}`,
        { project: { id: "0-1" }, summary: "Guide", content: "# Hi", parentArticle: { id: "PROJ-A-0" } },
      ],
    ],
    expect: { result: article },
  },
  {
    name: "create_article with a blank summary",
    tool: "create_article",
    args: { project_short_name: "PROJ", summary: "  " },
    expect: { code: -32603, message: "article summary is required" },
  },
  {
    name: "create_article dry run",
    tool: "create_article",
    args: { project_short_name: "PROJ", summary: "Guide", content: "", dry_run: true },
    expect: envelope("create_article", "project=PROJ has_content=true"),
  },
  {
    name: "update_article",
    tool: "update_article",
    args: { id: "PROJ/A 1", content: "new" },
    routes: [post(`/api/articles/PROJ%2FA%201?fields=${articleFull}`, article)],
    requests: [["POST", `/api/articles/PROJ%2FA%201?fields=${articleFull}`, { content: "new" }]],
    expect: { result: article },
  },
  {
    name: "update_article with nothing to change",
    tool: "update_article",
    args: { id: "PROJ-A-1" },
    expect: { code: -32603, message: "nothing to update: pass at least one of summary, content" },
  },
  {
    name: "update_article dry run",
    tool: "update_article",
    args: { id: "PROJ-A-1", summary: "S", dry_run: true },
    expect: envelope("update_article", "article_id=PROJ-A-1 has_summary=true has_content=false"),
  },
  {
    name: "delete_article",
    tool: "delete_article",
    args: { id: "PROJ-A-1" },
    routes: [del("/api/articles/PROJ-A-1")],
    requests: [["DELETE", "/api/articles/PROJ-A-1"]],
    expect: { result: { ok: true, deleted_article_id: "PROJ-A-1" } },
  },
  {
    name: "delete_article refused by YouTrack",
    tool: "delete_article",
    args: { id: "PROJ-A-9" },
    routes: [fail("DELETE", "/api/articles/PROJ-A-9", 404, "gone")],
    requests: [["DELETE", "/api/articles/PROJ-A-9"]],
    expect: { code: -32603, message: "HTTP 404 from {base}/api/articles/PROJ-A-9: gone" },
  },
  {
    name: "delete_article with a dot-dot id",
    tool: "delete_article",
    args: { id: ".." },
    expect: { code: -32602, message: "invalid id: id '..' cannot be used in a request path" },
  },
  {
    name: "delete_article dry run",
    tool: "delete_article",
    args: { id: "PROJ-A-1", dry_run: true },
    expect: envelope("delete_article", "article_id=PROJ-A-1"),
  },
];

for (const [group, cases] of [
  ["projects", projectCases],
  ["users", userCases],
  ["agile", agileCases],
  ["articles", articleCases],
]) {
  for (const c of cases) {
    test(`${group}: ${c.name}`, async () => {
      await runCase(dir, c);
    });
  }
}
