import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  escapeHtml,
  formatDate,
  formatMoney,
  formatPercent,
  formatQty,
  monthStart,
  parseMoney,
  parseQty,
  readMoney,
  stateName,
} from '../../src/format.js';
import { pageState } from '../../src/state.js';

test('formatMoney groups whole units by the profile and keeps two paise digits', () => {
  const cases = [
    [-234567, 'indian', '-2,345.67'],
    [987654321, 'indian', '98,76,543.21'],
    [987654321, 'western', '9,876,543.21'],
    [99, 'indian', '0.99'],
    [0, 'indian', '0.00'],
    [-5, 'indian', '-0.05'],
    [100000, 'indian', '1,000.00'],
    [99999, 'indian', '999.99'],
    [10000000, 'indian', '1,00,000.00'],
    [1234567800, 'indian', '1,23,45,678.00'],
    [1234567800, 'western', '12,345,678.00'],
    // Beyond 2^53 the answer still formats exactly when it arrives as a BigInt.
    [9223372036854775807n, 'western', '92,233,720,368,547,758.07'],
    [-9223372036854775808n, 'indian', '-92,23,37,20,36,85,47,758.08'],
  ];
  for (const [paise, grouping, text] of cases) assert.equal(formatMoney(paise, grouping), text, `${paise} ${grouping}`);
});

test('formatMoney uses the loaded profile, Indian grouping before any is loaded', () => {
  const saved = pageState.profile;
  try {
    pageState.profile = null;
    assert.equal(formatMoney(123456789), '12,34,567.89');
    pageState.profile = { grouping: 'western' };
    assert.equal(formatMoney(123456789), '1,234,567.89');
  } finally {
    pageState.profile = saved;
  }
});

test('parseMoney reads paise, or null for what is not an amount', () => {
  const cases = [
    ['3.5', 350],
    ['1,2.5', 1250],
    ['1.2', 120],
    ['1.999', null],
    ['', 0],
    ['   ', 0],
    [' 12 ', 1200],
    ['-2,345.67', -234567],
    ['98,76,543.21', 987654321],
    ['5.', 500],
    ['0.05', 5],
    ['-0', 0],
    ['-', null],
    ['.5', null],
    ['1.2.3', null],
    ['+5', null],
    ['1 000', null],
    ['12abc', null],
    ['1e3', null],
    ['99999999999999999999', null],
  ];
  for (const [text, paise] of cases) assert.equal(parseMoney(text), paise, JSON.stringify(text));
  assert.equal(Object.is(parseMoney('-0'), -0), false);
});

test('readMoney counts a text that is not an amount as 0', () => {
  assert.equal(readMoney('1.999'), 0);
  assert.equal(readMoney('abc'), 0);
  assert.equal(readMoney('12.30'), 1230);
});

test('parseQty reads thousandths of unsigned quantities', () => {
  const cases = [
    ['1.25', 1250],
    ['2', 2000],
    ['0.005', 5],
    [' 3 ', 3000],
    ['1.', 1000],
    ['.5', 500],
    ['1.2345', null],
    ['-1', null],
    ['1,5', null],
    ['+1', null],
    ['', null],
    ['.', null],
    ['abc', null],
  ];
  for (const [text, qty] of cases) assert.equal(parseQty(text), qty, JSON.stringify(text));
});

test('formatQty drops trailing zeros and whole-unit decimals', () => {
  const cases = [
    [2000, '2'],
    [1250, '1.25'],
    [5, '0.005'],
    [0, '0'],
    [1500, '1.5'],
    [-1250, '-1.25'],
    [12345000, '12345'],
  ];
  for (const [qty, text] of cases) assert.equal(formatQty(qty), text, String(qty));
});

test('formatPercent shows basis points as a percent', () => {
  const cases = [
    [1800, '18%'],
    [250, '2.5%'],
    [0, '0%'],
    [1, '0.01%'],
    [10000, '100%'],
    [-50, '-0.5%'],
  ];
  for (const [bp, text] of cases) assert.equal(formatPercent(bp), text, String(bp));
});

test('formatDate, monthStart and stateName', () => {
  assert.equal(formatDate('2026-04-09'), '09-04-2026');
  assert.equal(formatDate('2026-04-09 17:30:05'), '09-04-2026');
  assert.equal(formatDate(''), '');
  assert.equal(formatDate(null), '');
  assert.equal(formatDate(undefined), '');
  assert.equal(monthStart('2026-04-29'), '2026-04-01');
  const states = [['27', 'Maharashtra'], ['29', 'Karnataka']];
  assert.equal(stateName('29', states), 'Karnataka');
  assert.equal(stateName('99', states), '99');
  assert.equal(stateName('27', []), '27');
});

test('escapeHtml escapes the five markup characters and shows nothing for no value', () => {
  const cases = [
    [`<b class="x">Tom & Jerry's</b>`, '&lt;b class=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;'],
    ['&amp;', '&amp;amp;'],
    ['plain text', 'plain text'],
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
  ];
  for (const [value, text] of cases) assert.equal(escapeHtml(value), text, String(value));
});
