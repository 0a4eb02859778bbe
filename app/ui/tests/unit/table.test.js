import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renderTable, toCsv } from '../../src/table.js';
import { formatMoney } from '../../src/format.js';

const columns = [
  ['name', 'Name'],
  ['n:qty', 'Qty'],
  ['n:total', 'Total', (r) => `<b>${formatMoney(r.total, 'indian')}</b>`],
];

test('renderTable escapes fields, right-aligns numeric columns and numbers the rows', () => {
  const html = renderTable(columns, [{ name: '<Soap & Co>', qty: 2, total: 12345 }, { name: 'Tea', qty: 1, total: 50 }]);
  assert.match(html, /^<table class="t">/);
  assert.match(html, /<th>Name<\/th><th class="n">Qty<\/th><th class="n">Total<\/th>/);
  assert.match(html, /<tr data-i="0"><td>&lt;Soap &amp; Co&gt;<\/td><td class="n">2<\/td><td class="n"><b>123.45<\/b><\/td><\/tr>/);
  assert.match(html, /<tr data-i="1">/);
  assert.doesNotMatch(html, /<Soap/);
});

test('renderTable without rows shows one muted row across all columns', () => {
  for (const rows of [[], null, undefined]) {
    const html = renderTable(columns, rows);
    assert.match(html, /<tbody><tr class="none"><td colspan="3">Nothing to show\.<\/td><\/tr><\/tbody>/);
  }
});

test('renderTable options: clickable rows, row classes and a footer by column key', () => {
  const rows = [{ name: 'A', qty: 1, total: 1, cancelled: true }, { name: 'B', qty: 2, total: 2 }];
  const html = renderTable(columns, rows, {
    click: true,
    rowClass: (r) => (r.cancelled ? 'cancel' : ''),
    foot: { name: 'Total', 'n:total': '3.00' },
  });
  assert.match(html, /<tr data-i="0" class="click cancel">/);
  assert.match(html, /<tr data-i="1" class="click">/);
  assert.match(html, /<tfoot><tr><td>Total<\/td><td class="n"><\/td><td class="n">3\.00<\/td><\/tr><\/tfoot>/);
});

test('toCsv quotes every field, doubles quotes and ends without a line feed', () => {
  const cols = [['code', 'Code'], ['n:price', 'Price (paise)'], ['note', 'Note']];
  const rows = [
    { code: 'A1', price: 12345, note: 'say "hi", ok' },
    { code: 'B2', price: 0 },
    { code: 'C3', price: -5, note: 'two\nlines' },
  ];
  assert.equal(
    toCsv(rows, cols),
    '"Code","Price (paise)","Note"\n"A1","12345","say ""hi"", ok"\n"B2","0",""\n"C3","-5","two\nlines"',
  );
  assert.equal(toCsv([], cols), '"Code","Price (paise)","Note"');
});
