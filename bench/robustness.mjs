#!/usr/bin/env node
// Load and fault runs of both servers; prints figures, checks nothing into CI. See README.md.
//
//   node bench/robustness.mjs [--tix PATH] [--fake PATH] [--writer PATH] [--sessions N]
//                             [--calls N] [--kills N] [--rounds N (HTTP)]
//                             [--only load,faults,sigterm,http,db]
//
// PATH defaults: $TIX_BIN, else build/tix, else build-test/tix; $FAKE_YOUTRACK, else
// build-test/fake_youtrack; build/bench/db_writer_bench, else build-test/bench/db_writer_bench.

import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, openSync, closeSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

function firstExisting(...paths) {
  return paths.find((p) => p && existsSync(p));
}

const tixBin = option("tix", firstExisting(process.env.TIX_BIN, join(root, "build/tix"), join(root, "build-test/tix")));
const fakeBin = option("fake", firstExisting(process.env.FAKE_YOUTRACK, join(root, "build-test/fake_youtrack")));
const writerBin = option(
  "writer",
  firstExisting(join(root, "build/bench/db_writer_bench"), join(root, "build-test/bench/db_writer_bench")),
);
const sessionCount = Number(option("sessions", 200));
const callCount = Number(option("calls", 50));
const killRounds = Number(option("kills", 20));
const httpRounds = Number(option("rounds", 3));
const only = option("only", "load,faults,sigterm,http,db").split(",");

const scratch = mkdtempSync(join(tmpdir(), "tix-robustness-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => performance.now();

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function figure(label, value) {
  console.log(`  ${label.padEnd(52)} ${value}`);
}

function ms(v) {
  return `${v.toFixed(1)} ms`;
}

function rssKb(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return m ? Number(m[1]) : NaN;
  } catch {
    return NaN;
  }
}

function mb(kb) {
  return `${(kb / 1024).toFixed(1)} MiB`;
}

// ---------------------------------------------------------------------------------------------
// The fake YouTrack

let fakeSeq = 0;
function startFake(routes) {
  const name = `fake${++fakeSeq}`;
  writeFileSync(join(scratch, `${name}.json`), JSON.stringify(routes));
  const child = spawn(fakeBin, ["--routes", join(scratch, `${name}.json`)], { stdio: ["pipe", "pipe", "ignore"] });
  return new Promise((resolvePort, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on("line", (line) => {
      const m = /^PORT (\d+)$/.exec(line);
      if (m) {
        resolvePort({
          url: `http://127.0.0.1:${m[1]}`,
          stop: () => {
            child.stdin.end();
            child.kill("SIGTERM");
          },
        });
      }
    });
    child.once("exit", (code) => reject(new Error(`fake_youtrack exited with ${code}`)));
  });
}

const k_config = { version: "2025.3", build: "12345" };
const k_issue = { id: "2-1", idReadable: "ABC-1", summary: "An issue", customFields: [] };

function route(path, answers) {
  return { method: "GET", path, optional: true, answers };
}

// ---------------------------------------------------------------------------------------------
// A raw MCP session over a `tix mcp stdio` child: lines in, lines out, every byte kept so that a
// half-written answer would show.

class Session {
  constructor(url) {
    this.child = spawn(tixBin, ["mcp", "stdio", "--base-url", url], {
      stdio: ["pipe", "pipe", "ignore"],
      env: { ...process.env, YOUTRACK_TOKEN: "perm:bench", XDG_CONFIG_HOME: join(scratch, "config"), NO_COLOR: "1" },
    });
    this.pending = new Map();
    this.nextId = 1;
    this.buffer = "";
    this.broken = 0; // lines that were not one whole JSON-RPC message
    this.answers = new Map(); // id -> count
    this.exited = new Promise((r) => this.child.once("exit", (code, signal) => r({ code, signal })));
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk) => this.#read(chunk));
    this.child.stdin.on("error", () => {});
  }

  #read(chunk) {
    this.buffer += chunk;
    let end;
    while ((end = this.buffer.indexOf("\n")) >= 0) {
      const line = this.buffer.slice(0, end);
      this.buffer = this.buffer.slice(end + 1);
      let message;
      try {
        message = JSON.parse(line);
      } catch {
        this.broken++;
        continue;
      }
      if (message.jsonrpc !== "2.0" || message.id === undefined) {
        this.broken++;
        continue;
      }
      this.answers.set(message.id, (this.answers.get(message.id) ?? 0) + 1);
      const waiter = this.pending.get(message.id);
      if (waiter) {
        this.pending.delete(message.id);
        waiter(message);
      }
    }
  }

  // Bytes after the last line end once the process has gone: a half-written answer.
  get trailing() {
    return this.buffer.length;
  }

  request(method, params) {
    const id = this.nextId++;
    const started = now();
    const answer = new Promise((r) => this.pending.set(id, (m) => r({ message: m, ms: now() - started })));
    this.child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
    return answer;
  }

  notify(method, params) {
    this.child.stdin.write(JSON.stringify({ jsonrpc: "2.0", method, params }) + "\n");
  }

  async initialize() {
    const { message } = await this.request("initialize", {
      protocolVersion: "2025-06-18",
      capabilities: {},
      clientInfo: { name: "robustness", version: "1" },
    });
    if (!message.result) throw new Error(`initialize failed: ${JSON.stringify(message)}`);
    this.notify("notifications/initialized");
  }

  call(name, args = {}) {
    return this.request("tools/call", { name, arguments: args });
  }

  close() {
    this.child.stdin.end();
    return this.exited;
  }
}

