import { test } from 'node:test';
import assert from 'node:assert/strict';
import { invoiceHtml, invoiceTitle, printClass, receiptCols } from '../../src/screens/receipts.js';
import { refundOptions, returnLines, returnSavedText } from '../../src/screens/returns.js';
import { billViewActions } from '../../src/screens/bills.js';
import { pageState } from '../../src/state.js';

const INDIA = { india_gst: true, tax_id_label: 'GSTIN', tax_name: 'GST', symbol: '₹', grouping: 'indian' };
const UAE = { india_gst: false, tax_id_label: 'TRN', tax_name: 'VAT', symbol: 'AED ', grouping: 'western' };
const SETTINGS = { shop_name: 'Kirana & Sons', address: 'Shop road\nBengaluru', tax_id: '29ABCDE1234F1ZW', receipt_footer: 'Thank you\nVisit again' };

function line(extra = {}) {
  return {
    id: 40,
    name: 'Rice 5kg',
    hsn: '1006',
    batch_no: '',
    expiry: '',
    serial: '',
    qty: 2000,
    returned_qty: 0,
    unit: 'bag',
    price: 25000,
    discount: 1000,
    taxable: 49000,
    tax_bp: 500,
    cgst: 1225,
    sgst: 1225,
    igst: 0,
    cess: 0,
    total: 51450,
    ...extra,
  };
}

function bill(extra = {}) {
  return {
    id: 6,
    number: 'S1/2526/0006',
    kind: 'sale',
    status: 'final',
    date: '2025-04-01',
    outlet_id: 1,
    tax_mode: 'intra_state',
    customer_id: null,
    customer_name: '',
    customer_gstin: '',
    place_of_supply: '29',
    original_number: '',
    taxable: 49000,
    cgst: 1225,
    sgst: 1225,
    igst: 0,
    cess: 0,
    round_off: -50,
    total: 51400,
    lines: [line()],
    payments: [{ mode: 'cash', amount: 51400, reference: '' }],
    ...extra,
  };
}

test('the invoice is titled by the kind of bill and the tax charged', () => {
  const cases = [
    [bill(), INDIA, 'Tax Invoice'],
    [bill({ tax_mode: 'no_tax' }), INDIA, 'Bill of Supply'],
    [bill({ tax_mode: 'no_tax' }), UAE, 'Tax Invoice'],
    [bill({ kind: 'return', original_number: 'S1/2526/0002' }), INDIA, 'Credit Note'],
    [bill({ kind: 'return', tax_mode: 'no_tax' }), INDIA, 'Credit Note'],
  ];
  for (const [b, profile, title] of cases) {
    assert.equal(invoiceTitle(b, profile), title);
    assert.match(invoiceHtml(b, SETTINGS, undefined, profile), new RegExp(`<h1>${title}</h1>`));
  }
  const credit = invoiceHtml(bill({ kind: 'return', original_number: 'S1/2526/0002' }), SETTINGS, undefined, INDIA);
  assert.match(credit, /<div>Against S1\/2526\/0002<\/div>/);
  assert.doesNotMatch(invoiceHtml(bill(), SETTINGS, undefined, INDIA), /Against/);
});

test('the invoice takes the outlet\'s address and GSTIN, else the shop\'s', () => {
  const withOwn = { id: 1, address: 'Branch lane', gstin: '29BBBBB2222B1Z3' };
  const without = { id: 1, address: '', gstin: '' };
  const cases = [
    [withOwn, SETTINGS, 'Branch lane', 'GSTIN: 29BBBBB2222B1Z3'],
    [without, SETTINGS, 'Shop road<br>Bengaluru', 'GSTIN: 29ABCDE1234F1ZW'],
    [undefined, SETTINGS, 'Shop road<br>Bengaluru', 'GSTIN: 29ABCDE1234F1ZW'],
  ];
  for (const [outlet, settings, address, taxId] of cases) {
    const html = invoiceHtml(bill(), settings, outlet, INDIA);
    assert.ok(html.includes(`<div>${address}</div>`), address);
    assert.ok(html.includes(`<div>${taxId}</div>`), taxId);
  }
  // A shop without a tax id prints no tax id line, even for an outlet with one.
  assert.doesNotMatch(invoiceHtml(bill(), { ...SETTINGS, tax_id: '' }, withOwn, INDIA), /GSTIN:/);
  const uae = invoiceHtml(bill({ igst: 2450, cgst: 0, sgst: 0 }), SETTINGS, withOwn, UAE);
  assert.match(uae, /<div>TRN: 29BBBBB2222B1Z3<\/div>/);
  assert.match(uae, /<tr><td>VAT<\/td><td class="r">24.50<\/td><\/tr>/);
  assert.doesNotMatch(uae, /<th>HSN<\/th>/);
});

