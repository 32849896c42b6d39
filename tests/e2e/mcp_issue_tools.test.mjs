// The MCP issue tools over stdio with the official client: their descriptors, then a table of
// tools x cases, each call on its own fake YouTrack with exactly the routes it needs.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { scratchDir, removeDir, startFake, connect, runCase, get, post, del, fail } from "./mcp_harness.mjs";

let dir;
before(() => {
  dir = scratchDir("tix-mcp-issues-");
});
after(() => {
  if (dir) {
    removeDir(dir);
  }
});

// Schema pieces, as the generator writes them.
const issueIdDoc = "Issue ID, either the readable ID (e.g. `PROJ-123`) or the database ID.";
const dryRunDoc = "Preview only: when true the write is skipped and the call returns what\nit would have sent.";
const text = (description) => ({ type: "string", description });
const optText = (description) => ({ type: ["string", "null"], description, default: null });
const count = (description) => ({ type: "integer", format: "uint32", minimum: 0, description });
const optCount = (description) => ({ type: ["integer", "null"], format: "uint32", minimum: 0, description, default: null });
const optBool = (description) => ({ type: ["boolean", "null"], description, default: null });
const schema = (properties, required) => ({
  $schema: "https://json-schema.org/draft/2020-12/schema",
  type: "object",
  ...(properties ? { properties } : {}),
  ...(required ? { required } : {}),
});
const issueOnly = schema({ issue_id: text(issueIdDoc) }, ["issue_id"]);
const attachmentIdDoc = "The attachment's `id`, as returned by `list_issue_attachments`.";
const linkSchema = schema(
  {
    issue_id: text("Source issue ID, either the readable ID (e.g. `PROJ-123`) or the\ndatabase ID."),
    link_type: text(
      "Link type, identified by its inward/outward command verb (e.g.\n`depends on`, `parent for`, `relates to`) or the link-type display name.\nUse `list_link_types` to discover the available verbs.",
    ),
    target_issue_id: text("Target issue ID the link points to."),
    dry_run: optBool(dryRunDoc),
  },
  ["issue_id", "link_type", "target_issue_id"],
);