// An answer counts as an error when it is a JSON-RPC error or a result marked isError.
function isError(message) {
  return message.error !== undefined || message.result?.isError === true;
}

async function sequentialCalls(session, n, name, args) {
  const latencies = [];
  let errors = 0;
  for (let i = 0; i < n; i++) {
    const { message, ms: t } = await session.call(name, args);
    latencies.push(t);
    if (isError(message)) errors++;
  }
  return { latencies, errors };
}

// ---------------------------------------------------------------------------------------------
// 1. Load: many sessions at once, each a sequence of calls

async function runLoad() {
  console.log(`\nMCP over stdio: ${sessionCount} concurrent sessions x ${callCount} calls (get_server_version)`);
  const fake = await startFake([route("/api/config", [{ status: 200, body: k_config }])]);
  const t0 = now();
  const sessions = Array.from({ length: sessionCount }, () => new Session(fake.url));
  await Promise.all(sessions.map((s) => s.initialize()));
  figure("all handshakes done", ms(now() - t0));
  const rssStart = sessions.map((s) => rssKb(s.child.pid));

  const round = async () => {
    const t = now();
    const results = await Promise.all(sessions.map((s) => sequentialCalls(s, callCount, "get_server_version")));
    return {
      wall: now() - t,
      latencies: results.flatMap((r) => r.latencies),
      errors: results.reduce((a, r) => a + r.errors, 0),
    };
  };
  const first = await round();
  const rssFirst = sessions.map((s) => rssKb(s.child.pid));
  const second = await round();
  const rssSecond = sessions.map((s) => rssKb(s.child.pid));
  const third = await round();
  const rssThird = sessions.map((s) => rssKb(s.child.pid));

  const total = first.latencies.length + second.latencies.length + third.latencies.length;
  figure("calls answered (3 rounds)", `${total}`);
  figure("errors", `${first.errors + second.errors + third.errors}`);
  figure("broken or half-written lines", `${sessions.reduce((a, s) => a + s.broken + s.trailing, 0)}`);
  figure("round 1: wall time / calls per second", `${ms(first.wall)} / ${(sessionCount * callCount / (first.wall / 1000)).toFixed(0)}`);
  const all = [...first.latencies, ...second.latencies, ...third.latencies];
  figure("call latency p50 / p99 / max", `${ms(percentile(all, 50))} / ${ms(percentile(all, 99))} / ${ms(Math.max(...all))}`);
  const sum = (xs) => xs.reduce((a, b) => a + b, 0);
  figure("RSS per session after handshake (median)", mb(percentile(rssStart, 50)));
  figure("RSS per session after round 1 / 2 / 3 (median)", `${mb(percentile(rssFirst, 50))} / ${mb(percentile(rssSecond, 50))} / ${mb(percentile(rssThird, 50))}`);
  figure("RSS of all sessions after round 1 / 2 / 3", `${mb(sum(rssFirst))} / ${mb(sum(rssSecond))} / ${mb(sum(rssThird))}`);
  const growth = rssThird.map((v, i) => v - rssFirst[i]);
  figure("growth round 1 -> 3 per session (median / max)", `${(percentile(growth, 50) / 1024).toFixed(2)} / ${(Math.max(...growth) / 1024).toFixed(2)} MiB`);

  // One long session: does memory settle, or grow with every call?
  const long = sessions[0];
  const levels = [];
  for (let r = 0; r < 5; r++) {
    await sequentialCalls(long, 500, "get_server_version");
    levels.push(rssKb(long.child.pid));
  }
  figure("one session, RSS after each 500 calls", levels.map(mb).join(" / "));

  const exits = await Promise.all(sessions.map((s) => s.close()));
  figure("sessions exiting 0 at end of input", `${exits.filter((e) => e.code === 0).length}/${sessions.length}`);
  fake.stop();
}

