// `tix mcp stdio` driven by the official MCP client against the fake YouTrack.
// Env: TIX_BIN (the built tix), FAKE_YOUTRACK (the built fake_youtrack).

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import readline from "node:readline";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const tixBin = process.env.TIX_BIN;
const fakeBin = process.env.FAKE_YOUTRACK;
assert.ok(tixBin, "TIX_BIN must name the built tix");
assert.ok(fakeBin, "FAKE_YOUTRACK must name the built fake_youtrack");

const configPath = "/api/config?fields=version,build";
let dir;
let fake;
let baseUrl;
let client;
let stderr = "";

function startFake(routes, name = "routes") {
  writeFileSync(join(dir, `${name}.json`), JSON.stringify(routes));
  const child = spawn(fakeBin, ["--routes", join(dir, `${name}.json`), "--record", join(dir, `${name}.jsonl`)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on("line", (line) => {
      const m = /^PORT (\d+)$/.exec(line);
      if (m) {
        resolve({ child, port: Number(m[1]) });
      }
    });
    child.on("exit", (code) => reject(new Error(`fake_youtrack exited with ${code}`)));
  });
}

// Ends the fake; it exits with 1 (naming each problem on stderr) when a request matched no
// route or a required route was never called.
function stopFake({ child }) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) {
      resolve(child.exitCode);
      return;
    }
    child.once("exit", (code) => resolve(code));
    child.stdin.end();
  });
}

function recordedTargets() {
  let text = "";
  try {
    text = readFileSync(join(dir, "routes.jsonl"), "utf8");
  } catch {
    return [];
  }
  return text.split("\n").filter(Boolean).map((l) => JSON.parse(l).target);
}

// A `tix mcp stdio` child with the official client connected; its standard error goes to onStderr.
async function connect(url, onStderr = () => {}) {
  const transport = new StdioClientTransport({
    command: tixBin,
    args: ["mcp", "stdio", "--base-url", url],
    env: {
      YOUTRACK_TOKEN: "perm:e2e-token",
      XDG_CONFIG_HOME: join(dir, "config"),
      NO_COLOR: "1",
    },
    stderr: "pipe",
  });
  transport.stderr.on("data", (chunk) => onStderr(chunk.toString()));
  const connected = new Client({ name: "tix-e2e", version: "1.0.0" });
  await connected.connect(transport);
  return connected;
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "tix-mcp-e2e-"));
  fake = await startFake([
    {
      method: "GET",
      path: configPath,
      answers: [{ status: 200, body: { version: "2026.1", build: "2026.1.4242", $type: "AppConfig" } }],
    },
  ]);
  baseUrl = `http://127.0.0.1:${fake.port}`;
  client = await connect(`${baseUrl}/`, (text) => {
    stderr += text;
  });
});

after(async () => {
  await client?.close();
  const fakeStatus = fake ? await stopFake(fake) : 0;
  if (dir) {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.equal(fakeStatus, 0, "the fake YouTrack saw an unmatched request or an uncalled route");
});

test("initialize answers with the server's identity and the tools capability only", async () => {
  assert.deepEqual(client.getServerVersion(), { name: "tixhub", version: "0.2.2" });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  const instructions = client.getInstructions();
  assert.match(instructions, /^Tixhub server\. Tools to search and manage issues/);
  assert.match(instructions, /Read-only tools reject `dry_run`\. Configured via YOUTRACK_BASE_URL and YOUTRACK_TOKEN\.$/);
  await stderrMatches(new RegExp(`INFO starting tixhub on stdio instance=${baseUrl}/\\n`));
});

test("tools/list shows every tool sorted, with name, description and input schema only", async () => {
  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  const names = tools.map((t) => t.name);
  assert.deepEqual(names, [...names].sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : 1)));
  for (const tool of tools) {
    assert.deepEqual(Object.keys(tool), ["name", "description", "inputSchema"]);
    assert.equal(tool.inputSchema.type, "object");
    assert.equal(tool.inputSchema.$schema, "https://json-schema.org/draft/2020-12/schema");
    assert.equal(tool.inputSchema.title, undefined);
  }
  const version = tools.find((t) => t.name === "get_server_version");
  assert.deepEqual(version, {
    name: "get_server_version",
    description:
      "Get the connected YouTrack server's own version and build number. Reports the server, not the `tix` client. The project team and role tools require a YouTrack 2026.1 or newer server, so check here first.",
    inputSchema: { $schema: "https://json-schema.org/draft/2020-12/schema", type: "object" },
  });
});

