import { test } from 'node:test';
import assert from 'node:assert/strict';
import { go, register } from '../../src/flow.js';

test('a place is shown with its arguments, and its promise reaches the caller', async () => {
  const seen = [];
  register('flow-test-shell', async (...args) => {
    seen.push(args);
    return 'drawn';
  });
  assert.equal(await go('flow-test-shell', 'bill', 2), 'drawn');
  assert.equal(await go('flow-test-shell'), 'drawn');
  assert.deepEqual(seen, [['bill', 2], []]);
});

test('a place registered twice or never is refused, and the first stays', () => {
  const first = () => 'first';
  register('flow-test-login', first);
  assert.throws(() => register('flow-test-login', () => 'second'), {
    message: 'the place "flow-test-login" is registered twice',
  });
  assert.equal(go('flow-test-login'), 'first');
  // A misspelt place fails loudly instead of leaving the page where it was.
  assert.throws(() => go('flow-test-logn'), { message: 'there is no place "flow-test-logn"' });
});