// ---------------------------------------------------------------------------------------------
// 2. Faults: a YouTrack that answers after 10 s, one that resets connections

async function runFaults() {
  const faulty = Math.max(1, Math.floor(sessionCount / 4));
  const control = sessionCount - faulty;
  console.log(`\nMCP over stdio, faults: ${faulty} sessions each with a 10 s call and a reset call in flight, ${control} sessions without`);
  const fake = await startFake([
    route("/api/config", [{ status: 200, body: k_config }]),
    route("/api/issues/SLOW-1", [{ status: 200, body: k_issue, delay_ms: 10000 }]),
    route("/api/issues/RESET-1", [{ mode: "close_without_answer" }]),
  ]);
  const sessions = Array.from({ length: sessionCount }, () => new Session(fake.url));
  await Promise.all(sessions.map((s) => s.initialize()));

  // The same sessions without faults first, so that both runs see the same machine.
  const baseline = await Promise.all(sessions.map((s) => sequentialCalls(s, callCount, "get_server_version")));
  const slow = [];
  const reset = [];
  const work = sessions.map(async (s, i) => {
    if (i < faulty) {
      slow.push(s.call("get_issue", { issue_id: "SLOW-1" }));
      reset.push(s.call("get_issue", { issue_id: "RESET-1" }));
    }
    return sequentialCalls(s, callCount, "get_server_version");
  });
  const results = await Promise.all(work);
  const withFaults = results.slice(0, faulty);
  const without = results.slice(faulty);
  const lat = (rs) => rs.flatMap((r) => r.latencies);
  const errs = (rs) => rs.reduce((a, r) => a + r.errors, 0);
  const show = (label, rs) => {
    const l = lat(rs);
    figure(`${label}: calls / errors`, `${l.length} / ${errs(rs)}`);
    figure(`${label}: latency p50 / p99 / max`, `${ms(percentile(l, 50))} / ${ms(percentile(l, 99))} / ${ms(Math.max(...l))}`);
  };
  show("before the faults, all sessions", baseline);
  show("sessions with faulty calls in flight", withFaults);
  show("other sessions", without);

  const slowDone = await Promise.all(slow);
  const resetDone = await Promise.all(reset);
  const describe = (answers) => {
    const ok = answers.filter((a) => !isError(a.message)).length;
    const times = answers.map((a) => a.ms);
    const first = answers.find((a) => isError(a.message))?.message;
    const text = first ? (first.error?.message ?? first.result?.content?.[0]?.text ?? "") : "";
    return `${ok} ok, ${answers.length - ok} errors, ${ms(percentile(times, 50))} median${text ? `; "${text.slice(0, 90)}"` : ""}`;
  };
  figure("the 10 s calls", describe(slowDone));
  figure("the reset calls", describe(resetDone));
  figure("broken or half-written lines", `${sessions.reduce((a, s) => a + s.broken + s.trailing, 0)}`);
  await Promise.all(sessions.map((s) => s.close()));
  fake.stop();
}

// ---------------------------------------------------------------------------------------------
// 3. SIGTERM under load

async function runSigterm() {
  const n = Math.min(sessionCount, 100);
  const inFlight = 40;
  console.log(`\nMCP over stdio, SIGTERM under load: ${n} sessions, ${inFlight} calls in flight each`);
  // Answers spread over 0-2 s, so some are being written when the signal comes.
  const answers = Array.from({ length: n * inFlight }, (_, i) => ({
    status: 200,
    body: k_config,
    delay_ms: 50 * ((i * 37) % 41),
  }));
  const fake = await startFake([route("/api/config", answers)]);
  const sessions = Array.from({ length: n }, () => new Session(fake.url));
  await Promise.all(sessions.map((s) => s.initialize()));
  const sent = sessions.map((s) => Array.from({ length: inFlight }, () => s.call("get_server_version")));
  await sleep(700);
  const t = now();
  for (const s of sessions) s.child.kill("SIGTERM");
  const exits = await Promise.all(sessions.map(async (s) => ({ ...(await s.exited), ms: now() - t })));
  await sleep(50);
  const times = exits.map((e) => e.ms);
  const answered = sessions.reduce((a, s) => a + [...s.answers.keys()].filter((id) => id !== 1).length, 0);
  const duplicates = sessions.reduce((a, s) => a + [...s.answers.values()].filter((c) => c > 1).length, 0);
  figure("time from SIGTERM to exit, median / max", `${ms(percentile(times, 50))} / ${ms(Math.max(...times))}`);
  figure("exit statuses", JSON.stringify(countBy(exits.map((e) => (e.signal ? `signal ${e.signal}` : `status ${e.code}`)))));
  figure("calls answered before the end / dropped", `${answered} / ${n * inFlight - answered}`);
  figure("half-written or broken lines / duplicate answers", `${sessions.reduce((a, s) => a + s.broken + s.trailing, 0)} / ${duplicates}`);
  void sent;
  fake.stop();
}