test("get_server_version answers with pretty JSON of version and build", async () => {
  const result = await client.callTool({ name: "get_server_version", arguments: {} });
  assert.deepEqual(result, {
    content: [{ type: "text", text: '{\n  "version": "2026.1",\n  "build": "2026.1.4242"\n}' }],
    isError: false,
  });
  assert.ok(recordedTargets().includes(configPath));
});

test("calls run concurrently on the one client", async () => {
  const results = await Promise.all(
    Array.from({ length: 8 }, () => client.callTool({ name: "get_server_version", arguments: {} })),
  );
  for (const r of results) {
    assert.equal(r.isError, false);
  }
});

// Log lines travel on stderr, a stream of their own: the answer on stdout can arrive first.
async function stderrMatches(pattern, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  while (!pattern.test(stderr) && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 10));
  }
  assert.match(stderr, pattern);
}

async function rpcError(params, on = client) {
  try {
    await on.callTool(params);
  } catch (e) {
    assert.ok(e instanceof McpError, `expected an McpError, got ${e}`);
    return e;
  }
  assert.fail("the call succeeded");
}

test("a read-only tool refuses dry_run with -32602 before YouTrack is asked", async () => {
  const before = recordedTargets().length;
  const e = await rpcError({ name: "get_server_version", arguments: { dry_run: true } });
  assert.equal(e.code, -32602);
  assert.match(e.message, /`get_server_version` is a read-only tool and never writes to YouTrack, so `dry_run` does not apply to it;/);
  assert.equal(recordedTargets().length, before);
  await stderrMatches(/tool\{name=get_server_version user=single\}: dry-run rejected on a read-only tool args=\n/);
});

test("a tool name outside the table is -32602 tool not found", async () => {
  for (const name of ["no_such_tool", "Get_server_version", ""]) {
    const e = await rpcError({ name, arguments: {} });
    assert.equal(e.code, -32602);
    assert.match(e.message, /tool not found/);
  }
});

test("arguments that do not read are an error result with the reader's text", async () => {
  const result = await client.callTool({ name: "get_server_version", arguments: { dry_run: "yes" } });
  assert.deepEqual(result, {
    content: [
      { type: "text", text: 'failed to deserialize parameters: invalid type: string "yes", expected a boolean' },
    ],
    isError: true,
  });
});

test("unknown argument names are ignored", async () => {
  const result = await client.callTool({ name: "get_server_version", arguments: { verbose: [1, 2], dry_run: false } });
  assert.equal(result.isError, false);
});

test("a failed YouTrack read is -32603 with the client's own text", async () => {
  const failing = await startFake(
    [{ method: "GET", path: configPath, answers: [{ status: 404, body: "no such thing" }] }],
    "failing",
  );
  const url = `http://127.0.0.1:${failing.port}`;
  let log = "";
  const other = await connect(url, (text) => {
    log += text;
  });
  try {
    const e = await rpcError({ name: "get_server_version", arguments: {} }, other);
    assert.equal(e.code, -32603);
    assert.ok(e.message.endsWith(`HTTP 404 from ${url}${configPath}: no such thing`), e.message);
    assert.match(log, /WARN tool\{name=get_server_version user=single\}: tool call failed elapsed_ms=\d+ error=HTTP 404 from /);
  } finally {
    await other.close();
    failing.child.stdin.end();
    failing.child.kill("SIGTERM");
  }
});
