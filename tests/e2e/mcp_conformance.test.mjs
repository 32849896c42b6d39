// The MCP conformance suite's server scenarios that apply to this server, run against
// `tix mcp serve` through a small proxy that adds an account's bearer token to every request
// (the suite's client knows nothing of OAuth). The proxy is the server's public face, so its
// address is the public base URL, and it passes Host and Origin through unchanged.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { request, createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { removeDir, scratchDir, startFake } from "./mcp_harness.mjs";
import { freePort, seedAccount, seedInstance, startServe } from "./mcp_http_harness.mjs";

const conformance = join(process.cwd(), "node_modules/@modelcontextprotocol/conformance/dist/index.js");

const scenarios = [
  "server-initialize",
  "ping",
  "tools-list",
  "dns-rebinding-protection",
  "server-sse-polling",
  "server-sse-multiple-streams",
];

let dir;
let fake;
let serve;
let proxy;
let proxyUrl;

function startProxy(port, target, token) {
  const server = createServer((incoming, outgoing) => {
    const forward = request(
      {
        host: "127.0.0.1",
        port: target,
        method: incoming.method,
        path: incoming.url,
        headers: { ...incoming.headers, authorization: `Bearer ${token}` },
      },
      (answer) => {
        outgoing.writeHead(answer.statusCode, answer.headers);
        answer.pipe(outgoing);
      },
    );
    forward.on("error", () => outgoing.destroy());
    outgoing.on("close", () => forward.destroy());
    incoming.pipe(forward);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

before(async () => {
  dir = scratchDir("tix-mcp-conformance-");
  fake = await startFake(dir, [], "youtrack");
  const account = seedAccount(dir, "conformance@example.com");
  seedInstance(dir, account.id, fake.url, "perm:conformance");
  const port = await freePort();
  proxyUrl = `http://127.0.0.1:${port}`;
  serve = await startServe(dir, { publicBaseUrl: proxyUrl });
  proxy = await startProxy(port, serve.port, account.token);
});

after(async () => {
  proxy?.closeAllConnections();
  await new Promise((r) => (proxy ? proxy.close(r) : r()));
  const stopped = await serve?.stop();
  await fake?.stop();
  removeDir(dir);
  assert.equal(stopped.code, 0);
});

for (const scenario of scenarios) {
  test(`conformance: ${scenario}`, async () => {
    const out = join(dir, `results-${scenario}`);
    let status = 0;
    let printed = "";
    try {
      const { stdout } = await promisify(execFile)(
        process.execPath,
        [conformance, "server", "--url", `${proxyUrl}/mcp`, "--scenario", scenario, "-o", out],
        { cwd: dir, timeout: 60_000 },
      );
      printed = stdout;
    } catch (e) {
      status = e.code ?? 1;
      printed = `${e.stdout}\n${e.stderr}`;
    }
    const checks = readdirSync(out, { recursive: true })
      .filter((f) => f.endsWith("checks.json"))
      .flatMap((f) => JSON.parse(readFileSync(join(out, f), "utf8")));
    const failed = checks.filter((c) => c.status === "FAILURE");
    assert.deepEqual(failed, [], printed);
    assert.equal(status, 0, printed);
    // The polling scenario needs a tool of its own to go further than the first answer, so
    // it only proves that a call to an unknown tool is answered in the transport's terms.
    if (scenario !== "server-sse-polling") {
      assert.ok(checks.some((c) => c.status === "SUCCESS"), printed);
    }
  });
}