function countBy(values) {
  const out = {};
  for (const v of values) out[v] = (out[v] ?? 0) + 1;
  return out;
}

// ---------------------------------------------------------------------------------------------
// 4. MCP over HTTP

async function freePort() {
  const net = await import("node:net");
  return new Promise((r) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => r(port));
    });
  });
}

const k_master_key = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// `tix mcp serve` on a seeded database (one account with its instance on `youtrackUrl`) and the
// account's access token, or a reason to skip.
async function startServe(youtrackUrl) {
  if (!writerBin) return { skip: "no db_writer_bench to seed the database (cmake --build build --target db_writer_bench)" };
  const dir = mkdtempSync(join(scratch, "serve-"));
  const database = `sqlite://${join(dir, "tixhub.db")}`;
  const seeded = spawnSync(writerBin, ["seed", database, youtrackUrl, k_master_key], { encoding: "utf8" });
  if (seeded.status !== 0) return { skip: `seeding failed: ${seeded.stderr.trim()}` };
  const token = seeded.stdout.trim();
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const child = spawn(tixBin, ["mcp", "serve", "--bind-addr", `127.0.0.1:${port}`, "--public-base-url", base, "--database-url", database], {
    stdio: ["ignore", "ignore", "ignore"],
    env: { ...process.env, TIXHUB_MASTER_KEY: k_master_key, TIXHUB_SESSION_KEY: k_master_key },
  });
  const exited = new Promise((r) => child.once("exit", (code, signal) => r({ code, signal })));
  let status = 0;
  for (let i = 0; i < 100 && status === 0; i++) {
    await sleep(100);
    try {
      status = (await fetch(`${base}/mcp`, { method: "POST", body: "{}" })).status;
    } catch {}
  }
  if (status === 0) {
    child.kill("SIGTERM");
    return { skip: "tix mcp serve did not start" };
  }
  if (status === 404) {
    child.kill("SIGTERM");
    return { skip: "this build of tix mcp serve has no /mcp endpoint (POST /mcp answers 404)" };
  }
  return { base, token, child, exited };
}

// One MCP session over streamable HTTP: a session id from initialize, then one POST per message.
class HttpSession {
  constructor(base, token) {
    this.base = base;
    this.token = token;
    this.session = undefined;
    this.nextId = 1;
    this.broken = 0; // answers whose body was not one whole JSON-RPC message
  }

  async post(body) {
    const headers = {
      "Content-Type": "application/json",
      Accept: "application/json, text/event-stream",
      Authorization: `Bearer ${this.token}`,
    };
    if (this.session) {
      headers["Mcp-Session-Id"] = this.session;
      headers["MCP-Protocol-Version"] = "2025-06-18";
    }
    const response = await fetch(`${this.base}/mcp`, { method: "POST", headers, body: JSON.stringify(body) });
    let text;
    try {
      text = await response.text();
    } catch (e) {
      // Status and headers came, the body did not: a half-written answer.
      e.cut = true;
      throw e;
    }
    if (body.id === undefined) return { response };
    let message;
    const type = response.headers.get("content-type") ?? "";
    try {
      const json = type.startsWith("text/event-stream")
        ? text.split("\n").filter((l) => l.startsWith("data:")).map((l) => l.slice(5).trim()).pop()
        : text;
      if (json === undefined) {
        // An event stream that ended, whole, without the answer: the call was dropped.
        return { response, message: { dropped: true } };
      }
      message = JSON.parse(json);
    } catch {
      this.broken++;
      HttpSession.brokenSample ??= `HTTP ${response.status} ${type}: ${JSON.stringify(text.slice(0, 160))}`;
      message = { error: { message: `HTTP ${response.status}: ${text.slice(0, 200)}` } };
    }
    return { response, message };
  }