const descriptors = {
  search_issues: {
    description:
      "Search issues with a YouTrack query (e.g. `project: PROJ State: Open #Unresolved`). `top` limits the count, `skip` offsets for paging. Returns id, summary, custom fields, assignee, and sprints.",
    inputSchema: schema({
      query: optText("YouTrack search query, e.g. `project: PROJ State: Open #Unresolved`.\nDefaults to all visible issues when empty."),
      top: optCount("Maximum number of issues to return."),
      skip: optCount("Number of issues to skip (for paging)."),
    }),
  },
  get_issue: {
    description:
      "Get a single issue by its readable ID (e.g. `PROJ-123`) or database ID, including description, custom fields, comments, work items, sprints, and links.",
    inputSchema: issueOnly,
  },
  create_issue: {
    description:
      "Create a new issue. Requires the project short name and a summary; description, issue type, and assignee are optional.",
    inputSchema: schema(
      {
        project_short_name: text("Project short name the issue belongs to (e.g. `PROJ`)."),
        summary: text("Issue summary (title)."),
        description: optText("Issue description (Markdown)."),
        issue_type: optText("Optional issue Type (e.g. `Bug`, `Task`)."),
        assignee: optText("Optional assignee login."),
        dry_run: optBool(dryRunDoc),
      },
      ["project_short_name", "summary"],
    ),
  },
  update_issue: {
    description: "Update an existing issue's summary and/or description.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        summary: optText("New summary (title)."),
        description: optText("New description (Markdown)."),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id"],
    ),
  },
  delete_issue: {
    description:
      "Delete an issue by its ID (a readable id like `PROJ-123`, a database id, or a draft id like `3-22`). WARNING: deletion is IRREVERSIBLE; the caller is responsible for confirming intent before calling. Inverse of `create_issue` / `create_draft_issue`.",
    inputSchema: schema(
      {
        issue_id: text(
          "Issue ID to delete: a readable ID (e.g. `PROJ-123`), a database ID, or a\ndraft ID (e.g. `3-22`). Deletion is IRREVERSIBLE.",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id"],
    ),
  },
  apply_command: {
    description:
      "Apply a YouTrack command to an issue (e.g. `State Fixed`, `Assignee me`, `Priority Critical`). General-purpose way to change fields and links via the command language. For tags prefer `add_issue_tag` / `remove_issue_tag`, which resolve the tag to its id and never create one by accident.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        command: text(
          "The YouTrack command to apply, e.g. `State Fixed`, `Assignee me`,\n`Priority Critical tag regression`, `Estimation 2h`. This is the way to\nchange state, assignee, priority, type, estimation, tags, and links.",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "command"],
    ),
  },
  clear_issue_field: {
    description:
      'Set a single-value custom field on an issue back to no value (the state a freshly filed issue is in, e.g. `AI Agent` rendered as "No AI Agent"). Works for enum, user, date, and other single-value fields; use `list_issue_custom_fields` for exact field names. Clearing an already-unset field succeeds as a no-op. YouTrack rejects clearing a field the project marks required, and that error is returned verbatim. Inverse of setting a field via `apply_command`.',
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        field_name: text(
          "Name of the single-value custom field to clear, exactly as\n`list_issue_custom_fields` reports it (e.g. `AI Agent`, `Due Date`).",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "field_name"],
    ),
  },
  list_issue_custom_fields: {
    description: "List the custom fields and their current values on an issue.",
    inputSchema: issueOnly,
  },
  set_issue_schedule: {
    description:
      "Set an issue's scheduling fields: `start_date` and/or `due_date` (each `yyyy-MM-dd`) and/or `estimation_minutes`. Provide at least one. The start/due date custom-field names are overridable (default `Start date` / `Due date`).",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        start_date: optText("Start date as `yyyy-MM-dd`, written to the start-date field."),
        due_date: optText("Due date as `yyyy-MM-dd`, written to the due-date field."),
        estimation_minutes: optCount("Estimation in minutes, written to the `Estimation` period field."),
        start_date_field: optText("Date custom field for the start date (default `Start date`)."),
        due_date_field: optText("Date custom field for the due date (default `Due date`)."),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id"],
    ),
  },
  list_tags: {
    description:
      "List every issue tag defined on the instance, with its name and database id. Tag names are not unique, so the id is what identifies a tag; use this to check a name exists before `add_issue_tag`.",
    inputSchema: schema(),
  },
  list_issue_tags: {
    description: "List the tags attached to one issue, with name and database id.",
    inputSchema: issueOnly,
  },
  add_issue_tag: {
    description:
      "Attach an EXISTING tag to an issue, resolved by exact name to its database id. This does NOT create a tag: an unknown name is an error naming the near matches, and an ambiguous name is an error naming every candidate id. Pass `create: true` to create the instance-wide tag first, which affects every project on the instance. Inverse: `remove_issue_tag`.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        tag: text("Exact name of an existing tag, as `list_tags` reports it."),
        create: optBool(
          "Create the instance-wide tag when no tag of that name exists. Without\nthis the call fails and names the near matches.",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "tag"],
    ),
  },
  remove_issue_tag: {
    description:
      "Detach a tag from an issue, resolved by name or id against the tags attached to that issue. The tag itself is left defined on the instance; only the issue's reference to it is removed. The issue's tags are re-read afterwards, so a request the server accepted and then ignored is reported. Inverse of `add_issue_tag`.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        tag: text("Tag name or tag id, resolved against the tags attached to this issue."),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "tag"],
    ),
  },
  list_comments: {
    description: "List comments on an issue, including author and timestamps.",
    inputSchema: issueOnly,
  },
  add_comment: {
    description: "Add a comment to an issue.",
    inputSchema: schema(
      { issue_id: text(issueIdDoc), text: text("Comment text (Markdown)."), dry_run: optBool(dryRunDoc) },
      ["issue_id", "text"],
    ),
  },
  list_work_items: {
    description: "List time-tracking work items logged against an issue.",
    inputSchema: issueOnly,
  },
  add_work_item: {
    description:
      "Log a time-tracking work item against an issue. Requires the issue ID, a positive duration in minutes, and a description.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        minutes: count("Duration of the work in minutes (must be positive)."),
        description: text("Description of the work performed (required by YouTrack)."),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id", "minutes", "description"],
    ),
  },
  delete_work_item: {
    description: "Delete a work item from an issue by its ID.",
    inputSchema: schema(
      { issue_id: text(issueIdDoc), work_item_id: text("The work item's ID."), dry_run: optBool(dryRunDoc) },
      ["issue_id", "work_item_id"],
    ),
  },
  list_link_types: {
    description:
      "List the issue link types configured on the instance (e.g. Relates, Depends on), including the command-language verbs.",
    inputSchema: schema(),
  },
  list_issue_links: {
    description:
      "List an issue's links as focused summaries: link-type name, direction, command verb, and target issue ids.",
    inputSchema: issueOnly,
  },
  link_issues: {
    description:
      "Create a link from one issue to another. Identify `link_type` by its command verb (e.g. `depends on`, `parent for`, `relates to`) or the link-type display name; use `list_link_types` to discover the available verbs. Returns `linkedIssueCounts`, the source issue's per-verb link counts after the change. Inverse: `remove_issue_link`.",
    inputSchema: linkSchema,
  },
  remove_issue_link: {
    description:
      "Remove an existing link from one issue to another, identified by the same `link_type` verb/name used to create it. Returns `linkedIssueCounts`, the source issue's per-verb link counts after removal, so the caller can confirm the count dropped. Both ids may be readable (e.g. `PROJ-123`) or internal. Removing a link that does not exist is an invalid-params error naming the link, distinct from an unresolvable issue id. Inverse of `link_issues`.",
    inputSchema: linkSchema,
  },
  list_issue_attachments: {
    description: "List the file attachments on an issue.",
    inputSchema: issueOnly,
  },
  get_issue_attachment: {
    description:
      "Download an issue attachment by id (use `list_issue_attachments` to find the id). Returns the attachment's metadata plus its bytes as base64 in `content_base64`.",
    inputSchema: schema(
      { issue_id: text(issueIdDoc), attachment_id: text(attachmentIdDoc) },
      ["issue_id", "attachment_id"],
    ),
  },
  add_issue_attachment: {
    description:
      "Upload a file as an attachment on an issue, e.g. a screenshot or log. Provide exactly one of `file_path` (a local path) or `content` (base64 bytes, with `filename`). YouTrack infers the MIME type from the file name's extension. Returns the created attachment(s) with id, name, url, size, and mimeType.",
    inputSchema: schema(
      {
        issue_id: text(issueIdDoc),
        file_path: optText(
          "Path to a local file to upload (primary input). Mutually exclusive with\n`content`; provide exactly one. The file's name (and thus extension, from\nwhich YouTrack infers the MIME type) is taken from this path.",
        ),
        content: optText(
          "Base64-encoded file bytes to upload. Mutually exclusive with `file_path`;\nprovide exactly one. Requires `filename`.",
        ),
        filename: optText(
          "File name to store the attachment under when uploading via `content`. Its\nextension drives the MIME type YouTrack infers. Required with `content`;\nignored for `file_path` (the path's own file name is used).",
        ),
        dry_run: optBool(dryRunDoc),
      },
      ["issue_id"],
    ),
  },
  delete_issue_attachment: {
    description: "Delete an attachment from an issue by id.",
    inputSchema: schema(
      { issue_id: text(issueIdDoc), attachment_id: text(attachmentIdDoc), dry_run: optBool(dryRunDoc) },
      ["issue_id", "attachment_id"],
    ),
  },
  get_issue_activities: {
    description: "Get the change history (activity stream) of an issue.",
    inputSchema: schema(
      { issue_id: text(issueIdDoc), limit: optCount("Maximum number of activity entries to return.") },
      ["issue_id"],
    ),
  },
  get_issue_timeline: {
    description:
      "Read a computed Gantt-style timeline for a set of issues, selected by a YouTrack `query` or an explicit `issue_ids` list (provide exactly one). Each entry carries the resolved start/end dates, estimation, assignee, and dependency/parent/child relationships. YouTrack has no Gantt REST resource, so the timeline is computed from issue primitives; the start-date/estimation/due-date/assignee fields and the dependency/aggregation link verbs are overridable.",
    inputSchema: schema({
      query: optText(
        "YouTrack search query selecting the issues to chart, e.g.\n`project: PROJ #Unresolved`. Provide exactly one of `query` or\n`issue_ids`.",
      ),
      issue_ids: {
        type: ["array", "null"],
        items: { type: "string" },
        description:
          "Explicit set of issue IDs to chart, in the order they should appear.\nProvide exactly one of `query` or `issue_ids`.",
        default: null,
      },
      start_date_field: optText("Date custom field holding each bar's start (default `Start date`)."),
      estimation_field: optText("Period custom field holding each bar's duration (default `Estimation`)."),
      due_date_field: optText(
        "Date custom field holding a stored end date, preferred over a computed\none (default `Due date`).",
      ),
      assignee_field: optText("People custom field used as each bar's owner (default `Assignee`)."),
      dependency_link: optText("Dependency link verb; the issues a bar depends on (default `depends on`)."),
      aggregation_link: optText("Aggregation link verb; the parent/child rollup (default `parent for`)."),
      minutes_per_day: {
        type: ["integer", "null"],
        format: "int64",
        description:
          "Working minutes per day, used to turn an estimation into calendar days\nwhen no stored end date exists (default `480`, i.e. 8h).",
        default: null,
      },
    }),
  },
};

