// Shared by the MCP tool tests: a `fake_youtrack` process scripted per case, a `tix mcp stdio`
// child with the official MCP client connected to it, and the check of one tool call.
// Env: TIX_BIN (the built tix), FAKE_YOUTRACK (the built fake_youtrack).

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

export function scratchDir(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// A fake YouTrack answering `routes` ([{method, path, answers: [{status, body, headers}]}]) and
// recording every request into <dir>/<name>.jsonl.
export function startFake(dir, routes, name) {
  writeFileSync(join(dir, `${name}.json`), JSON.stringify(routes));
  const child = spawn(fakeBin, ["--routes", join(dir, `${name}.json`), "--record", join(dir, `${name}.jsonl`)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on("line", (line) => {
      const m = /^PORT (\d+)$/.exec(line);
      if (m) {
        resolve({
          child,
          port: Number(m[1]),
          url: `http://127.0.0.1:${m[1]}`,
          recorded: () => recorded(dir, name),
          // Resolves to the exit status: 0 only when every request matched a route and every
          // scripted route was called.
          stop: () => {
            const exited = new Promise((done) => child.once("exit", (code) => done(code)));
            child.stdin.end();
            child.kill("SIGTERM");
            return exited;
          },
        });
      }
    });
    child.once("exit", (code) => reject(new Error(`fake_youtrack exited with ${code}`)));
  });
}

function recorded(dir, name) {
  let text = "";
  try {
    text = readFileSync(join(dir, `${name}.jsonl`), "utf8");
  } catch {
    return [];
  }
  return text.split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

// A `tix mcp stdio` child for `url` with the official client connected.
export async function connect(dir, url, { onStderr = () => {}, env = {} } = {}) {
  const transport = new StdioClientTransport({
    command: tixBin,
    args: ["mcp", "stdio", "--base-url", url],
    env: {
      YOUTRACK_TOKEN: "perm:e2e-token",
      XDG_CONFIG_HOME: join(dir, "config"),
      NO_COLOR: "1",
      ...env,
    },
    stderr: "pipe",
  });
  transport.stderr.on("data", (chunk) => onStderr(chunk.toString()));
  const client = new Client({ name: "tix-e2e", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

// The call's outcome as one comparable value: {result: parsed JSON text} for a result, {isError:
// text} for an error result, {code, message} for a JSON-RPC error.
export async function outcomeOf(client, name, args) {
  let result;
  try {
    result = await client.callTool({ name, arguments: args });
  } catch (e) {
    assert.ok(e instanceof McpError, `expected an McpError, got ${e}`);
    return { code: e.code, message: e.message.replace(/^MCP error -?\d+: /, "") };
  }
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  if (result.isError) {
    return { isError: result.content[0].text };
  }
  // The text is the pretty form of the value, key order included.
  const value = JSON.parse(result.content[0].text);
  assert.equal(result.content[0].text, JSON.stringify(value, null, 2));
  return { result: value };
}

const sameText = (expected, url) => JSON.parse(JSON.stringify(expected).replaceAll("{base}", url));

// Runs one case {tool, args, routes, requests: [[method, target, body?]], expect} on its own
// fake YouTrack and `tix`, then checks the outcome, the exact requests (bodies as JSON, key order
// included) and, through the strict fake's exit status, that every request matched a route and
// every route was used.
export async function runCase(dir, c, { env = {}, extraCheck } = {}) {
  const name = c.name.replace(/[^A-Za-z0-9]+/g, "_");
  const fake = await startFake(dir, c.routes ?? [], name);
  let client;
  let status;
  try {
    client = await connect(dir, fake.url, { env });
    const outcome = await outcomeOf(client, c.tool, c.args);
    const expected = sameText(c.expect, fake.url);
    assert.deepEqual(outcome, expected);
    // deepEqual ignores the order of keys; the answer's order is part of what is checked.
    assert.equal(JSON.stringify(outcome), JSON.stringify(expected), "key order");
    const got = fake.recorded();
    assert.deepEqual(
      got.map((r) => [r.method, r.target]),
      (c.requests ?? []).map(([m, t]) => [m, t]),
    );
    (c.requests ?? []).forEach(([, , body], i) => {
      if (body !== undefined) {
        assert.equal(JSON.stringify(JSON.parse(got[i].body)), JSON.stringify(body), `body of ${got[i].target}`);
      }
    });
    for (const r of got) {
      assert.deepEqual(
        r.headers.filter(([k]) => k.toLowerCase() === "authorization"),
        [["Authorization", "Bearer perm:e2e-token"]],
      );
    }
    if (extraCheck) {
      await extraCheck(got, fake);
    }
  } finally {
    await client?.close();
    status = await fake.stop();
  }
  assert.equal(status, 0, "the fake saw an unscripted request or an unused route");
}

// Route makers: one scripted answer each (or several, answered in turn).
export const get = (path, body, status = 200) => ({ method: "GET", path, answers: [{ status, body }] });
export const post = (path, body, status = 200) => ({ method: "POST", path, answers: [{ status, body }] });
export const del = (path, status = 200, body = "") => ({ method: "DELETE", path, answers: [{ status, body }] });
export const fail = (method, path, status, body) => ({
  method,
  path,
  answers: [{ status, body, headers: { "Content-Type": "text/plain" } }],
});
