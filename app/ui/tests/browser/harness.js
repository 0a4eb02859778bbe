// What every browser test shares: the loopback test server in a scratch
// home of its own, Chromium with the page's bridge double, shop commands
// straight through the bridge, the server's doubles of the native dialogs,
// the link opener and printing, and screenshots. Environment:
// ZPOS_TEST_SERVER (the server program), ZPOS_ARTIFACTS (where screenshots
// go).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const ARTIFACTS = process.env.ZPOS_ARTIFACTS ?? path.resolve('../../build/test-artifacts');

// Runs in the page before its script: the web view's message handler posts
// each message to the server, which answers as the program would, {ok:
// answer} or {err: text}. Tests may hold back the answers of `quote` (the
// request is answered by the server at once, the page gets the answer only
// when released) and fail the next call of a shop sub-command with a text
// of their own, once.
function bridgeDouble() {
  const hooks = {
    holdQuotes: false,
    heldQuotes: [],
    failNext: {},
    sent: [],
    release() {
      const waiting = hooks.heldQuotes.splice(0);
      waiting.forEach((deliver) => deliver());
      return waiting.length;
    },
  };
  window.zposTest = hooks;
  window.webkit = {
    messageHandlers: {
      zpos: {
        postMessage: (message) => {
          const sub = message.cmd === 'pos' ? message.args?.cmd : null;
          hooks.sent.push(sub ?? message.cmd);
          if (sub && hooks.failNext[sub] !== undefined) {
            const err = hooks.failNext[sub];
            delete hooks.failNext[sub];
            return Promise.resolve({ err });
          }
          const answer = fetch('/bridge', {
            method: 'POST',
            headers: { 'content-type': 'application/json' },
            body: JSON.stringify(message),
          }).then((r) => r.json());
          if (sub === 'quote' && hooks.holdQuotes) {
            return new Promise((resolve) => hooks.heldQuotes.push(() => answer.then(resolve)));
          }
          return answer;
        },
      },
    },
  };
}

// The server picks a free port itself and names it on its first line.
function startServer(server, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(server, ['--port', '0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    const onData = (chunk) => {
      seen += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(seen);
      if (m) {
        child.stdout.off('data', onData);
        child.stdout.resume();
        resolve({ child, url: m[1] });
      }
    };
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', onData);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`test server ended with ${code}: ${seen}`)));
  });
}

function stopServer(child) {
  if (child && child.exitCode === null) {
    child.removeAllListeners('exit');
    child.kill('SIGTERM');
  }
}

// A server, a browser and a page, with the scratch home named after
// `workPrefix`. The page and the server keep the shop's clock, India time,
// so the page's today is the program's today. What is started is stopped
// again when a later step fails.
export async function startHarness({ workPrefix = 'zpos-ui-' } = {}) {
  const server = process.env.ZPOS_TEST_SERVER;
  assert.ok(server, 'ZPOS_TEST_SERVER names the test server');
  mkdirSync(ARTIFACTS, { recursive: true });
  const work = mkdtempSync(path.join(tmpdir(), workPrefix));
  const h = { work, pageErrors: [] };
  h.stop = async () => {
    await h.browser?.close();
    stopServer(h.server);
    rmSync(work, { recursive: true, force: true });
  };
  try {
    const env = { ...process.env, XDG_DATA_HOME: path.join(work, 'data'), HOME: work, TZ: 'Asia/Kolkata' };
    const started = await startServer(server, env);
    h.server = started.child;
    h.base = started.url;
    h.browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
    });
    const context = await h.browser.newContext({ viewport: { width: 1366, height: 840 }, timezoneId: 'Asia/Kolkata' });
    await context.addInitScript(bridgeDouble);
    h.page = await context.newPage();
    h.page.setDefaultTimeout(10000);
    h.page.on('pageerror', (e) => h.pageErrors.push(e.message));
  } catch (e) {
    await h.stop();
    throw e;
  }

  h.post = async (route, body) => {
    const r = await fetch(new URL(route, h.base), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    const answer = await r.text();
    assert.equal(r.status, 200, `${route}: ${answer}`);
    return answer === '' ? null : JSON.parse(answer);
  };
  // An application command as the page would send it; fails on an error.
  h.app = async (cmd, args = {}) => {
    const reply = await h.post('/bridge', { cmd, args });
    assert.ok(!('err' in reply), `${cmd}: ${reply.err}`);
    return reply.ok;
  };
  // A shop command as the page would send it; fails on an error.
  h.pos = (cmd, a = {}) => h.app('pos', { cmd, a });
  // The answer the next dialog, opener or print call of this command gets.
  h.queueAnswer = (cmd, reply) => h.post('/test/answers', { cmd, ...reply });
  // The dialog, opener and print calls the page made, of one command.
  h.calls = async (cmd) => {
    const r = await fetch(new URL('/test/calls', h.base));
    return (await r.json()).filter((c) => c.cmd === cmd);
  };
  h.shot = (name) => h.page.screenshot({ path: path.join(ARTIFACTS, name) });
  return h;
}
