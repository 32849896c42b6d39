// The account pages and the administration area in a real browser: `tix mcp serve` on
// loopback, Debian's chromium driven by playwright-core, TOTP codes from oathtool.
// Env: TIX_BIN (the built tix).

import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, openSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { after, before, test } from "node:test";

import { chromium } from "playwright-core";

const tixBin = process.env.TIX_BIN;
assert.ok(tixBin, "TIX_BIN must name the built tix");

// 32 bytes in standard base64: test keys only.
const key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
const password = "correct horse battery";
const newPassword = "a brand new passphrase";

function onPath(name) {
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, name);
    if (dir && existsSync(candidate)) {
      return candidate;
    }
  }
  throw new Error(`${name} is not on PATH (scripts/setup installs it)`);
}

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

// The code of the step `offset` steps from now; each accepted step is spent, so a later
// sign-in asks for a later one.
function totp(secret, offset = 0) {
  const at = Math.floor(Date.now() / 1000) + offset * 30;
  return execFileSync(onPath("oathtool"), ["--totp", "-b", "-N", `@${at}`, secret], {
    encoding: "utf8",
  }).trim();
}

let dir;
let server;
let browser;
let base;

async function waitForHealth(url) {
  for (let i = 0; i < 200; i++) {
    try {
      const r = await fetch(`${url}/healthz`);
      if (r.ok) {
        return;
      }
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no answer from ${url}/healthz; see ${join(dir, "serve.log")}`);
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "tix-web-accounts-"));
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  const log = openSync(join(dir, "serve.log"), "w");
  server = spawn(tixBin, ["mcp", "serve"], {
    env: {
      PATH: process.env.PATH,
      HOME: dir,
      XDG_CONFIG_HOME: join(dir, "config"),
      XDG_STATE_HOME: join(dir, "state"),
      TIXHUB_BIND_ADDR: `127.0.0.1:${port}`,
      TIXHUB_PUBLIC_BASE_URL: base,
      TIXHUB_DATABASE_URL: `sqlite://${join(dir, "tixhub.db")}`,
      TIXHUB_ADMIN_EMAIL: "admin@example.com",
      TIXHUB_MASTER_KEY: key,
      TIXHUB_SESSION_KEY: key,
      NO_COLOR: "1",
    },
    stdio: ["ignore", log, log],
  });
  await waitForHealth(base);
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) {
    args.push("--no-sandbox");
  }
  // launch() refuses --user-data-dir: it gives the browser a fresh profile directory of its own
  // under the temporary directory, here the scratch directory.
  process.env.TMPDIR = dir;
  browser = await chromium.launch({ executablePath: onPath("chromium"), headless: true, args });
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) {
    const exited = new Promise((r) => server.once("exit", r));
    server.kill("SIGTERM");
    await exited;
  }
  if (dir) {
    rmSync(dir, { recursive: true, force: true });
  }
});

async function fresh() {
  const context = await browser.newContext();
  const page = await context.newPage();
  return { context, page };
}

async function signUp(page, email) {
  await page.goto(`${base}/signup`);
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  await page.fill('input[name="password_confirm"]', password);
  await page.click('button:has-text("Create account")');
  assert.equal(new URL(page.url()).pathname, "/totp/enrol");
}

async function signIn(page, email, pass) {
  await page.goto(`${base}/login`);
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', pass);
  await page.click('button:has-text("Sign in")');
}

function path(page) {
  return new URL(page.url()).pathname;
}

async function accountRow(page, email) {
  return page.locator("tr", { has: page.locator(`code:text-is("${email}")`) });
}

async function adminAction(page, email, button) {
  const row = await accountRow(page, email);
  await row.locator(`button:text-is("${button}")`).click();
  assert.equal(path(page), "/admin/accounts");
}