test("tools/list shows each issue tool with its exact descriptor", async () => {
  const fake = await startFake(dir, [], "listing");
  const client = await connect(dir, fake.url);
  let status;
  try {
    const { tools } = await client.listTools();
    assert.equal(Object.keys(descriptors).length, 28);
    for (const [name, expected] of Object.entries(descriptors)) {
      const found = tools.filter((t) => t.name === name);
      assert.equal(found.length, 1, name);
      assert.deepEqual(found[0], { name, ...expected });
    }
    assert.deepEqual(fake.recorded(), []);
  } finally {
    await client.close();
    status = await fake.stop();
  }
  assert.equal(status, 0);
});

// Paths as YouTrack receives them.
const searchPath =
  "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name)),assignee(fullName,login)&query=";
const issuePath = (id) =>
  `/api/issues/${id}?fields=idReadable,summary,description,tags(id,name),customFields(name,value(login,fullName,presentation,name,minutes))`;
const page = (path) => `${path}&$top=100&$skip=0`;
const commentsPath = page("/api/issues/P-1/comments?fields=id,created,updated,text,author(login,fullName)");
const dossierWork = page(
  "/api/issues/P-1/timeTracking/workItems?fields=date,duration(minutes,presentation),author(login,fullName),text",
);
const dossierSprints = page("/api/issues/P-1/sprints?fields=id,name,isCurrent,start,finish,archived");
const dossierLinks = page(
  "/api/issues/P-1/links?fields=direction,linkType(name,localizedName,sourceToTarget,targetToSource,directed),issues(idReadable,summary,resolved)",
);
const projectsPath = page(
  "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,email,banned)",
);
const issueAnswer = "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
const updatePath = "/api/issues/P-1?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
const assistPath = "/api/commands/assist?fields=commands(description,error,delete),comment";
const fieldsPath = "/api/issues/P-1?fields=customFields(name,value($type,name,presentation,fullName,login,minutes,text))";
const clearPath = "/api/issues/P-1?fields=idReadable,customFields(name,value(name))";
const datePath = "/api/issues/P-1?fields=idReadable,customFields(name,value)";
const tagsPath = page("/api/tags?fields=id,name");
const issueTagsPath = page("/api/issues/P-1/tags?fields=id,name");
const workPath = page("/api/issues/P-1/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,fullName),text");
const addWorkPath = "/api/issues/P-1/timeTracking/workItems?fields=date,duration(minutes),author(login),text";

const envelope = (tool, args, preview) => ({
  result: { dry_run: true, applied: false, tool, args, ...(preview ? { preview } : {}) },
});
const readOnlyRefusal = (tool) => ({
  code: -32602,
  message: `\`${tool}\` is a read-only tool and never writes to YouTrack, so \`dry_run\` does not apply to it; call it without \`dry_run\` to get the same result. Pass \`dry_run: true\` to a mutating tool (e.g. \`apply_command\`, \`update_issue\`, \`delete_issue\`) to preview a write.`,
});
const badArgs = (reason) => ({ isError: `failed to deserialize parameters: ${reason}` });
const dossierRest = [get(dossierWork, []), get(dossierSprints, []), get(dossierLinks, [])];
const dossierReads = [
  ["GET", issuePath("P-1")],
  ["GET", commentsPath],
  ["GET", dossierWork],
  ["GET", dossierSprints],
  ["GET", dossierLinks],
];

