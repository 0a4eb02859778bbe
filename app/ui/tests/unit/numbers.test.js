import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseMoney, parsePercent, parseWhole, percentText, readNumber, unitsText } from '../../src/format.js';

test('strict number fields: empty reads as the field says, a typo names the field', () => {
  const cases = [
    // [kind, label, text, empty, outcome]
    ['money', 'Selling price', '99.9', 0, { value: 9990 }],
    ['money', 'Selling price', '99.9O', 0, { error: 'Selling price: not an amount' }],
    ['money', 'Selling price', '', 0, { value: 0 }],
    ['money', 'Price', '  ', null, { value: null }],
    ['money', 'Price', '12O', null, { error: 'Price: not an amount' }],
    ['money', 'Paid now', '1,250.50', 0, { value: 125050 }],
    ['money', 'MRP', '1.999', 0, { error: 'MRP: not an amount' }],
    ['qty', 'Holds (base units)', '12', 0, { value: 12000 }],
    ['qty', 'Reorder level', '2.5', 0, { value: 2500 }],
    ['qty', 'Qty', '', 0, { value: 0 }],
    ['qty', 'Qty', '-1', 0, { error: 'Qty: not a quantity' }],
    ['qty', 'Qty', '1,5', 0, { error: 'Qty: not a quantity' }],
    ['percent', 'GST rate %', '18', 0, { value: 1800 }],
    ['percent', 'GST rate %', '18%', 0, { error: 'GST rate %: not a number' }],
    ['percent', 'Tax %', '', 0, { value: 0 }],
    ['whole', 'Warranty (months)', '12', 0, { value: 12 }],
    ['whole', 'Warranty (months)', '1.5', 0, { error: 'Warranty (months): not a number' }],
    ['whole', 'Warranty (months)', '', 0, { value: 0 }],
  ];
  for (const [kind, label, text, empty, outcome] of cases)
    assert.deepEqual(readNumber(kind, label, text, empty), outcome, `${kind} ${JSON.stringify(text)}`);
});

test('a typed percent is read exactly on its digits, halves away from zero', () => {
  const cases = [
    ['18', 1800],
    ['2.5', 250],
    [' 12.75 ', 1275],
    // Number('0.285') * 100 is 28.499999999999996.
    ['0.285', 29],
    ['0.284', 28],
    ['1.005', 101],
    ['-0.285', -29],
    ['5.', 500],
    ['.5', 50],
    ['0', 0],
    ['', 0],
    ['.', null],
    ['-', null],
    ['1.2.3', null],
    ['18%', null],
    ['+5', null],
    ['1e2', null],
    ['1,5', null],
  ];
  for (const [text, bp] of cases) assert.equal(parsePercent(text), bp, JSON.stringify(text));
});

test('whole numbers are digits only', () => {
  const cases = [
    ['12', 12],
    [' 7 ', 7],
    ['', 0],
    ['-1', null],
    ['1.0', null],
    ['1 2', null],
    ['0x10', null],
  ];
  for (const [text, n] of cases) assert.equal(parseWhole(text), n, JSON.stringify(text));
});

test('editing formats: money in units without trailing zeros, percents as their number', () => {
  const money = [
    [120000, '1200'],
    [1250, '12.5'],
    [1205, '12.05'],
    [99, '0.99'],
    [0, '0'],
    [-4550, '-45.5'],
    [9007199254740993n, '90071992547409.93'],
  ];
  for (const [paise, text] of money) {
    assert.equal(unitsText(paise), text, String(paise));
    // What a field shows reads back as the same amount.
    if (typeof paise === 'number') assert.equal(parseMoney(text), paise, text);
  }
  const percents = [
    [1800, '18'],
    [250, '2.5'],
    [0, '0'],
    [1, '0.01'],
  ];
  for (const [bp, text] of percents) assert.equal(percentText(bp), text, String(bp));
});
