import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatMoney } from '../../src/format.js';
import {
  entryEstimate,
  lineEstimate,
  newPurchaseLine,
  purchaseInput,
  supplierRecord,
  variantName,
  yearStart,
} from '../../src/screens/purchases.js';

const item = {
  id: 4,
  name: 'Basmati',
  unit: 'kg',
  cost: 4500,
  tax_bp: 500,
  mrp: 0,
  track_batches: true,
  units: [{ unit: 'bag', factor: 25000, price: null, barcode: '' }],
  variants: [
    { id: 8, size: '5kg', colour: '', active: true },
    { id: 9, size: '', colour: 'Brown', active: true },
    { id: 10, size: 'L', colour: 'Red', active: true },
  ],
};

const line = (texts) => ({ ...newPurchaseLine(item), ...texts });

test('a new line starts with one base unit at the cost, the item\'s rate and MRP', () => {
  assert.deepEqual(newPurchaseLine(item), {
    item_id: 4,
    variant_id: null,
    name: 'Basmati',
    base_unit: 'kg',
    units: ['bag'],
    track_batches: true,
    qty: '1',
    unit: '',
    rate: '45',
    disc: '',
    tax: '5',
    batch: '',
    expiry: '',
    mrp: '',
    sell: '',
  });
  const priced = newPurchaseLine({ ...item, cost: 0, mrp: 12550, tax_bp: 250 }, 8);
  assert.deepEqual([priced.rate, priced.mrp, priced.tax, priced.variant_id], ['', '125.5', '2.5', 8]);
  assert.equal(variantName(item, 8), 'Basmati (5kg)');
  assert.equal(variantName(item, 9), 'Basmati (Brown)');
  assert.equal(variantName(item, 10), 'Basmati (L / Red)');
  assert.equal(variantName(item, null), 'Basmati');
});

test('the line estimate rounds the base and its tax half away from zero', () => {
  const cases = [
    // qty, rate, disc, tax, total in paise
    ['10', '45', '', '5', 47250],
    ['10', '45.00', '', '5', 47250],
    // 0.333 × 0.15 = 0.04995 → 5 paise; 5 × 2.5 % = 0.125 → 0
    ['0.333', '0.15', '', '2.5', 5],
    // 1 × 0.50 at 2.5 % = 1.25 paise of tax → 1
    ['1', '0.5', '', '2.5', 51],
    // 1 × 0.60 at 2.5 % = 1.5 paise of tax → 2
    ['1', '0.6', '', '2.5', 62],
    // A discount above the gross: base -0.60, tax -1.5 paise → -2, not -1.
    ['1', '0.4', '1', '2.5', -62],
    ['1', '10', '20', '5', -1050],
    // Fields that do not read count as 0 in the estimate.
    ['x', '45', '', '5', 0],
    ['2', '45', 'abc', '5', 9450],
    ['2', '45', '', '5%', 9000],
    ['', '', '', '', 0],
  ];
  for (const [qty, rate, disc, tax, total] of cases)
    assert.equal(lineEstimate(line({ qty, rate, disc, tax })), BigInt(total), `${qty} × ${rate} - ${disc} @ ${tax}`);
  assert.equal(formatMoney(lineEstimate(line({ qty: '10', rate: '45' }))), '472.50');
});

test('the estimate stays exact where quantity times rate passes 2^53', () => {
  // 12345679 thousandths × 9876543210 paise = 121932632100289590.
  const big = line({ qty: '12345.679', rate: '98765432.1', tax: '18' });
  assert.equal(lineEstimate(big), 143880505878342n);
  assert.equal(entryEstimate([big, line({ qty: '10', rate: '45' })]), 143880505925592n);
});

const header = {
  kind: 'purchase',
  outlet_id: 2,
  counter: '1',
  supplier_id: 3,
  supplier_invoice: 'INV-77',
  date: '2026-03-14',
  paid: '100',
  paid_mode: 'upi',
};

test('the purchase sent: base unit as "", extra units by name, no cess, empty sell price as null', () => {
  const lines = [
    line({ qty: '2', unit: 'bag', rate: '1000', disc: '50', tax: '2.5', batch: 'B1', expiry: '2027-01', mrp: '60', sell: '' }),
    { ...newPurchaseLine(item, 9), qty: '1.5', rate: '45', tax: '5', sell: '55.5' },
  ];
  assert.deepEqual(purchaseInput(header, lines), {
    purchase: {
      kind: 'purchase',
      outlet_id: 2,
      counter: '1',
      supplier_id: 3,
      supplier_invoice: 'INV-77',
      date: '2026-03-14',
      paid: 10000,
      paid_mode: 'upi',
      lines: [
        { item_id: 4, variant_id: null, batch_no: 'B1', expiry: '2027-01', mrp: 6000, unit: 'bag', qty: 2000, rate: 100000, discount: 5000, tax_bp: 250, cess_bp: null, sell_price: null },
        { item_id: 4, variant_id: 9, batch_no: '', expiry: '', mrp: 0, unit: '', qty: 1500, rate: 4500, discount: 0, tax_bp: 500, cess_bp: null, sell_price: 5550 },
      ],
    },
  });
});

test('no supplier, or a field that does not read, sends nothing', () => {
  const good = line({ qty: '2', rate: '45' });
  const cases = [
    [{ supplier_id: 0 }, [good], { error: 'Choose the supplier' }],
    [{}, [good, line({ qty: '2 kg' })], { error: 'Qty: not a quantity', line: 1, field: 'qty' }],
    [{}, [line({ rate: '45,5.1.2' })], { error: 'Rate (before tax): not an amount', line: 0, field: 'rate' }],
    [{}, [line({ disc: '5%' })], { error: 'Disc.: not an amount', line: 0, field: 'disc' }],
    [{}, [line({ tax: '0.285x' })], { error: 'Tax %: not a number', line: 0, field: 'tax' }],
    [{}, [line({ mrp: '6O' })], { error: 'MRP: not an amount', line: 0, field: 'mrp' }],
    [{}, [line({ sell: 'n/a' })], { error: 'New sell price: not an amount', line: 0, field: 'sell' }],
    [{ paid: '1OO' }, [good], { error: 'Paid now: not an amount', field: 'paid' }],
  ];
  for (const [changes, lines, outcome] of cases)
    assert.deepEqual(purchaseInput({ ...header, ...changes }, lines), outcome, JSON.stringify(changes));
  // Empty fields read as the form says: no quantity is 0 (the program
  // refuses it), no payment is 0.
  const { purchase } = purchaseInput({ ...header, paid: '' }, [line({ qty: '', tax: '' })]);
  assert.deepEqual([purchase.paid, purchase.lines[0].qty, purchase.lines[0].tax_bp], [0, 0, 0]);
});

test('a supplier keeps what the editor does not show; a new one is active with its opening balance', () => {
  const form = { name: 'Mehta Traders', phone: '98450', gstin: '', address: 'Market Rd', opening_due: 250000 };
  assert.deepEqual(supplierRecord(null, form), { ...form, id: 0, active: true });
  const existing = { id: 5, code: 'V0005', name: 'Old', state_code: '29', active: false, due: 900 };
  const saved = supplierRecord(existing, form);
  assert.deepEqual(saved, { ...existing, ...form, opening_due: 0 });
});

test('recent purchases run from the first of January of today\'s year', () => {
  assert.equal(yearStart('2026-03-14'), '2026-01-01');
  assert.equal(yearStart('2025-12-31'), '2025-01-01');
});