const cases = [
  {
    name: "search_issues runs one search and reads each issue's sprints",
    tool: "search_issues",
    args: { query: "project: P #Unresolved", top: 2, skip: 0 },
    routes: [
      get(`${searchPath}project%3A%20P%20%23Unresolved&$top=2&$skip=0`, [
        { idReadable: "P-1", summary: "One", customFields: [{ name: "State", value: { name: "Open" } }] },
      ]),
      get("/api/issues/P-1/sprints?fields=id,name&$top=100&$skip=0", [{ id: "s1", name: "S1" }]),
    ],
    requests: [
      ["GET", `${searchPath}project%3A%20P%20%23Unresolved&$top=2&$skip=0`],
      ["GET", "/api/issues/P-1/sprints?fields=id,name&$top=100&$skip=0"],
    ],
    expect: {
      result: [
        {
          idReadable: "P-1",
          summary: "One",
          description: "",
          customFields: [{ name: "State", value: { name: "Open" } }],
          sprints: [{ id: "s1", name: "S1", isCurrent: false, start: null, finish: null, archived: false }],
        },
      ],
    },
  },
  {
    name: "search_issues refuses a negative top",
    tool: "search_issues",
    args: { top: -1 },
    expect: badArgs("invalid value: integer `-1`, expected u32"),
  },
  {
    name: "search_issues passes YouTrack's refusal on as -32603",
    tool: "search_issues",
    args: {},
    routes: [fail("GET", searchPath, 400, "bad query")],
    requests: [["GET", searchPath]],
    expect: { code: -32603, message: `HTTP 400 from {base}${searchPath}: bad query` },
  },
  {
    name: "search_issues refuses dry_run",
    tool: "search_issues",
    args: { dry_run: true },
    expect: readOnlyRefusal("search_issues"),
  },
  {
    name: "get_issue returns the dossier",
    tool: "get_issue",
    args: { issue_id: "P-1" },
    routes: [
      get(issuePath("P-1"), { idReadable: "P-1", summary: "S", description: "D", tags: [{ id: "t1", name: "ui" }] }),
      get(commentsPath, [{ id: "c1", created: 1, text: "hi", author: { login: "ann", fullName: "Ann" } }]),
      ...dossierRest,
    ],
    requests: dossierReads,
    expect: {
      result: {
        issue: { idReadable: "P-1", summary: "S", description: "D", customFields: [], tags: [{ id: "t1", name: "ui" }] },
        comments: [{ id: "c1", created: 1, updated: null, text: "hi", author: { login: "ann", fullName: "Ann" } }],
        workItems: [],
        sprints: [],
        links: [],
        warnings: [],
      },
    },
  },
  {
    name: "get_issue of an unknown issue is -32603",
    tool: "get_issue",
    args: { issue_id: "P-9" },
    routes: [fail("GET", issuePath("P-9"), 404, "Not found")],
    requests: [["GET", issuePath("P-9")]],
    expect: { code: -32603, message: `HTTP 404 from {base}${issuePath("P-9")}: Not found` },
  },
  {
    name: "get_issue refuses '..' as an id before any request",
    tool: "get_issue",
    args: { issue_id: ".." },
    expect: { code: -32602, message: "invalid issue_id: id '..' cannot be used in a request path" },
  },
  {
    name: "create_issue resolves the project and posts",
    tool: "create_issue",
    args: { project_short_name: "P", summary: "Title", issue_type: "Bug" },
    routes: [
      get(projectsPath, [{ id: "0-1", shortName: "P" }]),
      post(issueAnswer, { idReadable: "P-5", summary: "Title", customFields: [] }),
    ],
    requests: [
      ["GET", projectsPath],
      [
        "POST",
        issueAnswer,
        {
          project: { id: "0-1" },
          summary: "Title",
          customFields: [{ name: "Type", $type: "SingleEnumIssueCustomField", value: { name: "Bug" } }],
        },
      ],
    ],
    expect: { result: { idReadable: "P-5", summary: "Title", description: "", customFields: [] } },
  },
  {
    name: "create_issue with an unknown project is -32603",
    tool: "create_issue",
    args: { project_short_name: "Q", summary: "Title" },
    routes: [get(projectsPath, [{ id: "0-1", shortName: "P" }])],
    requests: [["GET", projectsPath]],
    expect: { code: -32603, message: "project 'Q' not found" },
  },
  {
    name: "create_issue needs a summary",
    tool: "create_issue",
    args: { project_short_name: "P" },
    expect: badArgs("missing field `summary`"),
  },
  {
    name: "create_issue dry run sends nothing",
    tool: "create_issue",
    args: { project_short_name: "P", summary: "secret title", description: "x", dry_run: true },
    expect: envelope("create_issue", "project=P has_description=true"),
  },
  {
    name: "update_issue posts only what is given",
    tool: "update_issue",
    args: { issue_id: "P-1", description: "" },
    routes: [post(updatePath, { idReadable: "P-1", summary: "S" })],
    requests: [["POST", updatePath, { description: "" }]],
    expect: { result: { idReadable: "P-1", summary: "S", description: "", customFields: [] } },
  },
  {
    name: "update_issue dry run sends nothing",
    tool: "update_issue",
    args: { issue_id: "P-1", summary: "x", dry_run: true },
    expect: envelope("update_issue", "issue_id=P-1 has_summary=true has_description=false"),
  },
  {
    name: "delete_issue encodes the id and echoes it",
    tool: "delete_issue",
    args: { issue_id: "P 1" },
    routes: [del("/api/issues/P%201")],
    requests: [["DELETE", "/api/issues/P%201"]],
    expect: { result: { ok: true, deleted_issue_id: "P 1" } },
  },
  {
    name: "delete_issue of an unknown issue is -32603",
    tool: "delete_issue",
    args: { issue_id: "P-9" },
    routes: [del("/api/issues/P-9", 404, "Not found")],
    requests: [["DELETE", "/api/issues/P-9"]],
    expect: { code: -32603, message: "HTTP 404 from {base}/api/issues/P-9: Not found" },
  },
  {
    name: "delete_issue dry run sends nothing",
    tool: "delete_issue",
    args: { issue_id: "P-1", dry_run: true },
    expect: envelope("delete_issue", "issue_id=P-1"),
  },
  {
    name: "apply_command applies",
    tool: "apply_command",
    args: { issue_id: "P-1", command: "State Fixed", dry_run: false },
    routes: [post("/api/commands", {})],
    requests: [["POST", "/api/commands", { query: "State Fixed", issues: [{ idReadable: "P-1" }] }]],
    expect: { result: { ok: true, issue_id: "P-1", command: "State Fixed" } },
  },
  {
    name: "apply_command dry run goes through command assist only",
    tool: "apply_command",
    args: { issue_id: "P-1", command: "State Wrong", dry_run: true },
    routes: [post(assistPath, { commands: [{ description: "Unknown <b>Wrong</b>", error: true, delete: false }] })],
    requests: [["POST", assistPath, { query: "State Wrong", issues: [{ idReadable: "P-1" }] }]],
    expect: envelope("apply_command", "issue_id=P-1 command=State Wrong", {
      endpoint: "/api/commands/assist",
      has_errors: true,
      commands: [{ description: "Unknown Wrong", error: true, delete: false }],
    }),
  },
  {
    name: "apply_command refused by YouTrack is -32603",
    tool: "apply_command",
    args: { issue_id: "P-1", command: "Nope" },
    routes: [fail("POST", "/api/commands", 400, "Unknown command")],
    requests: [["POST", "/api/commands", { query: "Nope", issues: [{ idReadable: "P-1" }] }]],
    expect: { code: -32603, message: "HTTP 400 from {base}/api/commands: Unknown command" },
  },
  {
    name: "apply_command needs a command",
    tool: "apply_command",
    args: { issue_id: "P-1" },
    expect: badArgs("missing field `command`"),
  },
  {
    name: "list_comments returns the comments only",
    tool: "list_comments",
    args: { issue_id: "P-1" },
    routes: [
      get(issuePath("P-1"), { idReadable: "P-1" }),
      get(commentsPath, [{ id: "c1", text: "hi", updated: 5 }]),
      ...dossierRest,
    ],
    requests: dossierReads,
    expect: { result: [{ id: "c1", created: null, updated: 5, text: "hi", author: { login: "", fullName: "" } }] },
  },
  {
    name: "list_comments fails when the comments cannot be read",
    tool: "list_comments",
    args: { issue_id: "P-1" },
    routes: [get(issuePath("P-1"), { idReadable: "P-1" }), fail("GET", commentsPath, 403, "hidden"), ...dossierRest],
    requests: dossierReads,
    expect: { code: -32603, message: `HTTP 403 from {base}${commentsPath}: hidden` },
  },
  {
    name: "list_comments refuses dry_run",
    tool: "list_comments",
    args: { issue_id: "P-1", dry_run: true },
    expect: readOnlyRefusal("list_comments"),
  },
  {
    name: "add_comment posts the text as given",
    tool: "add_comment",
    args: { issue_id: "P-1", text: " *hi* " },
    routes: [post("/api/issues/P-1/comments?fields=id,text", { id: "c2" })],
    requests: [["POST", "/api/issues/P-1/comments?fields=id,text", { text: " *hi* " }]],
    expect: { result: { ok: true, issue_id: "P-1" } },
  },
  {
    name: "add_comment refused by YouTrack is -32603",
    tool: "add_comment",
    args: { issue_id: "P-9", text: "x" },
    routes: [fail("POST", "/api/issues/P-9/comments?fields=id,text", 404, "no issue")],
    requests: [["POST", "/api/issues/P-9/comments?fields=id,text", { text: "x" }]],
    expect: { code: -32603, message: "HTTP 404 from {base}/api/issues/P-9/comments?fields=id,text: no issue" },
  },
  {
    name: "add_comment dry run hides the text",
    tool: "add_comment",
    args: { issue_id: "P-1", text: "private", dry_run: true },
    expect: envelope("add_comment", "issue_id=P-1 has_text=true"),
  },
  {
    name: "list_work_items lists every item with its id",
    tool: "list_work_items",
    args: { issue_id: "P-1" },
    routes: [get(workPath, [{ id: "w1", date: 7, duration: { minutes: 30, presentation: "30m" }, text: "x" }])],
    requests: [["GET", workPath]],
    expect: {
      result: [
        { id: "w1", date: 7, duration: { minutes: 30, presentation: "30m" }, author: { login: "", fullName: "" }, text: "x" },
      ],
    },
  },
  {
    name: "list_work_items passes a failed read on as -32603",
    tool: "list_work_items",
    args: { issue_id: "P-1" },
    routes: [fail("GET", workPath, 404, "no issue")],
    requests: [["GET", workPath]],
    expect: { code: -32603, message: `HTTP 404 from {base}${workPath}: no issue` },
  },
  {
    name: "add_work_item logs minutes as a presentation",
    tool: "add_work_item",
    args: { issue_id: "P-1", minutes: 90, description: "Review" },
    routes: [post(addWorkPath, {})],
    requests: [["POST", addWorkPath, { duration: { presentation: "90m" }, text: "Review" }]],
    expect: { result: { ok: true, issue_id: "P-1", minutes: 90 } },
  },
  {
    name: "add_work_item refuses zero minutes without a request",
    tool: "add_work_item",
    args: { issue_id: "P-1", minutes: 0, description: "Review" },
    expect: { code: -32603, message: "minutes must be positive" },
  },
  {
    name: "add_work_item refuses fractional minutes in the reader",
    tool: "add_work_item",
    args: { issue_id: "P-1", minutes: 1.5, description: "Review" },
    expect: badArgs("invalid type: floating point `1.5`, expected u32"),
  },
  {
    name: "add_work_item dry run checks nothing",
    tool: "add_work_item",
    args: { issue_id: "P-1", minutes: 0, description: "", dry_run: true },
    expect: envelope("add_work_item", "issue_id=P-1 minutes=0 has_description=false"),
  },
  {
    name: "delete_work_item deletes by both ids",
    tool: "delete_work_item",
    args: { issue_id: "P-1", work_item_id: "w/1" },
    routes: [del("/api/issues/P-1/timeTracking/workItems/w%2F1")],
    requests: [["DELETE", "/api/issues/P-1/timeTracking/workItems/w%2F1"]],
    expect: { result: { ok: true, deleted_work_item_id: "w/1" } },
  },
  {
    name: "delete_work_item dry run sends nothing",
    tool: "delete_work_item",
    args: { issue_id: "P-1", work_item_id: "w1", dry_run: true },
    expect: envelope("delete_work_item", "issue_id=P-1 work_item_id=w1"),
  },
  {
    name: "list_tags lists the instance's tags",
    tool: "list_tags",
    args: {},
    routes: [get(tagsPath, [{ id: "t1", name: "ui" }])],
    requests: [["GET", tagsPath]],
    expect: { result: [{ id: "t1", name: "ui" }] },
  },
  {
    name: "list_tags refuses dry_run",
    tool: "list_tags",
    args: { dry_run: true },
    expect: readOnlyRefusal("list_tags"),
  },
  {
    name: "list_issue_tags lists one issue's tags",
    tool: "list_issue_tags",
    args: { issue_id: "P-1" },
    routes: [get(issueTagsPath, [])],
    requests: [["GET", issueTagsPath]],
    expect: { result: [] },
  },
  {
    name: "add_issue_tag attaches by exact name",
    tool: "add_issue_tag",
    args: { issue_id: "P-1", tag: " ui " },
    routes: [
      get(tagsPath, [
        { id: "t0", name: "UI" },
        { id: "t1", name: "ui" },
      ]),
      post("/api/issues/P-1/tags?fields=id,name", { id: "t1", name: "ui" }),
    ],
    requests: [
      ["GET", tagsPath],
      ["POST", "/api/issues/P-1/tags?fields=id,name", { id: "t1" }],
    ],
    expect: { result: { issue_id: "P-1", tag: { id: "t1", name: "ui" }, created: false } },
  },
  {
    name: "add_issue_tag of an unknown name names the near ones",
    tool: "add_issue_tag",
    args: { issue_id: "P-1", tag: "front" },
    routes: [get(tagsPath, [{ id: "t1", name: "frontend" }])],
    requests: [["GET", tagsPath]],
    expect: {
      code: -32603,
      message: "no tag named 'front' exists (did you mean: frontend); pass --create (CLI) or `create: true` (MCP) to create it",
    },
  },
  {
    name: "add_issue_tag dry run sends nothing",
    tool: "add_issue_tag",
    args: { issue_id: "P-1", tag: "nope", dry_run: true },
    expect: envelope("add_issue_tag", "issue_id=P-1 tag=nope"),
  },
  {
    name: "remove_issue_tag detaches and re-reads",
    tool: "remove_issue_tag",
    args: { issue_id: "P-1", tag: "ui" },
    routes: [
      {
        method: "GET",
        path: issueTagsPath,
        answers: [
          { status: 200, body: [{ id: "t1", name: "ui" }] },
          { status: 200, body: [] },
        ],
      },
      del("/api/issues/P-1/tags/t1"),
    ],
    requests: [
      ["GET", issueTagsPath],
      ["DELETE", "/api/issues/P-1/tags/t1"],
      ["GET", issueTagsPath],
    ],
    expect: { result: { issue_id: "P-1", tag: { id: "t1", name: "ui" }, removed: true } },
  },
  {
    name: "remove_issue_tag of a tag the issue lacks is -32603",
    tool: "remove_issue_tag",
    args: { issue_id: "P-1", tag: "ui" },
    routes: [get(issueTagsPath, [])],
    requests: [["GET", issueTagsPath]],
    expect: { code: -32603, message: "P-1 has no tag 'ui'; attached tags: (none)" },
  },
  {
    name: "remove_issue_tag dry run sends nothing",
    tool: "remove_issue_tag",
    args: { issue_id: "P-1", tag: "ui", dry_run: true },
    expect: envelope("remove_issue_tag", "issue_id=P-1 tag=ui"),
  },
  {
    name: "list_issue_custom_fields passes the values through",
    tool: "list_issue_custom_fields",
    args: { issue_id: "P-1" },
    routes: [get(fieldsPath, { customFields: [{ name: "Due", $type: "DateIssueCustomField", value: 1700000000000 }, { name: "AI" }] })],
    requests: [["GET", fieldsPath]],
    expect: { result: [{ name: "Due", value: 1700000000000 }, { name: "AI", value: null }] },
  },
  {
    name: "list_issue_custom_fields refuses dry_run",
    tool: "list_issue_custom_fields",
    args: { issue_id: "P-1", dry_run: true },
    expect: readOnlyRefusal("list_issue_custom_fields"),
  },
  {
    name: "clear_issue_field posts the null value",
    tool: "clear_issue_field",
    args: { issue_id: "P-1", field_name: "AI Agent" },
    routes: [post(clearPath, {})],
    requests: [
      ["POST", clearPath, { customFields: [{ name: "AI Agent", $type: "SingleEnumIssueCustomField", value: null }] }],
    ],
    expect: { result: { ok: true, issue_id: "P-1", field_name: "AI Agent", value: null } },
  },
  {
    name: "clear_issue_field refused with 403 ends after one request",
    tool: "clear_issue_field",
    args: { issue_id: "P-1", field_name: "AI Agent" },
    routes: [fail("POST", clearPath, 403, "denied")],
    requests: [["POST", clearPath]],
    expect: { code: -32603, message: `HTTP 403 from {base}${clearPath}: denied` },
  },
  {
    name: "clear_issue_field dry run sends nothing",
    tool: "clear_issue_field",
    args: { issue_id: "P-1", field_name: "AI Agent", dry_run: true },
    expect: envelope("clear_issue_field", "issue_id=P-1 field_name=AI Agent"),
  },
  {
    name: "set_issue_schedule writes the dates, then the estimation",
    tool: "set_issue_schedule",
    args: { issue_id: "P-1", start_date: "2025-03-01", due_date: "2025-04-15", estimation_minutes: 90 },
    routes: [post(datePath, {}), post("/api/commands", {})],
    requests: [
      ["POST", datePath, { customFields: [{ name: "Start date", $type: "DateIssueCustomField", value: 1740787200000 }] }],
      ["POST", datePath, { customFields: [{ name: "Due date", $type: "DateIssueCustomField", value: 1744675200000 }] }],
      ["POST", "/api/commands", { query: "Estimation 90m", issues: [{ idReadable: "P-1" }] }],
    ],
    expect: {
      result: {
        ok: true,
        issue_id: "P-1",
        applied: { "Start date": "2025-03-01", "Due date": "2025-04-15", Estimation: "90m" },
      },
    },
  },
  {
    name: "set_issue_schedule needs something to write",
    tool: "set_issue_schedule",
    args: { issue_id: "P-1" },
    expect: { code: -32602, message: "provide at least one of start_date, due_date, or estimation_minutes" },
  },
  {
    name: "set_issue_schedule refuses a date that is no day",
    tool: "set_issue_schedule",
    args: { issue_id: "P-1", start_date: "2025-03-01T10:00" },
    expect: { code: -32603, message: "expected YYYY-MM-DD, got `2025-03-01T10:00`" },
  },
  {
    name: "set_issue_schedule dry run sends nothing",
    tool: "set_issue_schedule",
    args: { issue_id: "P-1", due_date: "2025-04-15", due_date_field: "Deadline", dry_run: true },
    expect: envelope("set_issue_schedule", "issue_id=P-1 due_date=2025-04-15"),
  },
];

