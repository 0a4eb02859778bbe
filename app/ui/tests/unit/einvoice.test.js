import { test } from 'node:test';
import assert from 'node:assert/strict';
import { einvoiceDistance, einvoiceName, einvoiceOffered } from '../../src/einvoice.js';

test('the e-invoice is offered for a final B2B bill of an Indian GST shop to users with reports', () => {
  const bill = { status: 'final', customer_gstin: '29AAGCK4321Q1Z1' };
  const india = { india_gst: true };
  const can = { reports: true };
  assert.equal(einvoiceOffered(bill, india, can), true);
  assert.equal(einvoiceOffered({ ...bill, status: 'cancelled' }, india, can), false);
  assert.equal(einvoiceOffered({ ...bill, customer_gstin: '' }, india, can), false);
  assert.equal(einvoiceOffered(bill, { india_gst: false }, can), false);
  assert.equal(einvoiceOffered(bill, india, { reports: false }), false);
  assert.equal(einvoiceOffered(bill, null, {}), false);
});

test('the file is named by the bill number without its slashes; the distance is whole km or 0', () => {
  assert.equal(einvoiceName('S1/2526/00001'), 'einvoice-S1-2526-00001.json');
  assert.equal(einvoiceName('INV-7'), 'einvoice-INV-7.json');
  const cases = [
    ['12', 12],
    [' 250 ', 250],
    ['0', 0],
    ['', 0],
    ['12 km', 0],
    ['12.5', 0],
    ['-3', 0],
    ['abc', 0],
  ];
  for (const [text, km] of cases) assert.equal(einvoiceDistance(text), km, JSON.stringify(text));
});
