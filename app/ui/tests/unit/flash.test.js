import { beforeEach, mock, test } from 'node:test';
import assert from 'node:assert/strict';
import { flash, guarded } from '../../src/flash.js';
import { saveTextFile } from '../../src/links.js';

// Just enough of a page for the message line and the command bridge: one
// `flash` element, and a bridge that answers from a table and logs the calls.
let line;
let calls;
let answers;

beforeEach(() => {
  line = { textContent: '', className: 'msg', hidden: true };
  globalThis.document = { getElementById: (id) => (id === 'flash' ? line : null) };
  calls = [];
  answers = {};
  globalThis.window = {
    webkit: {
      messageHandlers: {
        zpos: {
          postMessage: async (message) => {
            calls.push(message);
            return answers[message.cmd];
          },
        },
      },
    },
  };
});

const shown = () => (line.hidden ? null : [line.className, line.textContent]);

test('information hides itself after 3.5 s unless replaced; an error stays', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  flash('Settings saved');
  assert.deepEqual(shown(), ['msg', 'Settings saved']);
  t.mock.timers.tick(3499);
  assert.deepEqual(shown(), ['msg', 'Settings saved']);
  t.mock.timers.tick(1);
  assert.equal(shown(), null);

  flash('Saved /tmp/a.csv');
  t.mock.timers.tick(2000);
  flash('not found: bill 7', 'bad');
  t.mock.timers.tick(5000);
  assert.deepEqual(shown(), ['msg bad', 'not found: bill 7']);
  flash('');
  assert.equal(shown(), null);
});

test('the same information shown again stays its full time', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  flash('Settings saved');
  t.mock.timers.tick(3000);
  flash('Settings saved');
  t.mock.timers.tick(1000);
  assert.deepEqual(shown(), ['msg', 'Settings saved']);
  t.mock.timers.tick(2500);
  assert.equal(shown(), null);
});

test('guarded shows a failure as an error and gives nothing; null answers pass', async () => {
  assert.equal(await guarded(Promise.reject('wrong name or PIN')), undefined);
  assert.deepEqual(shown(), ['msg bad', 'wrong name or PIN']);
  assert.equal(await guarded(Promise.resolve(null)), null);
});

test('saving a file: the write is asked for only with a path, and "Saved" only after it worked', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    // Cancelled: nothing written, nothing said.
    answers['plugin:dialog|save'] = { ok: null };
    await saveTextFile('items.csv', '"Code"', 'csv');
    assert.deepEqual(calls.map((c) => c.cmd), ['plugin:dialog|save']);
    assert.deepEqual(calls[0].args, {
      options: { defaultPath: 'items.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
    });
    assert.ok(Object.isFrozen(calls[0].args.options) && Object.isFrozen(calls[0].args.options.filters[0]));
    assert.equal(shown(), null);

    // A refused write shows the program's text and no "Saved".
    calls.length = 0;
    answers['plugin:dialog|save'] = { ok: '/ro/GSTR1-042026.json' };
    answers.write_file = { err: 'Permission denied (os error 13)' };
    await saveTextFile('GSTR1-042026.json', '{}');
    assert.deepEqual(calls[1], { cmd: 'write_file', args: { path: '/ro/GSTR1-042026.json', text: '{}' } });
    assert.equal(calls[0].args.options.filters[0].name, 'JSON');
    assert.deepEqual(shown(), ['msg bad', 'Permission denied (os error 13)']);

    answers.write_file = { ok: null };
    await saveTextFile('GSTR1-042026.json', '{}');
    assert.deepEqual(shown(), ['msg', 'Saved /ro/GSTR1-042026.json']);
  } finally {
    mock.timers.reset();
  }
});