const typesPath = page("/api/issueLinkTypes?fields=name,localizedName,sourceToTarget,targetToSource,directed");
const slotsPath = page(
  "/api/issues/P-1/links?fields=id,direction,linkType(name,localizedName,sourceToTarget,targetToSource,directed),issues(idReadable,summary)",
);
const uploadPath = "/api/issues/P-1/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)";
const attachmentsPath = page(uploadPath);
const activitiesPath = (skip) =>
  `/api/issues/P-1/activities?fields=id,timestamp,author(login,fullName),category(id),field(name,customField(name)),added(name,id,localizedName,shortName,text),removed(name,id,localizedName,shortName,text)&$top=100&$skip=${skip}`;
const timelinePath = (id) =>
  `/api/issues/${id}?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name,minutes)),links(direction,linkType(name,sourceToTarget,targetToSource),issues(idReadable))`;

const depend = { name: "Depend", sourceToTarget: "depends on", targetToSource: "is required for", directed: true };
const slot = (id, direction, linkType, ids) => ({ id, direction, linkType, issues: ids.map((i) => ({ idReadable: i })) });
const twice = (path, first, second) => ({
  method: "GET",
  path,
  answers: [
    { status: 200, body: first },
    { status: 200, body: second },
  ],
});
const activities = (from, to) => Array.from({ length: to - from }, (_, i) => ({ id: `a${from + i}`, timestamp: from + i }));
const writtenActivities = (from, to) =>
  activities(from, to).map((a) => ({
    ...a,
    author: { login: "", fullName: "" },
    category: { id: "" },
    field: null,
    added: null,
    removed: null,
  }));
