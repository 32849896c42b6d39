// The OAuth flow of an MCP client against `tix mcp serve`: the SDK's OAuth client (discovery,
// registration, PKCE, code exchange, refresh, a call to /mcp) and oauth4webapi as a strict
// client of the metadata and token answers, with the refusals as a table. The person consents
// in a "browser" that is a cookie jar signed in as a local account.
// Env: TIX_BIN (the built tix). Needs the sqlite3 program to seed the account.

import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { createHmac } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { auth } from "@modelcontextprotocol/sdk/client/auth.js";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import * as oauth from "oauth4webapi";

const tixBin = process.env.TIX_BIN;
assert.ok(tixBin, "TIX_BIN must name the built tix");

const k_session_key = Buffer.alloc(32, 9);
const k_master_key = Buffer.alloc(32, 5);
const k_redirect = "http://127.0.0.1:7/callback";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startService() {
  const dir = mkdtempSync(join(tmpdir(), "tix-oauth-"));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const db = join(dir, "tixhub.db");
  const child = spawn(
    tixBin,
    ["mcp", "serve", "--bind-addr", `127.0.0.1:${port}`, "--public-base-url", base, "--database-url", `sqlite://${db}`],
    {
      env: {
        PATH: process.env.PATH,
        HOME: dir,
        TIXHUB_MASTER_KEY: k_master_key.toString("base64"),
        TIXHUB_SESSION_KEY: k_session_key.toString("base64"),
      },
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  for (let i = 0; ; ++i) {
    try {
      if ((await fetch(`${base}/healthz`)).ok) {
        break;
      }
    } catch {}
    if (i > 200 || child.exitCode !== null) {
      throw new Error(`tix mcp serve did not start: ${stderr}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  const sql = (text) => execFileSync("sqlite3", [db, text], { encoding: "utf8" }).trim();
  return {
    base,
    sql,
    // A local account and the cookie of a browser signed in as it.
    account(email) {
      const id = Number(
        sql(`INSERT INTO accounts (email, password_hash, created_at) VALUES ('${email}', 'x', 0) RETURNING id;`),
      );
      const payload = Buffer.from(JSON.stringify({ account_id: id, session_epoch: 0 }));
      const mac = createHmac("sha256", k_session_key).update(payload).digest();
      return { id, cookie: `gatekit_session=${payload.toString("base64url")}.${mac.toString("base64url")}` };
    },
    async stop() {
      child.kill("SIGTERM");
      assert.equal(await exited, 0, stderr);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// What the person's browser does with an authorization URL: opens it signed in, reads the
// consent form and presses a button; gives the answer to the form.
async function consent(url, cookie, decision = "granted") {
  const page = await fetch(url, { headers: { cookie }, redirect: "manual" });
  assert.equal(page.status, 200, await page.clone().text());
  assert.equal(page.headers.get("x-frame-options"), "DENY");
  const html = await page.text();
  const form = new URLSearchParams();
  for (const [, name, value] of html.matchAll(/<input type="hidden" name="([^"]*)" value="([^"]*)">/g)) {
    form.append(name, value.replaceAll("&quot;", '"').replaceAll("&lt;", "<").replaceAll("&gt;", ">").replaceAll("&#x27;", "'").replaceAll("&amp;", "&"));
  }
  form.append("consent", decision);
  const action = new URL("/authorize", url);
  return fetch(action, { method: "POST", body: form, headers: { cookie }, redirect: "manual" });
}

async function codeFrom(answer) {
  assert.equal(answer.status, 303, await answer.clone().text());
  return new URL(answer.headers.get("location"));
}

// An OAuthClientProvider that keeps everything in memory and hands the browser part to
// consent().
class MemoryProvider {
  constructor(cookie) {
    this.cookie = cookie;
    this.saved = {};
    this.callbacks = [];
  }
  get redirectUrl() {
    return k_redirect;
  }
  get clientMetadata() {
    return { client_name: "e2e client", redirect_uris: [k_redirect], grant_types: ["authorization_code", "refresh_token"], response_types: ["code"], token_endpoint_auth_method: "none" };
  }
  state() {
    return "state with spaces & more";
  }
  clientInformation() {
    return this.saved.client;
  }
  saveClientInformation(info) {
    this.saved.client = info;
  }
  tokens() {
    return this.saved.tokens;
  }
  saveTokens(tokens) {
    this.saved.tokens = tokens;
  }
  saveCodeVerifier(v) {
    this.saved.verifier = v;
  }
  codeVerifier() {
    return this.saved.verifier;
  }
  async redirectToAuthorization(url) {
    assert.equal(url.searchParams.get("code_challenge_method"), "S256");
    this.callbacks.push(await codeFrom(await consent(url, this.cookie)));
  }
}

describe("the MCP SDK's OAuth client", () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(async () => {
    await service.stop();
  });

  test("registers, is authorized by a signed-in person, refreshes and calls /mcp", async () => {
    const { cookie } = service.account("sdk@example.com");
    const unauthenticated = await fetch(`${service.base}/mcp`, { method: "POST" });
    assert.equal(unauthenticated.status, 401);
    const challenge = unauthenticated.headers.get("www-authenticate");
    assert.equal(
      challenge,
      `Bearer resource_metadata="${service.base}/.well-known/oauth-protected-resource", scope="offline_access", error="invalid_token"`,
    );
    const resourceMetadataUrl = new URL(/resource_metadata="([^"]+)"/.exec(challenge)[1]);

    const provider = new MemoryProvider(cookie);
    const serverUrl = new URL(`${service.base}/mcp`);
    assert.equal(await auth(provider, { serverUrl, resourceMetadataUrl, scope: "offline_access" }), "REDIRECT");
    assert.equal(provider.saved.client.token_endpoint_auth_method, "none");
    assert.equal(provider.saved.client.client_secret, undefined);
    const callback = provider.callbacks[0];
    assert.equal(callback.origin + callback.pathname, k_redirect);
    assert.equal(callback.searchParams.get("state"), "state with spaces & more");
    const code = callback.searchParams.get("code");
    assert.equal(code.length, 43);

    assert.equal(await auth(provider, { serverUrl, resourceMetadataUrl, authorizationCode: code }), "AUTHORIZED");
    const first = provider.saved.tokens;
    assert.equal(first.token_type, "Bearer");
    assert.equal(first.expires_in, 3600);
    assert.equal(first.scope, "offline_access");

    // With a refresh token stored, auth() rotates it.
    assert.equal(await auth(provider, { serverUrl, resourceMetadataUrl }), "AUTHORIZED");
    const second = provider.saved.tokens;
    assert.notEqual(second.refresh_token, first.refresh_token);
    assert.notEqual(second.access_token, first.access_token);

    const client = new Client({ name: "oauth-e2e", version: "0.0.0" });
    await client.connect(new StreamableHTTPClientTransport(serverUrl, { authProvider: provider }));
    const { tools } = await client.listTools();
    assert.ok(tools.some((t) => t.name === "get_issue"), JSON.stringify(tools.map((t) => t.name)));
    await client.close();
  });
});

describe("oauth4webapi as a strict client", () => {
  let service;
  let as;
  const insecure = { [oauth.allowInsecureRequests]: true };
  before(async () => {
    service = await startService();
    const issuer = new URL(service.base);
    as = await oauth.processDiscoveryResponse(issuer, await oauth.discoveryRequest(issuer, { algorithm: "oauth2", ...insecure }));
  });
  after(async () => {
    await service.stop();
  });

  async function register(redirect_uris = [k_redirect]) {
    const response = await oauth.dynamicClientRegistrationRequest(as, { redirect_uris, client_name: "strict" }, insecure);
    assert.equal(response.headers.get("cache-control"), "no-store");
    return oauth.processDynamicClientRegistrationResponse(response);
  }

  function authorizationUrl(client, challenge, extra = {}) {
    const url = new URL(as.authorization_endpoint);
    const params = { response_type: "code", client_id: client.client_id, redirect_uri: k_redirect, code_challenge: challenge, code_challenge_method: "S256", state: "st", ...extra };
    for (const [k, v] of Object.entries(params)) {
      if (v !== undefined) url.searchParams.set(k, v);
    }
    return url;
  }

  // A code for a fresh client; the verifier and the callback parameters to redeem it.
  async function authorized(cookie) {
    const client = await register();
    const verifier = oauth.generateRandomCodeVerifier();
    const callback = await codeFrom(await consent(authorizationUrl(client, await oauth.calculatePKCECodeChallenge(verifier)), cookie));
    const params = oauth.validateAuthResponse(as, client, callback, "st");
    return { client, verifier, params, code: callback.searchParams.get("code") };
  }

  const redeem = ({ client, verifier, params }, v = verifier) =>
    oauth.authorizationCodeGrantRequest(as, client, oauth.None(), params, k_redirect, v, insecure);
  const renew = (client, refreshToken) => oauth.refreshTokenGrantRequest(as, client, oauth.None(), refreshToken, insecure);

  async function refusal(response, error, description) {
    assert.equal(response.status, 400);
    assert.equal(response.headers.get("cache-control"), "no-store");
    assert.deepEqual(await response.json(), { error, error_description: description });
  }

  test("reads the metadata and the token answers as the RFCs have them", async () => {
    assert.equal(as.issuer, service.base);
    assert.deepEqual(as.code_challenge_methods_supported, ["S256"]);
    assert.deepEqual(as.token_endpoint_auth_methods_supported, ["none"]);
    const prm = await (await fetch(`${service.base}/.well-known/oauth-protected-resource`)).json();
    assert.deepEqual(prm, { resource: service.base, authorization_servers: [service.base], bearer_methods_supported: ["header"], scopes_supported: ["offline_access"] });

    const { cookie } = service.account("strict@example.com");
    const grant = await authorized(cookie);
    const response = await redeem(grant);
    assert.equal(response.headers.get("cache-control"), "no-store");
    const tokens = await oauth.processAuthorizationCodeResponse(as, grant.client, response);
    assert.equal(tokens.token_type, "bearer");
    assert.equal(tokens.expires_in, 3600);
    const renewed = await oauth.processRefreshTokenResponse(as, grant.client, await renew(grant.client, tokens.refresh_token));
    assert.ok(renewed.refresh_token && renewed.refresh_token !== tokens.refresh_token);
    const mcp = await fetch(`${service.base}/mcp`, { method: "POST", headers: { authorization: `Bearer ${renewed.access_token}` } });
    assert.notEqual(mcp.status, 401);
  });

  const refusals = [
    {
      name: "a reused code fails and takes the first redemption's tokens with it",
      async run(cookie) {
        const grant = await authorized(cookie);
        const tokens = await oauth.processAuthorizationCodeResponse(as, grant.client, await redeem(grant));
        await refusal(await redeem(grant), "invalid_grant", "authorization code is expired or already used");
        const mcp = await fetch(`${service.base}/mcp`, { method: "POST", headers: { authorization: `Bearer ${tokens.access_token}` } });
        assert.equal(mcp.status, 401);
        await refusal(await renew(grant.client, tokens.refresh_token), "invalid_grant", "refresh token is invalid, expired, or revoked");
      },
    },
    {
      name: "a wrong verifier",
      async run(cookie) {
        const grant = await authorized(cookie);
        await refusal(await redeem(grant, oauth.generateRandomCodeVerifier()), "invalid_grant", "PKCE verification failed");
        await oauth.processAuthorizationCodeResponse(as, grant.client, await redeem(grant));
      },
    },
    {
      name: "the plain challenge method",
      async run(cookie) {
        const client = await register();
        const answer = await fetch(authorizationUrl(client, "abc", { code_challenge_method: "plain" }), { headers: { cookie }, redirect: "manual" });
        assert.equal(answer.status, 302);
        assert.equal(answer.headers.get("location"), `${k_redirect}?error=invalid_request&state=st`);
      },
    },
    {
      name: "a redirect URI off the allow-list",
      async run(cookie) {
        const response = await oauth.dynamicClientRegistrationRequest(as, { redirect_uris: ["https://evil.example/cb"] }, insecure);
        await refusal(response, "invalid_redirect_uri", "redirect_uri is not an allowed callback (Claude callback or loopback)");
        const client = await register();
        const answer = await fetch(authorizationUrl(client, "abc", { redirect_uri: "http://127.0.0.1:7/other" }), { headers: { cookie }, redirect: "manual" });
        assert.equal(answer.status, 400);
        assert.equal(answer.headers.get("location"), null);
        assert.equal(await answer.text(), "Bad Request: redirect_uri does not exactly match a registered, allowed callback");
      },
    },
    {
      name: "a replayed refresh token revokes its successor",
      async run(cookie) {
        const grant = await authorized(cookie);
        const tokens = await oauth.processAuthorizationCodeResponse(as, grant.client, await redeem(grant));
        const renewed = await oauth.processRefreshTokenResponse(as, grant.client, await renew(grant.client, tokens.refresh_token));
        await refusal(await renew(grant.client, tokens.refresh_token), "invalid_grant", "refresh token is invalid, expired, or revoked");
        await refusal(await renew(grant.client, renewed.refresh_token), "invalid_grant", "refresh token is invalid, expired, or revoked");
      },
    },
    {
      name: "a banned account loses its code, its tokens and its refresh",
      async run(cookie, id) {
        const grant = await authorized(cookie);
        const tokens = await oauth.processAuthorizationCodeResponse(as, grant.client, await redeem(grant));
        const pending = await authorized(cookie);
        service.sql(`UPDATE accounts SET status = 'banned' WHERE id = ${id};`);
        await refusal(await redeem(pending), "invalid_grant", "the account is not active");
        await refusal(await renew(grant.client, tokens.refresh_token), "invalid_grant", "refresh token is invalid, expired, or revoked");
        const mcp = await fetch(`${service.base}/mcp`, { method: "POST", headers: { authorization: `Bearer ${tokens.access_token}` } });
        assert.equal(mcp.status, 401);
        const page = await fetch(authorizationUrl(pending.client, "abc"), { headers: { cookie }, redirect: "manual" });
        assert.equal(page.headers.get("location"), "/login");
      },
    },
    {
      name: "a token in the query string is ignored",
      async run(cookie) {
        const grant = await authorized(cookie);
        const tokens = await oauth.processAuthorizationCodeResponse(as, grant.client, await redeem(grant));
        const mcp = await fetch(`${service.base}/mcp?access_token=${tokens.access_token}`, { method: "POST" });
        assert.equal(mcp.status, 401);
      },
    },
  ];

  let accounts = 0;
  for (const c of refusals) {
    test(c.name, async () => {
      const { cookie, id } = service.account(`refusal${++accounts}@example.com`);
      await c.run(cookie, id);
    });
  }
});
