// Shared by the MCP-over-HTTP tests: a `tix mcp serve` child on a free loopback port over a
// fresh database, accounts seeded through the storage layer (`web_seed`), and the official MCP
// client connected over streamable HTTP with an account's bearer token.
// Env: TIX_BIN, FAKE_YOUTRACK (see mcp_harness.mjs) and WEB_SEED (the built web_seed).

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:net";
import { join } from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const tixBin = process.env.TIX_BIN;
const seedBin = process.env.WEB_SEED;
assert.ok(tixBin, "TIX_BIN must name the built tix");
assert.ok(seedBin, "WEB_SEED must name the built web_seed");

// 32 bytes in standard base64, for both keys.
const k_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
const keys = { TIXHUB_MASTER_KEY: k_key, TIXHUB_SESSION_KEY: k_key };

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function databaseUrl(dir) {
  return `sqlite://${join(dir, "tixhub.db")}`;
}

// A new account: {id, token (a live access token), cookie (a signed-in browser session)}.
export function seedAccount(dir, email) {
  const out = execFileSync(seedBin, [databaseUrl(dir), "account", email], {
    env: { ...process.env, ...keys },
  });
  return JSON.parse(out.toString());
}

export function seedInstance(dir, accountId, baseUrl, token) {
  execFileSync(seedBin, [databaseUrl(dir), "instance", String(accountId), baseUrl, token], {
    env: { ...process.env, ...keys },
  });
}

// `tix mcp serve` on a free port; resolves once /healthz answers. `publicBaseUrl` defaults to
// the server's own address.
export async function startServe(dir, { publicBaseUrl, onStderr = () => {} } = {}) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const child = spawn(
    tixBin,
    [
      "mcp",
      "serve",
      "--bind-addr",
      `127.0.0.1:${port}`,
      "--public-base-url",
      publicBaseUrl ?? url,
      "--database-url",
      databaseUrl(dir),
    ],
    {
      env: { ...process.env, ...keys, NO_COLOR: "1", XDG_CONFIG_HOME: join(dir, "config") },
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  let stdout = "";
  child.stdout.on("data", (chunk) => (stdout += chunk.toString()));
  child.stderr.on("data", (chunk) => onStderr(chunk.toString()));
  const exited = new Promise((done) => child.once("exit", (code, signal) => done({ code, signal })));
  for (let i = 0; ; i++) {
    try {
      const r = await fetch(`${url}/healthz`);
      if (r.ok) {
        break;
      }
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null || i > 300) {
      throw new Error(`tix mcp serve did not start (exit ${child.exitCode})`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    port,
    url,
    // Resolves to {code, signal, stdout}: the web service writes nothing to standard output.
    stop: async () => {
      child.kill("SIGTERM");
      const how = await exited;
      return { ...how, stdout };
    },
  };
}

// The official client over streamable HTTP, carrying `token` as bearer token.
export async function connectHttp(url, token) {
  const transport = new StreamableHTTPClientTransport(new URL(`${url}/mcp`), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  const client = new Client({ name: "tix-e2e-http", version: "1.0.0" });
  await client.connect(transport);
  return { client, transport };
}