const listed = { id: "a1", name: "x.bin", url: "/api/files/a1?sign=s", size: 3, mimeType: "application/octet-stream", created: 5 };

cases.push(
  {
    name: "list_link_types lists the instance's link types",
    tool: "list_link_types",
    args: {},
    routes: [get(typesPath, [depend, { name: "Relates" }])],
    requests: [["GET", typesPath]],
    expect: { result: [depend, { name: "Relates", directed: false }] },
  },
  {
    name: "list_issue_links summarises the slots that hold issues",
    tool: "list_issue_links",
    args: { issue_id: "P-1" },
    routes: [get(slotsPath, [slot("s1", "INWARD", depend, ["P-2"]), slot("s2", "OUTWARD", depend, [])])],
    requests: [["GET", slotsPath]],
    expect: { result: [{ link_type: "Depend", direction: "INWARD", verb: "is required for", targets: ["P-2"] }] },
  },
  {
    name: "link_issues resolves the verb, links and counts",
    tool: "link_issues",
    args: { issue_id: "P-1", link_type: " IS REQUIRED FOR", target_issue_id: "P-9" },
    routes: [
      twice(
        slotsPath,
        [slot("s3", "OUTWARD", depend, []), slot("s1", "INWARD", depend, ["P-2"])],
        [slot("s3", "OUTWARD", depend, ["P-4"]), slot("s1", "INWARD", depend, ["P-2", "P-9"])],
      ),
      post("/api/issues/P-1/links/s1/issues", {}),
    ],
    requests: [
      ["GET", slotsPath],
      ["POST", "/api/issues/P-1/links/s1/issues", { idReadable: "P-9" }],
      ["GET", slotsPath],
    ],
    expect: {
      result: {
        ok: true,
        issue_id: "P-1",
        link_type: " IS REQUIRED FOR",
        target_issue_id: "P-9",
        linkedIssueCounts: { "depends on": 1, "is required for": 2 },
      },
    },
  },
  {
    name: "link_issues with an unknown verb is -32603",
    tool: "link_issues",
    args: { issue_id: "P-1", link_type: "blocks", target_issue_id: "P-9" },
    routes: [get(slotsPath, [slot("s1", "INWARD", depend, [])])],
    requests: [["GET", slotsPath]],
    expect: { code: -32603, message: "link type 'blocks' not found; available verbs: depends on, is required for" },
  },
  {
    name: "link_issues dry run sends nothing",
    tool: "link_issues",
    args: { issue_id: "P-1", link_type: "blocks", target_issue_id: "P-9", dry_run: true },
    expect: envelope("link_issues", "issue_id=P-1 link_type=blocks target_issue_id=P-9"),
  },
  {
    name: "remove_issue_link removes through the target's database id",
    tool: "remove_issue_link",
    args: { issue_id: "P-1", link_type: "depends on", target_issue_id: "P-9" },
    routes: [
      twice(slotsPath, [slot("s3", "OUTWARD", depend, ["P-9"])], [slot("s3", "OUTWARD", depend, [])]),
      get("/api/issues/P-9?fields=id,idReadable", { id: "2-9", idReadable: "P-9" }),
      del("/api/issues/P-1/links/s3/issues/2-9"),
    ],
    requests: [
      ["GET", slotsPath],
      ["GET", "/api/issues/P-9?fields=id,idReadable"],
      ["DELETE", "/api/issues/P-1/links/s3/issues/2-9"],
      ["GET", slotsPath],
    ],
    expect: {
      result: { ok: true, issue_id: "P-1", link_type: "depends on", target_issue_id: "P-9", linkedIssueCounts: {} },
    },
  },
  {
    name: "remove_issue_link of a missing link is -32602",
    tool: "remove_issue_link",
    args: { issue_id: "P-1", link_type: "depends on", target_issue_id: "P-8" },
    routes: [
      get(slotsPath, [slot("s3", "OUTWARD", depend, ["P-9"])]),
      get("/api/issues/P-8?fields=id,idReadable", { id: "2-8", idReadable: "P-8" }),
    ],
    requests: [
      ["GET", slotsPath],
      ["GET", "/api/issues/P-8?fields=id,idReadable"],
    ],
    expect: { code: -32602, message: "no 'depends on' link from P-1 to P-8" },
  },
  {
    name: "remove_issue_link needs a link type",
    tool: "remove_issue_link",
    args: { issue_id: "P-1", target_issue_id: "P-8" },
    expect: badArgs("missing field `link_type`"),
  },
  {
    name: "list_issue_attachments lists seven keys each",
    tool: "list_issue_attachments",
    args: { issue_id: "P-1" },
    routes: [get(attachmentsPath, [listed])],
    requests: [["GET", attachmentsPath]],
    expect: { result: [{ ...listed, author: { login: "", fullName: "" } }] },
  },
  {
    name: "get_issue_attachment downloads as base64",
    tool: "get_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a1" },
    routes: [
      get(attachmentsPath, [listed]),
      {
        method: "GET",
        path: "/api/files/a1?sign=s",
        answers: [{ status: 200, body: "hello", headers: { "Content-Type": "application/octet-stream" } }],
      },
    ],
    requests: [
      ["GET", attachmentsPath],
      ["GET", "/api/files/a1?sign=s"],
    ],
    expect: {
      result: {
        id: "a1",
        name: "x.bin",
        url: "/api/files/a1?sign=s",
        size: 3,
        mimeType: "application/octet-stream",
        content_base64: "aGVsbG8=",
      },
    },
  },
  {
    name: "get_issue_attachment refuses YouTrack's web page",
    tool: "get_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a1" },
    routes: [
      get(attachmentsPath, [listed]),
      {
        method: "GET",
        path: "/api/files/a1?sign=s",
        answers: [{ status: 200, body: "  <!DOCTYPE html><html/>", headers: { "Content-Type": "text/html" } }],
      },
    ],
    requests: [
      ["GET", attachmentsPath],
      ["GET", "/api/files/a1?sign=s"],
    ],
    expect: {
      code: -32603,
      message:
        "attachment download from {base}/api/files/a1?sign=s returned an HTML page (Content-Type: text/html) instead of file bytes; the YouTrack web UI was served rather than the file endpoint",
    },
  },
  {
    name: "get_issue_attachment of an unknown id is -32602",
    tool: "get_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a9" },
    routes: [get(attachmentsPath, [listed])],
    requests: [["GET", attachmentsPath]],
    expect: { code: -32602, message: "no attachment with id a9 on issue P-1" },
  },
  {
    name: "add_issue_attachment refuses content without a file name",
    tool: "add_issue_attachment",
    args: { issue_id: "P-1", content: "aGVsbG8=" },
    expect: { code: -32602, message: "filename is required when uploading base64 content" },
  },
  {
    name: "add_issue_attachment refuses unpadded base64",
    tool: "add_issue_attachment",
    args: { issue_id: "P-1", content: "aGVsbG8", filename: "a.txt" },
    expect: { code: -32602, message: "content is not valid base64: Invalid padding" },
  },
  {
    name: "add_issue_attachment dry run checks nothing",
    tool: "add_issue_attachment",
    args: { issue_id: "P-1", file_path: "/etc/passwd", content: "x", filename: "n.txt", dry_run: true },
    expect: envelope("add_issue_attachment", "issue_id=P-1 filename=n.txt from_path=true from_content=true"),
  },
  {
    name: "delete_issue_attachment deletes without reading first",
    tool: "delete_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a 1" },
    routes: [del("/api/issues/P-1/attachments/a%201")],
    requests: [["DELETE", "/api/issues/P-1/attachments/a%201"]],
    expect: { result: { ok: true, issue_id: "P-1", attachment_id: "a 1" } },
  },
  {
    name: "delete_issue_attachment refused by YouTrack is -32603",
    tool: "delete_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a9" },
    routes: [del("/api/issues/P-1/attachments/a9", 404, "gone")],
    requests: [["DELETE", "/api/issues/P-1/attachments/a9"]],
    expect: { code: -32603, message: "HTTP 404 from {base}/api/issues/P-1/attachments/a9: gone" },
  },
  {
    name: "delete_issue_attachment dry run sends nothing",
    tool: "delete_issue_attachment",
    args: { issue_id: "P-1", attachment_id: "a9", dry_run: true },
    expect: envelope("delete_issue_attachment", "issue_id=P-1 attachment_id=a9"),
  },
  {
    name: "get_issue_activities reads pages up to the limit and cuts",
    tool: "get_issue_activities",
    args: { issue_id: "P-1", limit: 150 },
    routes: [get(activitiesPath(0), activities(0, 100)), get(activitiesPath(100), activities(100, 200))],
    requests: [
      ["GET", activitiesPath(0)],
      ["GET", activitiesPath(100)],
    ],
    expect: { result: writtenActivities(0, 150) },
  },
  {
    name: "get_issue_activities reads one page without a limit",
    tool: "get_issue_activities",
    args: { issue_id: "P-1" },
    routes: [get(activitiesPath(0), activities(0, 100))],
    requests: [["GET", activitiesPath(0)]],
    expect: { result: writtenActivities(0, 100) },
  },
  {
    name: "get_issue_activities refuses dry_run",
    tool: "get_issue_activities",
    args: { issue_id: "P-1", dry_run: true },
    expect: readOnlyRefusal("get_issue_activities"),
  },
  {
    name: "get_issue_timeline computes the end from start and estimation",
    tool: "get_issue_timeline",
    args: { issue_ids: ["P-1", "P-2"], minutes_per_day: 0 },
    routes: [
      get(timelinePath("P-1"), {
        idReadable: "P-1",
        summary: "One",
        customFields: [
          { name: "Start date", value: 1709251200000 },
          { name: "Estimation", value: { minutes: 2 } },
        ],
        links: [{ direction: "OUTWARD", linkType: { sourceToTarget: "depends on" }, issues: [{ idReadable: "P-2" }] }],
      }),
      get(timelinePath("P-2"), { idReadable: "P-2", summary: "Two", customFields: [{ name: "Due date", value: 1709856000000 }] }),
    ],
    requests: [
      ["GET", timelinePath("P-1")],
      ["GET", timelinePath("P-2")],
    ],
    expect: {
      result: {
        entries: [
          {
            id: "P-1",
            summary: "One",
            start_date: "2024-03-01",
            estimation_minutes: 2,
            end_date: "2024-03-03",
            end_date_stored: false,
            dependencies: ["P-2"],
            children: [],
          },
          { id: "P-2", summary: "Two", end_date: "2024-03-08", end_date_stored: true, dependencies: [], children: [] },
        ],
      },
    },
  },
  {
    name: "get_issue_timeline of a query reads the ids first",
    tool: "get_issue_timeline",
    args: { query: "#Unresolved" },
    routes: [
      get(page("/api/issues?fields=idReadable&query=%23Unresolved"), [{ idReadable: "P-1" }]),
      get(timelinePath("P-1"), { idReadable: "P-1", summary: "One" }),
    ],
    requests: [
      ["GET", page("/api/issues?fields=idReadable&query=%23Unresolved")],
      ["GET", timelinePath("P-1")],
    ],
    expect: { result: { entries: [{ id: "P-1", summary: "One", dependencies: [], children: [] }] } },
  },
  {
    name: "get_issue_timeline refuses both selectors",
    tool: "get_issue_timeline",
    args: { query: "x", issue_ids: ["P-1"] },
    expect: { code: -32602, message: "provide either query or issue_ids, not both" },
  },
  {
    name: "get_issue_timeline refuses no selector",
    tool: "get_issue_timeline",
    args: { query: "  " },
    expect: { code: -32602, message: "provide a non-empty query or issue_ids" },
  },
);

