// What the back-office browser tests share: the loopback test server, the
// web view's message handler played by fetch, and the server's doubles of
// the native dialogs and the link opener.
//
// Environment: ZPOS_TEST_SERVER (the server program), ZPOS_ARTIFACTS (where
// screenshots go).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';

export const SERVER = process.env.ZPOS_TEST_SERVER;
export const ARTIFACTS = process.env.ZPOS_ARTIFACTS ?? path.resolve('../../build/test-artifacts');

// Runs in the page before its script: each message goes to the server,
// which answers as the program would, {ok: answer} or {err: text}.
export function bridgeDouble() {
  window.webkit = {
    messageHandlers: {
      zpos: {
        postMessage: (message) =>
          fetch('/bridge', {
            method: 'POST',
            headers: { 'content-type': 'application/json' },
            body: JSON.stringify(message),
          }).then((r) => r.json()),
      },
    },
  };
}

// The server picks a free port itself and names it on its first line.
export function startServer(env) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--port', '0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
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

export function stopServer(child) {
  if (child && child.exitCode === null) {
    child.removeAllListeners('exit');
    child.kill('SIGTERM');
  }
}

// Talks to one running server.
export function serverClient(base) {
  async function post(route, body) {
    const r = await fetch(new URL(route, base), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    const answer = await r.text();
    assert.equal(r.status, 200, `${route}: ${answer}`);
    return answer === '' ? null : JSON.parse(answer);
  }
  return {
    // An application command straight through the bridge.
    async app(cmd, args = {}) {
      const reply = await post('/bridge', { cmd, args });
      assert.ok(!('err' in reply), `${cmd}: ${reply.err}`);
      return reply.ok;
    },
    // A shop command, as the page would send it; failures end the test.
    async pos(cmd, a = {}) {
      const reply = await post('/bridge', { cmd: 'pos', args: { cmd, a } });
      assert.ok(!('err' in reply), `${cmd}: ${reply.err}`);
      return reply.ok;
    },
    // The answer the next dialog, opener or print call of `cmd` gets.
    queueAnswer(cmd, reply) {
      return post('/test/answers', { cmd, ...reply });
    },
    // The dialog, opener and print calls the page made, of one command.
    async calls(cmd) {
      const r = await fetch(new URL('/test/calls', base));
      const all = await r.json();
      return all.filter((c) => c.cmd === cmd);
    },
  };
}