test('the invoice names the buyer and lists each line with its own taxes and the bill\'s totals', () => {
  const saved = pageState.states;
  try {
    pageState.states = [['29', 'Karnataka']];
    const html = invoiceHtml(
      bill({
        customer_name: 'Asha <Traders>',
        customer_gstin: '29AAAAA1111A1Z5',
        lines: [line({ batch_no: 'B7', expiry: '2026-03-31', serial: 'SN1', cess: 100, total: 51550 })],
      }),
      SETTINGS,
      undefined,
      INDIA,
    );
    assert.match(html, /<b>Bill to:<\/b> Asha &lt;Traders&gt; · GSTIN 29AAAAA1111A1Z5 · Place of supply: Karnataka \(29\)/);
    assert.match(html, /<h1>Kirana &amp; Sons<\/h1>/);
    assert.match(html, /<td>Rice 5kg<br>Batch B7 exp 31-03-2026<br>S\/N SN1<\/td><td>1006<\/td>/);
    // Tax of the line: CGST + SGST + IGST + cess.
    assert.match(html, /<td class="r">5%<\/td><td class="r">25.50<\/td><td class="r">515.50<\/td>/);
    assert.match(html, /<tr><td>CGST<\/td><td class="r">12.25<\/td><\/tr><tr><td>SGST<\/td>/);
    assert.match(html, /<tr><td>Round off<\/td><td class="r">-0.50<\/td><\/tr>/);
    assert.match(html, /<tr><td><b>Total<\/b><\/td><td class="r"><b>₹514.00<\/b><\/td><\/tr>/);
    assert.doesNotMatch(html, /Cess<\/td>/);
    assert.match(html, /<p>Thank you<br>Visit again<\/p>/);
    assert.match(html, /For Kirana &amp; Sons<br><br>Authorised signatory/);
    const walkIn = invoiceHtml(bill(), SETTINGS, undefined, UAE);
    assert.match(walkIn, /<b>Bill to:<\/b> Cash customer<\/p>/);
  } finally {
    pageState.states = saved;
  }
});

test('receipts are 32 columns on 58 mm paper and 48 otherwise; the print area is classed by paper', () => {
  const cases = [
    ['58', 32, 'w58'],
    ['80', 48, 'w80'],
    ['a4', 48, ''],
    [undefined, 48, 'w80'],
  ];
  for (const [width, cols, cls] of cases) {
    assert.equal(receiptCols(width), cols, String(width));
    assert.equal(printClass(width), cls, String(width));
  }
});

test('a refund goes to the customer\'s account only when the bill has a customer', () => {
  const walkIn = [
    ['voucher', 'Store credit (exchange)'],
    ['cash', 'Cash'],
    ['upi', 'UPI'],
    ['card', 'Card'],
  ];
  assert.deepEqual(refundOptions(bill()), walkIn);
  assert.deepEqual(refundOptions(bill({ customer_id: 3 })), [...walkIn, ['credit', 'Customer account']]);
});

test('return quantities read strictly; an empty field returns nothing of its line', () => {
  const lines = [line({ id: 40 }), line({ id: 41, name: 'Soap' }), line({ id: 42, name: 'Tea' })];
  const cases = [
    [{ 40: '1', 41: '', 42: '0.5' }, { lines: [{ line_id: 40, qty: 1000 }, { line_id: 42, qty: 500 }] }],
    [{ 40: '', 41: ' ', 42: '0' }, { lines: [] }],
    [{ 40: '1', 41: '1,5', 42: '1' }, { error: 'Soap: not a quantity' }],
    [{ 40: '-1' }, { error: 'Rice 5kg: not a quantity' }],
    // A line without a field (nothing left to return) is passed over.
    [{ 41: '2' }, { lines: [{ line_id: 41, qty: 2000 }] }],
  ];
  for (const [typed, outcome] of cases) assert.deepEqual(returnLines(lines, typed), outcome, JSON.stringify(typed));
});

test('a saved return says how it was refunded', () => {
  assert.equal(
    returnSavedText({ number: 'R1/2526/0001', total: 25725, store_credit_code: 'R1/2526/0001', payments: [{ mode: 'voucher' }] }),
    'Return R1/2526/0001 saved. Store credit R1/2526/0001: 257.25 (use it in the payment box).',
  );
  assert.equal(
    returnSavedText({ number: 'R1/2526/0002', total: 5000, store_credit_code: null, payments: [{ mode: 'upi' }] }),
    'Return R1/2526/0002 saved. Refund 50.00 by upi.',
  );
});

test('the bill view offers a return only on a final sale and cancelling only with the right', () => {
  const cases = [
    [bill(), { cancel: true }, { returnItems: true, cancel: true }],
    [bill(), { cancel: false }, { returnItems: true, cancel: false }],
    [bill({ status: 'cancelled' }), { cancel: true }, { returnItems: false, cancel: false }],
    [bill({ kind: 'return' }), { cancel: true }, { returnItems: false, cancel: true }],
  ];
  for (const [b, can, actions] of cases) assert.deepEqual(billViewActions(b, can), actions);
});