// Failures of the tools whose cases above all succeed.
cases.push(
  ...[
    ["update_issue", { issue_id: "P-1", summary: "x" }, "POST", updatePath],
    ["delete_work_item", { issue_id: "P-1", work_item_id: "w1" }, "DELETE", "/api/issues/P-1/timeTracking/workItems/w1"],
    ["list_issue_tags", { issue_id: "P-1" }, "GET", issueTagsPath],
    ["list_link_types", {}, "GET", typesPath],
    ["list_issue_links", { issue_id: "P-1" }, "GET", slotsPath],
    ["list_issue_attachments", { issue_id: "P-1" }, "GET", attachmentsPath],
  ].map(([tool, args, method, path]) => ({
    name: `${tool} refused by YouTrack is -32603`,
    tool,
    args,
    routes: [fail(method, path, 403, "denied")],
    requests: [[method, path]],
    expect: { code: -32603, message: `HTTP 403 from {base}${path}: denied` },
  })),
);

// Arguments that do not read, for every tool: its first required argument left out, or for a
// tool without one a dry_run that is no boolean.
for (const [tool, { inputSchema }] of Object.entries(descriptors)) {
  const required = inputSchema.required?.[0];
  cases.push({
    name: `${tool} answers unreadable arguments with an error result`,
    tool,
    args: required ? {} : { dry_run: "yes" },
    expect: badArgs(required ? `missing field \`${required}\`` : 'invalid type: string "yes", expected a boolean'),
  });
}