  async request(method, params) {
    const started = now();
    const { response, message } = await this.post({ jsonrpc: "2.0", id: this.nextId++, method, params });
    return { response, message, ms: now() - started };
  }

  async initialize() {
    const { response, message } = await this.request("initialize", {
      protocolVersion: "2025-06-18",
      capabilities: {},
      clientInfo: { name: "robustness", version: "1" },
    });
    if (!message.result) throw new Error(`initialize failed: ${JSON.stringify(message)}`);
    this.session = response.headers.get("mcp-session-id");
    await this.post({ jsonrpc: "2.0", method: "notifications/initialized" });
  }

  call(name, args = {}) {
    return this.request("tools/call", { name, arguments: args });
  }

  close() {
    return fetch(`${this.base}/mcp`, {
      method: "DELETE",
      headers: { Authorization: `Bearer ${this.token}`, "Mcp-Session-Id": this.session },
    }).then((r) => r.status, () => 0);
  }
}

async function runHttp() {
  console.log(`\nMCP over HTTP (tix mcp serve): ${sessionCount} concurrent sessions x ${callCount} calls, one account`);
  const fake = await startFake([
    route("/api/config", [{ status: 200, body: k_config }]),
    route("/api/issues/SLOW-1", [{ status: 200, body: k_issue, delay_ms: 10000 }]),
    route("/api/issues/RESET-1", [{ mode: "close_without_answer" }]),
  ]);
  const served = await startServe(fake.url);
  if (served.skip) {
    console.log(`  skipped: ${served.skip}`);
    fake.stop();
    return;
  }
  const pid = served.child.pid;
  const rssIdle = rssKb(pid);
  const sessions = Array.from({ length: sessionCount }, () => new HttpSession(served.base, served.token));
  const t0 = now();
  await Promise.all(sessions.map((s) => s.initialize()));
  figure("all handshakes done", ms(now() - t0));
  const rssOpen = rssKb(pid);
  const rounds = [];
  const rss = [];
  for (let r = 0; r < httpRounds; r++) {
    const t = now();
    const results = await Promise.all(sessions.map((s) => sequentialCalls(s, callCount, "get_server_version")));
    rounds.push({ wall: now() - t, latencies: results.flatMap((x) => x.latencies), errors: results.reduce((a, x) => a + x.errors, 0) });
    rss.push(rssKb(pid));
  }
  const all = rounds.flatMap((r) => r.latencies);
  figure(`calls answered (${httpRounds} rounds) / errors`, `${all.length} / ${rounds.reduce((a, r) => a + r.errors, 0)}`);
  figure("broken answers", `${sessions.reduce((a, s) => a + s.broken, 0)}`);
  figure("round 1: wall time / calls per second", `${ms(rounds[0].wall)} / ${(sessionCount * callCount / (rounds[0].wall / 1000)).toFixed(0)}`);
  figure("call latency p50 / p99 / max", `${ms(percentile(all, 50))} / ${ms(percentile(all, 99))} / ${ms(Math.max(...all))}`);
  figure("server RSS idle / sessions open", `${mb(rssIdle)} / ${mb(rssOpen)}`);
  figure(`server RSS after rounds 1 to ${httpRounds}`, rss.map(mb).join(" / "));

  // Faults: a quarter of the sessions start a 10 s call and a reset call, all keep calling.
  const faulty = Math.max(1, Math.floor(sessionCount / 4));
  const slow = [];
  const reset = [];
  const results = await Promise.all(
    sessions.map(async (s, i) => {
      if (i < faulty) {
        slow.push(s.call("get_issue", { issue_id: "SLOW-1" }));
        reset.push(s.call("get_issue", { issue_id: "RESET-1" }));
      }
      return sequentialCalls(s, callCount, "get_server_version");
    }),
  );
  const show = (label, rs) => {
    const l = rs.flatMap((r) => r.latencies);
    figure(`${label}: calls / errors`, `${l.length} / ${rs.reduce((a, r) => a + r.errors, 0)}`);
    figure(`${label}: latency p50 / p99 / max`, `${ms(percentile(l, 50))} / ${ms(percentile(l, 99))} / ${ms(Math.max(...l))}`);
  };
  show(`faults: ${faulty} sessions with faulty calls in flight`, results.slice(0, faulty));
  show("faults: other sessions", results.slice(faulty));
  const slowDone = await Promise.all(slow);
  const resetDone = await Promise.all(reset);
  const outcome = (answers) => `${answers.filter((a) => !isError(a.message)).length} ok, ${answers.filter((a) => isError(a.message)).length} errors, ${ms(percentile(answers.map((a) => a.ms), 50))} median`;
  figure("faults: the 10 s calls", outcome(slowDone));
  figure("faults: the reset calls", outcome(resetDone));

  const closed = await Promise.all(sessions.map((s) => s.close()));
  await sleep(500);
  figure("sessions closed (DELETE) / server RSS after", `${JSON.stringify(countBy(closed))} / ${mb(rssKb(pid))}`);

  // SIGTERM with calls in flight: each answer arrives whole or the request fails; none is cut.
  const busy = Array.from({ length: Math.min(sessionCount, 100) }, () => new HttpSession(served.base, served.token));
  await Promise.all(busy.map((s) => s.initialize()));
  let whole = 0;
  let refused = 0;
  let cut = 0;
  let dropped = 0;
  const inflight = busy.flatMap((s) =>
    Array.from({ length: 10 }, () =>
      s.call("get_issue", { issue_id: "SLOW-1" }).then(
        (a) => (a.message.dropped ? dropped++ : whole++),
        (e) => (e.cut ? cut++ : refused++),
      ),
    ),
  );
  await sleep(1000);
  const t = now();
  served.child.kill("SIGTERM");
  const exit = await served.exited;
  const stopMs = now() - t;
  await Promise.allSettled(inflight);
  figure(`SIGTERM with ${busy.length * 10} calls in flight: time to exit`, `${ms(stopMs)} (${exit.signal ? `signal ${exit.signal}` : `status ${exit.code}`})`);
  figure("  answered / stream ended without answer / refused / cut mid-body", `${whole} / ${dropped} / ${refused} / ${cut}`);
  figure("  broken answers", `${busy.reduce((a, s) => a + s.broken, 0)}${HttpSession.brokenSample ? `, e.g. ${HttpSession.brokenSample}` : ""}`);
  fake.stop();
}

