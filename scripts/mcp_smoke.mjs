// The MCP handshake with the official client over stdio: initialize, then tools/list.
// Usage: node scripts/mcp_smoke.mjs <tix>. The SDK comes from tests/node_modules.
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const tix = process.argv[2];
if (!tix) {
  console.error("usage: node scripts/mcp_smoke.mjs <tix>");
  process.exit(2);
}
const sdk = createRequire(new URL("../tests/package.json", import.meta.url));
const load = (name) => import(pathToFileURL(sdk.resolve(name)).href);
const { Client } = await load("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = await load("@modelcontextprotocol/sdk/client/stdio.js");

// Neither request reaches YouTrack; the unused address and the empty store keep it that way.
const home = mkdtempSync(join(tmpdir(), "tix-smoke-"));
const transport = new StdioClientTransport({
  command: resolve(tix),
  args: ["mcp", "stdio"],
  env: {
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    YOUTRACK_BASE_URL: "http://127.0.0.1:9/",
    YOUTRACK_TOKEN: "perm:smoke",
  },
  stderr: "pipe",
});
let stderr = "";
transport.stderr.on("data", (chunk) => {
  stderr += chunk.toString();
});
const client = new Client({ name: "tix-smoke", version: "1.0.0" });
const options = { timeout: 20000 };

let failure;
try {
  await client.connect(transport, options);
  const server = client.getServerVersion();
  const { tools } = await client.listTools(undefined, options);
  if (!Array.isArray(tools) || tools.length === 0) {
    throw new Error("tools/list answered with no tools");
  }
  for (const tool of tools) {
    if (typeof tool.name !== "string" || tool.inputSchema?.type !== "object") {
      throw new Error(`tools/list answered with a malformed tool: ${JSON.stringify(tool)}`);
    }
  }
  console.log(`smoke: MCP handshake with ${server?.name} ${server?.version}: ${tools.length} tools`);
} catch (err) {
  failure = err;
} finally {
  await client.close().catch(() => {});
  rmSync(home, { recursive: true, force: true });
}
if (failure) {
  console.error(`smoke: MCP handshake with ${tix} failed: ${failure.message}`);
  if (stderr) {
    console.error(stderr.trimEnd());
  }
  process.exit(1);
}