for (const c of cases) {
  test(c.name, () => runCase(dir, c));
}

// A scratch file of `size` bytes "a".
function fileOf(name, size) {
  const path = join(dir, name);
  writeFileSync(path, Buffer.alloc(size, "a"));
  return path;
}

const limit = 26214400;
const created = [{ id: "a7", name: "n", url: "", size: 5, mimeType: "", created: 0, author: { login: "", fullName: "" } }];

test("inline content is uploaded from memory, and nothing is left in the temporary directory", async () => {
  const staging = join(dir, "tmp");
  mkdirSync(staging);
  await runCase(
    dir,
    {
      name: "inline upload",
      tool: "add_issue_attachment",
      args: { issue_id: "P-1", content: "aGVsbG8=", filename: "notes/hello.txt" },
      routes: [post(uploadPath, [{ id: "a7", name: "n", size: 5 }])],
      requests: [["POST", uploadPath]],
      expect: { result: created },
    },
    {
      env: { TMPDIR: staging },
      extraCheck: (got) => {
        assert.match(got[0].body, /name="file"; filename="hello\.txt"\r\n\r\nhello\r\n/);
        assert.deepEqual(readdirSync(staging), []);
      },
    },
  );
});

test("a local file of exactly the limit is uploaded whole", async () => {
  const path = fileOf("limit.log", limit);
  await runCase(
    dir,
    {
      name: "limit upload",
      tool: "add_issue_attachment",
      args: { issue_id: "P-1", file_path: path, filename: "ignored.txt" },
      routes: [post(uploadPath, [{ id: "a7", name: "n", size: 5 }])],
      requests: [["POST", uploadPath]],
      expect: { result: created },
    },
    {
      extraCheck: (got) => {
        assert.match(got[0].body.slice(0, 400), /filename="limit\.log"\r\n\r\n/);
        assert.ok(got[0].body.includes(`\r\n\r\n${"a".repeat(limit)}\r\n`));
      },
    },
  );
});

test("a local file one byte over the limit is refused before anything is sent", async () => {
  const path = fileOf("over.log", limit + 1);
  await runCase(dir, {
    name: "over limit",
    tool: "add_issue_attachment",
    args: { issue_id: "P-1", file_path: path },
    expect: { code: -32602, message: `${path} is 26214401 bytes, which exceeds the 26214400-byte limit` },
  });
});

test("a download listed on another origin is fetched without the token", async () => {
  const elsewhere = await startFake(
    dir,
    [{ method: "GET", path: "/f/1", answers: [{ status: 200, body: "hi", headers: { "Content-Type": "text/plain" } }] }],
    "elsewhere",
  );
  try {
    await runCase(dir, {
      name: "other origin",
      tool: "get_issue_attachment",
      args: { issue_id: "P-1", attachment_id: "a1" },
      routes: [get(attachmentsPath, [{ id: "a1", url: `${elsewhere.url}/f/1` }])],
      requests: [["GET", attachmentsPath]],
      expect: {
        result: { id: "a1", name: "", url: `${elsewhere.url}/f/1`, size: 0, mimeType: "", content_base64: "aGk=" },
      },
    });
    const got = elsewhere.recorded();
    assert.deepEqual(
      got.map((r) => r.target),
      ["/f/1"],
    );
    assert.deepEqual(
      got[0].headers.filter(([k]) => k.toLowerCase() === "authorization"),
      [],
    );
  } finally {
    assert.equal(await elsewhere.stop(), 0);
  }
});