// ---------------------------------------------------------------------------------------------
// 5. kill -9 of a writer on the web service's database

async function runDb() {
  console.log(`\nDatabase: kill -9 of a writer (4 threads creating accounts) during writes, ${killRounds} rounds`);
  if (!writerBin) {
    console.log("  skipped: no db_writer_bench (cmake --build build --target db_writer_bench)");
    return;
  }
  const dir = mkdtempSync(join(scratch, "db-"));
  const url = `sqlite://${join(dir, "tixhub.db")}`;
  const acked = join(dir, "acked.txt");
  let failures = 0;
  let last = {};
  for (let round = 0; round < killRounds; round++) {
    const fd = openSync(acked, "a");
    const writer = spawn(writerBin, ["write", url, `r${round}`, "4"], { stdio: ["ignore", fd, "ignore"] });
    // The first rounds die early, while the database and its migrations are being created.
    const delay = round < 3 ? [2, 10, 40][round] : 100 + Math.floor(Math.random() * 900);
    await sleep(delay);
    writer.kill("SIGKILL");
    await new Promise((r) => writer.once("exit", r));
    closeSync(fd);
    const check = spawnSync(writerBin, ["check", url, acked], { encoding: "utf8" });
    try {
      last = JSON.parse(check.stdout.trim().split("\n").pop());
    } catch {
      last = { opened: false, error: check.stdout + check.stderr };
    }
    if (check.status !== 0) {
      failures++;
      console.log(`  round ${round}: ${JSON.stringify(last)}`);
    }
  }
  figure("rounds with a lost row or a broken database", `${failures}/${killRounds}`);
  figure("committed rows acknowledged / found / lost", `${last.acked} / ${last.accounts} / ${last.lost}`);
  figure("migration ledger rows / half-applied", `${last.ledger_rows} / ${last.failed_migrations}`);
  figure("integrity check", `${last.integrity}`);
}

// ---------------------------------------------------------------------------------------------

console.log(`tix: ${tixBin}\nfake YouTrack: ${fakeBin}`);
if (!tixBin || !fakeBin) {
  console.error("need a built tix and fake_youtrack (see bench/README.md)");
  process.exit(2);
}
const runs = { load: runLoad, faults: runFaults, sigterm: runSigterm, http: runHttp, db: runDb };
for (const name of only) {
  await runs[name]();
}
process.exit(0);
