// `tix mcp serve` with the official MCP client over streamable HTTP: every tool of the stdio
// server, each call on the calling account's own YouTrack, sessions bound to their account, the
// instance page changing the next call of an open session, and the transport's refusals.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { McpError } from "@modelcontextprotocol/sdk/types.js";

import { connect, outcomeOf, removeDir, scratchDir, startFake } from "./mcp_harness.mjs";
import { connectHttp, seedAccount, seedInstance, startServe } from "./mcp_http_harness.mjs";

const version = { version: "2026.1", build: "2026.1.4242" };
const user = { id: "1-2", login: "bea", fullName: "Bea Example", email: "bea@example.com", banned: false };

let dir;
let fake;
let serve;
let stderr = "";
let alice;
let bea;

before(async () => {
  dir = scratchDir("tix-mcp-http-");
  fake = await startFake(
    dir,
    [
      { method: "GET", path: "/api/config", answers: [{ status: 200, body: version }] },
      { method: "GET", path: "/api/users/me", answers: [{ status: 200, body: user }] },
    ],
    "youtrack",
  );
  alice = seedAccount(dir, "alice@example.com");
  bea = seedAccount(dir, "bea@example.com");
  seedInstance(dir, alice.id, fake.url, "perm:alice");
  serve = await startServe(dir, { onStderr: (t) => (stderr += t) });
});

after(async () => {
  const stopped = await serve?.stop();
  const fakeStatus = await fake?.stop();
  removeDir(dir);
  assert.deepEqual([stopped.code, stopped.stdout], [0, ""], stderr);
  assert.equal(fakeStatus, 0, "the fake saw an unscripted request or an unused route");
});

const authOf = (r) => r.headers.filter(([k]) => k.toLowerCase() === "authorization").map(([, v]) => v);

async function rawPost(token, sessionId, body, headers = {}) {
  return fetch(`${serve.url}/mcp`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      Accept: "application/json, text/event-stream",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(sessionId ? { "Mcp-Session-Id": sessionId } : {}),
      ...headers,
    },
    body: JSON.stringify(body),
  });
}

test("the HTTP server offers exactly the tools of the stdio server", async () => {
  const stdio = await connect(dir, fake.url);
  const { client } = await connectHttp(serve.url, alice.token);
  try {
    const overStdio = (await stdio.listTools()).tools;
    const overHttp = (await client.listTools()).tools;
    assert.ok(overHttp.length > 0);
    assert.deepEqual(overHttp, overStdio);
  } finally {
    await client.close();
    await stdio.close();
  }
});

test("a call runs on the calling account's instance with its token", async () => {
  const { client } = await connectHttp(serve.url, alice.token);
  try {
    const before = fake.recorded().length;
    assert.deepEqual(await outcomeOf(client, "get_server_version", {}), { result: version });
    const sent = fake.recorded().slice(before);
    assert.equal(sent.length, 1);
    assert.match(sent[0].target, /^\/api\/config\?/);
    assert.deepEqual(authOf(sent[0]), ["Bearer perm:alice"]);
    // Calls of one session overlap and each gets its own client.
    const many = await Promise.all(
      Array.from({ length: 6 }, () => outcomeOf(client, "get_server_version", {})),
    );
    assert.deepEqual(many, Array(6).fill({ result: version }));
  } finally {
    await client.close();
  }
});

test("saving on /instance changes the very next call of an open session", async () => {
  const { client } = await connectHttp(serve.url, bea.token);
  try {
    const missing = await outcomeOf(client, "get_server_version", {});
    assert.deepEqual(missing, {
      code: -32600,
      message:
        "This account has no YouTrack instance yet, so there is nothing to call. Add one " +
        `(base URL + permanent token) at ${serve.url}/instance, then try again.`,
    });

    const page = await fetch(`${serve.url}/instance`, {
      method: "POST",
      headers: { Cookie: bea.cookie, "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ base_url: `${fake.url}/`, token: " perm:bea " }).toString(),
    });
    assert.equal(page.status, 200);
    assert.match(await page.text(), /Saved and connected as bea \(Bea Example\)\./);

    const before = fake.recorded().length;
    assert.deepEqual(await outcomeOf(client, "get_server_version", {}), { result: version });
    assert.deepEqual(authOf(fake.recorded()[before]), ["Bearer perm:bea"]);
  } finally {
    await client.close();
  }
});

test("a session answers only the account that opened it", async () => {
  const { client, transport } = await connectHttp(serve.url, alice.token);
  try {
    const ping = { jsonrpc: "2.0", id: 9, method: "ping" };
    const other = await rawPost(bea.token, transport.sessionId, ping, {
      "MCP-Protocol-Version": transport.protocolVersion,
    });
    assert.equal(other.status, 404);
    const own = await rawPost(alice.token, transport.sessionId, ping, {
      "MCP-Protocol-Version": transport.protocolVersion,
    });
    assert.equal(own.status, 200);
    assert.deepEqual(await own.json(), { jsonrpc: "2.0", id: 9, result: {} });
    await client.ping();
  } finally {
    await client.close();
  }
});

test("a client that ends its session leaves nothing to reach", async () => {
  const { client, transport } = await connectHttp(serve.url, alice.token);
  const id = transport.sessionId;
  await transport.terminateSession();
  await client.close();
  const after = await rawPost(alice.token, id, { jsonrpc: "2.0", id: 1, method: "ping" });
  assert.equal(after.status, 404);
});

test("without a token the client is sent to the metadata; refusals of the transport", async () => {
  const anonymous = await rawPost(null, null, { jsonrpc: "2.0", id: 1, method: "ping" });
  assert.equal(anonymous.status, 401);
  assert.equal(
    anonymous.headers.get("www-authenticate"),
    `Bearer resource_metadata="${serve.url}/.well-known/oauth-protected-resource", ` +
      `scope="offline_access", error="invalid_token"`,
  );
  const cases = [
    { headers: {}, body: { jsonrpc: "2.0", id: 1, method: "ping" }, status: 400 },
    { session: "0123456789abcdef0123456789abcdef", body: { jsonrpc: "2.0", id: 1, method: "ping" }, status: 404 },
    { headers: { "MCP-Protocol-Version": "2024-01-01" }, body: { jsonrpc: "2.0", id: 1, method: "ping" }, status: 400 },
    { headers: { Origin: "http://evil.example.com" }, body: { jsonrpc: "2.0", id: 1, method: "ping" }, status: 403 },
  ];
  for (const c of cases) {
    const r = await rawPost(alice.token, c.session, c.body, c.headers ?? {});
    assert.equal(r.status, c.status, JSON.stringify(c));
  }
});

test("a file path on the server is refused over HTTP", async () => {
  const { client } = await connectHttp(serve.url, alice.token);
  try {
    const before = fake.recorded().length;
    const outcome = await outcomeOf(client, "add_issue_attachment", { issue_id: "P-1", file_path: "/etc/passwd" });
    assert.equal(outcome.code, -32602);
    assert.match(outcome.message, /file_path is not accepted over HTTP/);
    assert.equal(fake.recorded().length, before);
  } finally {
    await client.close();
  }
});
