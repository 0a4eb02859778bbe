import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DENOMINATIONS,
  cashDrawerRows,
  closeQuestion,
  countLine,
  dayClosedText,
  denominationsText,
  readCashCount,
} from '../../src/screens/day.js';
import { SESSION_COLUMNS, sessionDifference } from '../../src/sessions.js';

// Count texts in the order of the denominations: 500, 200, 100, 50, 20,
// 10, 5, 2, 1.
const counts = (byUnits) => DENOMINATIONS.map((d) => byUnits[d / 100] ?? '');

test('the cash count: the sum in paise, the denominations text, empty and zero left out', () => {
  const cases = [
    // [counts by note, coins, counted, text]
    [{ 500: '2', 100: '3' }, '12.50', 131250, '500x2,100x3'],
    [{}, '', 0, ''],
    [{ 500: '0', 200: '', 1: '0' }, '0', 0, ''],
    [{ 1: '7', 500: '1' }, '', 50700, '500x1,1x7'],
    [{ 2: ' 3 ', 5: '1' }, '1,000', 100000 + 500 + 600, '5x1,2x3'],
    [{ 500: '007' }, '', 350000, '500x7'],
    [{ 200: '1', 100: '1', 50: '1', 20: '1', 10: '1' }, '0.05', 38005, '200x1,100x1,50x1,20x1,10x1'],
  ];
  for (const [byUnits, coins, counted, text] of cases) {
    const r = readCashCount(counts(byUnits), coins);
    assert.deepEqual([r.counted, r.denominations, r.error], [counted, text, undefined], JSON.stringify(byUnits));
  }
});

test('a count that does not read is refused by name, never counted as nothing', () => {
  const cases = [
    [{ 500: '4O' }, '', 'Count of 500: not a number', 0],
    [{ 100: '1.5' }, '', 'Count of 100: not a number', 2],
    [{ 50: '-1' }, '', 'Count of 50: not a number', 3],
    [{ 1: '2,000' }, '', 'Count of 1: not a number', 8],
    [{ 500: '1' }, '12.5O', 'Coins / other: not an amount', 'coins'],
    [{ 500: '1' }, '1.999', 'Coins / other: not an amount', 'coins'],
    // Past 2^53 paise the sum could not travel as a JSON number exactly.
    [{ 500: '200000000000' }, '', 'Counted cash is too large', 'coins'],
  ];
  for (const [byUnits, coins, error, field] of cases) {
    assert.deepEqual(readCashCount(counts(byUnits), coins), { error, field }, JSON.stringify([byUnits, coins]));
  }
});

test('counted, expected and difference keep the sign of a shortfall', () => {
  const cases = [
    [131250, 132500, 'Counted 1,312.50 · Expected 1,325.00 · Difference -12.50'],
    [0, 0, 'Counted 0.00 · Expected 0.00 · Difference 0.00'],
    [0, 250000, 'Counted 0.00 · Expected 2,500.00 · Difference -2,500.00'],
    [1000050, 1000000, 'Counted 10,000.50 · Expected 10,000.00 · Difference 0.50'],
    [100, -500, 'Counted 1.00 · Expected -5.00 · Difference 6.00'],
  ];
  for (const [counted, expected, line] of cases) assert.equal(countLine(counted, expected), line);
  assert.equal(closeQuestion(131250, 132500), 'Close the day with 1,312.50 counted (difference -12.50)?');
  assert.equal(closeQuestion(0, 0), 'Close the day with 0.00 counted (difference 0.00)?');
});

test('the drawer shows what went out negative; the closed day says its figures', () => {
  const day = {
    opening_cash: 100000,
    cash_sales: 52500,
    cash_refunds: 2500,
    cash_received: 10000,
    cash_paid_suppliers: 0,
    pay_in: 5000,
    pay_out: 20000,
  };
  assert.deepEqual(
    cashDrawerRows(day).map((r) => [r.item, BigInt(r.amount)]),
    [
      ['Opening cash', 100000n],
      ['Cash sales', 52500n],
      ['Cash refunds', -2500n],
      ['Dues received in cash', 10000n],
      ['Paid to suppliers in cash', 0n],
      ['Pay in', 5000n],
      ['Pay out', -20000n],
    ],
  );
  const closed = { bills: 3, sales_total: 52500, returns_total: 2500, expected_cash: 145000, counted_cash: 143750, difference: -1250, books_note: '' };
  assert.equal(dayClosedText(closed), 'Bills 3, sales 525.00, returns 25.00\nExpected cash 1,450.00, counted 1,437.50, difference -12.50');
  assert.equal(
    dayClosedText({ ...closed, books_note: 'Posted 4 document(s) to ZAVRELO Books' }),
    'Bills 3, sales 525.00, returns 25.00\nExpected cash 1,450.00, counted 1,437.50, difference -12.50\nPosted 4 document(s) to ZAVRELO Books',
  );
});

test('the sessions table: counted and difference empty until the day is counted', () => {
  const cell = (key, row) => {
    const [, , render] = SESSION_COLUMNS.find(([k]) => k === key);
    return render(row);
  };
  const open = { date: '2025-03-31', status: 'open', expected_cash: null, counted_cash: null };
  const short = { date: '2025-03-30', status: 'closed', expected_cash: 145000, counted_cash: 143750 };
  const zero = { date: '2025-03-29', status: 'closed', expected_cash: 0, counted_cash: 0 };
  assert.deepEqual(['n:expected_cash', 'n:counted_cash', 'n:difference'].map((k) => cell(k, open)), ['', '', '']);
  assert.deepEqual(['n:expected_cash', 'n:counted_cash', 'n:difference'].map((k) => cell(k, short)), ['1,450.00', '1,437.50', '-12.50']);
  assert.deepEqual(['n:expected_cash', 'n:counted_cash', 'n:difference'].map((k) => cell(k, zero)), ['0.00', '0.00', '0.00']);
  assert.equal(cell('date', short), '30-03-2025');
  assert.equal(sessionDifference(open), null);
  // Exact past 2^53.
  assert.equal(sessionDifference({ counted_cash: 2 ** 53, expected_cash: -1 }), 9007199254740993n);
});
