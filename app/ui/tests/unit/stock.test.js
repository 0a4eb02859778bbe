import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addDays, adjustChange, expiryLimit, stockValue } from '../../src/screens/stock.js';
import { duesFooter } from '../../src/screens/dues.js';

test('the adjustment change: one leading sign, then a non-zero quantity', () => {
  const cases = [
    ['-2', -2000],
    ['+3', 3000],
    ['3', 3000],
    [' -0.25 ', -250],
    ['1.5', 1500],
    ['0', null],
    ['-0', null],
    ['+0.000', null],
    ['1-5', null],
    ['--2', null],
    ['+-2', null],
    ['-', null],
    ['', null],
    ['- 2', null],
    ['2-', null],
    ['−2', null],
    ['abc', null],
  ];
  for (const [text, qty] of cases) assert.equal(adjustChange(text), qty, JSON.stringify(text));
});

test('the expiry limit is today plus the alert days on the calendar', () => {
  const cases = [
    ['2026-01-31', 1, '2026-02-01'],
    ['2026-01-31', 30, '2026-03-02'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2024-02-29', 1, '2024-03-01'],
    ['2025-02-28', 1, '2025-03-01'],
    ['2025-12-31', 1, '2026-01-01'],
    ['2025-11-15', 60, '2026-01-14'],
    ['2026-03-29', 0, '2026-03-29'],
  ];
  for (const [today, days, limit] of cases) assert.equal(addDays(today, days), limit, `${today} + ${days}`);
  // A shop that never set the days looks 60 ahead.
  assert.equal(expiryLimit('2024-01-01', 0), '2024-03-01');
  assert.equal(expiryLimit('2024-01-01', 90), '2024-03-31');
});

test('the limit does not depend on the hour or the zone of the clock', () => {
  const saved = process.env.TZ;
  try {
    for (const zone of ['Asia/Kolkata', 'America/Los_Angeles', 'Pacific/Kiritimati', 'UTC']) {
      process.env.TZ = zone;
      assert.equal(expiryLimit('2026-03-31', 60), '2026-05-30', zone);
    }
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  }
});

test('the footers add values and dues exactly', () => {
  // Past 2^53 a sum of numbers would drop the odd paisa.
  assert.equal(stockValue([{ value: 500 }, { value: Number.MAX_SAFE_INTEGER }, { value: 0 }]), 9007199254741491n);
  assert.equal(stockValue([]), 0n);
  assert.deepEqual(duesFooter([{ due: 125050 }, { due: 99 }]), { name: '2 customers', 'n:due': '1,251.49' });
  assert.deepEqual(duesFooter([]), { name: '0 customers', 'n:due': '0.00' });
});