test("a person and an administrator go through every account page", async () => {
  // The person: sign up, enrol an authenticator, keep the recovery codes.
  const person = await fresh();
  const p = person.page;
  await signUp(p, "user@example.com");
  const secret = (await p.textContent("#totp-secret")).trim();
  assert.match(secret, /^[A-Z2-7]{32}$/);
  await p.fill('input[name="code"]', totp(secret));
  await p.click('button:has-text("Confirm")');
  assert.equal(await p.textContent("h1"), "Recovery codes");
  const codes = await p.locator("#recovery-codes code").allTextContents();
  assert.equal(codes.length, 10);
  await p.click("text=Continue");
  assert.equal(path(p), "/account");
  assert.match(await p.textContent("body"), /Two-factor authentication is on\. Unused recovery codes: 10\./);

  // Sign out, then in with the password and the next TOTP code.
  await p.click('button:has-text("Sign out")');
  assert.equal(path(p), "/login");
  await signIn(p, "user@example.com", password);
  assert.equal(path(p), "/totp/verify");
  await p.fill('input[name="code"]', "000000");
  await p.click('button:has-text("Verify")');
  assert.equal(await p.textContent("p.error"), "That code is not valid.");
  await p.fill('input[name="code"]', totp(secret, 1));
  await p.click('button:has-text("Verify")');
  assert.equal(path(p), "/account");

  // Sign out, then in with a recovery code.
  await p.click('button:has-text("Sign out")');
  await signIn(p, "user@example.com", password);
  await p.fill('input[name="code"]', codes[3]);
  await p.click('button:has-text("Verify")');
  assert.equal(path(p), "/account");
  assert.match(await p.textContent("body"), /Unused recovery codes: 9\./);

  // Visiting the enrolment page leaves the factor on.
  await p.goto(`${base}/totp/enrol`);
  await p.goto(`${base}/account`);
  assert.match(await p.textContent("body"), /Two-factor authentication is on/);

  // Change the password.
  await p.fill('input[name="current_password"]', password);
  await p.fill('input[name="new_password"]', newPassword);
  await p.fill('input[name="new_password_confirm"]', newPassword);
  await p.click('button:has-text("Change password")');
  assert.equal(await p.textContent("p.primary"), "Your password has been changed.");

  // The administrator signs up first with the configured email; a spare account to delete.
  const admin = await fresh();
  const a = admin.page;
  await signUp(a, "admin@example.com");
  await a.goto(`${base}/admin`);
  assert.equal(await a.textContent("h1"), "MCP admin");
  const spare = await fresh();
  await signUp(spare.page, "spare@example.com");

  // Ban: the person's session ends; unban: it works again.
  await a.goto(`${base}/admin`);
  await adminAction(a, "user@example.com", "Ban & revoke");
  assert.match(await (await accountRow(a, "user@example.com")).textContent(), /banned/);
  await p.goto(`${base}/account`);
  assert.equal(path(p), "/login");
  await adminAction(a, "user@example.com", "Unban");
  await p.goto(`${base}/account`);
  assert.equal(path(p), "/account");

  // Forced sign-out ends it for good; the person signs in again.
  await adminAction(a, "user@example.com", "Force logout");
  await p.goto(`${base}/account`);
  assert.equal(path(p), "/login");

  // Reset of the second factor: the password alone signs in.
  await adminAction(a, "user@example.com", "Reset 2FA");
  assert.match(await (await accountRow(a, "user@example.com")).textContent(), /off/);
  await signIn(p, "user@example.com", newPassword);
  assert.equal(path(p), "/account");
  assert.match(await p.textContent("body"), /Two-factor authentication is off\./);

  // Delete the spare account; change a setting.
  await adminAction(a, "spare@example.com", "Delete");
  assert.equal(await (await accountRow(a, "spare@example.com")).count(), 0);
  await spare.page.goto(`${base}/account`);
  assert.equal(path(spare.page), "/login");
  await a.fill('input[name="key"]', "  motd ");
  await a.fill('input[name="value"]', "hello & welcome");
  await a.click('button:has-text("Set")');
  assert.equal(path(a), "/admin");
  assert.equal(await a.textContent("#settings tr:nth-child(2)"), "motdhello & welcome");

  // The person deletes their own account.
  await p.fill('input[name="password"]', newPassword);
  await p.click('button:has-text("Delete my account")');
  assert.equal(path(p), "/login");
  await a.goto(`${base}/admin`);
  assert.equal(await (await accountRow(a, "user@example.com")).count(), 0);

  for (const c of [person, admin, spare]) {
    await c.context.close();
  }
});

test("a form posted from another site is refused", async () => {
  const { context, page } = await fresh();
  await signUp(page, "victim@example.com");
  // A page of another origin posting to the service: the browser sends its own Origin.
  const other = await freePort();
  const { createServer: createHttp } = await import("node:http");
  const evil = createHttp((_, res) => {
    res.setHeader("Content-Type", "text/html");
    res.end(`<form method="post" action="${base}/logout"><button>go</button></form>`);
  });
  await new Promise((r) => evil.listen(other, "127.0.0.1", r));
  try {
    await page.goto(`http://localhost:${other}/`);
    await page.click("button");
    assert.match(await page.textContent("body"), /did not come from this site/);
    await page.goto(`${base}/account`);
    assert.equal(path(page), "/account");
  } finally {
    evil.close();
    await context.close();
  }
});
