import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  countText,
  discountAnswer,
  discountPrefill,
  draftOf,
  lineDetails,
  placeLine,
  qtyPrefix,
  resetBill,
  searchAsYouType,
  takeDraft,
} from '../../src/screens/till.js';
import { fillAmount, payStatus, paymentsOf, quickCash, readPayAmounts, shownFields } from '../../src/screens/payment.js';
import { heldAt, recallNote } from '../../src/screens/held.js';

const DRAFT_KEYS = [
  'outlet_id',
  'counter',
  'date',
  'customer_id',
  'customer_name',
  'customer_phone',
  'customer_gstin',
  'place_of_supply',
  'lines',
  'bill_discount',
  'bill_discount_bp',
  'payments',
  'note',
  'rx_ref',
];

test('draftOf sends the bill as the program reads a draft, with exactly its fourteen keys', () => {
  const state = resetBill({});
  placeLine(state, { item_id: 4, qty: 2000 });
  state.customer = { id: 9, name: 'Asha', phone: '98450', due: 0, points: 0, price_list_id: null };
  state.bill_discount_bp = 1000;
  state.rx_ref = 'Dr Rao';
  state.sel = 0;
  state.nextQty = 3000;
  state.quote = { total: 1 };
  state.err = 'old';
  const payments = [{ mode: 'cash', amount: 500, reference: '' }];
  const draft = draftOf(payments, state, { outlet: 2, counter: '3', today: '2025-04-01' });
  assert.deepEqual(Object.keys(draft), DRAFT_KEYS);
  assert.deepEqual(draft, {
    outlet_id: 2,
    counter: '3',
    date: '2025-04-01',
    customer_id: 9,
    customer_name: '',
    customer_phone: '',
    customer_gstin: '',
    place_of_supply: '',
    lines: [{ item_id: 4, variant_id: null, batch_id: null, unit: '', qty: 2000, price: null, discount_bp: 0, discount: 0, serial: '' }],
    bill_discount: 0,
    bill_discount_bp: 1000,
    payments,
    note: '',
    rx_ref: 'Dr Rao',
  });
  // A walk-in bill names no customer; later changes to the bill do not
  // reach a draft already sent.
  state.customer = null;
  const walkIn = draftOf([], state, { outlet: 1, counter: '1', today: '' });
  assert.equal(walkIn.customer_id, null);
  state.lines[0].qty = 9000;
  assert.equal(draft.lines[0].qty, 2000);
});

test('an item joins the line holding it, unless that line is priced by hand, has a serial or the item is loose', () => {
  const base = () => {
    const state = resetBill({});
    placeLine(state, { item_id: 1, qty: 1000 });
    placeLine(state, { item_id: 2, variant_id: 20, qty: 1000 });
    placeLine(state, { item_id: 3, unit: 'box', qty: 1000 });
    return state;
  };
  const cases = [
    ['same item', (s) => s, { item_id: 1, qty: 3000 }, 0, 3],
    ['same variant', (s) => s, { item_id: 2, variant_id: 20, qty: 1000 }, 1, 3],
    ['another variant', (s) => s, { item_id: 2, variant_id: 21, qty: 1000 }, 3, 4],
    ['the item without its variant', (s) => s, { item_id: 2, qty: 1000 }, 3, 4],
    ['same extra unit', (s) => s, { item_id: 3, unit: 'box', qty: 1000 }, 2, 3],
    ['the base unit of a line sold by the box', (s) => s, { item_id: 3, qty: 1000 }, 3, 4],
    ['a line at its own price', (s) => ((s.lines[0].price = 500), s), { item_id: 1, qty: 1000 }, 3, 4],
    ['a line with a serial', (s) => ((s.lines[0].serial = 'IMEI1'), s), { item_id: 1, qty: 1000 }, 3, 4],
    ['a loose item', (s) => s, { item_id: 1, qty: 1250, loose: true }, 3, 4],
  ];
  for (const [name, prepare, add, selected, count] of cases) {
    const state = prepare(base());
    assert.equal(placeLine(state, add), selected, name);
    assert.equal(state.sel, selected, name);
    assert.equal(state.lines.length, count, name);
    assert.equal(state.lines[selected].qty, count === 3 ? 1000 + add.qty : add.qty, name);
  }
});

test('a quantity prefix is digits with at most three decimals and a star', () => {
  const cases = [
    ['3*', { qty: 3000, rest: '' }],
    ['1.5*', { qty: 1500, rest: '' }],
    ['3*Milk', { qty: 3000, rest: 'Milk' }],
    ['2* 8901234567890 ', { qty: 2000, rest: '8901234567890' }],
    ['0.125*', { qty: 125, rest: '' }],
    ['1.2345*', null],
    ['3', null],
    ['*3', null],
    ['-1*', null],
    ['Milk*2', null],
  ];
  for (const [text, outcome] of cases) assert.deepEqual(qtyPrefix(text), outcome, text);
});

test('a discount answer is a percent in basis points or an amount in paise, never both', () => {
  const cases = [
    ['10%', { bp: 1000, amount: 0 }],
    ['2.5%', { bp: 250, amount: 0 }],
    [' 12.345 %', { bp: 1235, amount: 0 }],
    ['50', { bp: 0, amount: 5000 }],
    ['1,250.50', { bp: 0, amount: 125050 }],
    ['', { bp: 0, amount: 0 }],
    ['x%', { bp: 0, amount: 0 }],
    ['%', { bp: 0, amount: 0 }],
    ['abc', { bp: 0, amount: 0 }],
  ];
  for (const [text, outcome] of cases) assert.deepEqual(discountAnswer(text), outcome, text);
  assert.equal(discountPrefill(250, 0), '2.5%');
  assert.equal(discountPrefill(0, 5000), '50.00');
  assert.equal(discountPrefill(0, 0), '');
});

test('quick cash offers the due and the due rounded up to 100, 500 and 2,000, each once', () => {
  const cases = [
    [43750, [43750, 50000, 200000]],
    [50000, [50000, 200000]],
    [200000, [200000]],
    [123456, [123456, 130000, 150000, 200000]],
    [250001, [250001, 260000, 300000, 400000]],
    [0, [0]],
  ];
  for (const [due, values] of cases) assert.deepEqual(quickCash(due), values, `${due}`);
});

test('payments are saved upi, card, credit, points, store credit, then cash; no amount pays all in cash', () => {
  const zero = { cash: 0, upi: 0, card: 0, credit: 0, points: 0, voucher: 0 };
  const refs = { ref: ' TXN9 ', code: ' R1/0001 ' };
  const cases = [
    ['nothing entered', {}, 43750, [{ mode: 'cash', amount: 43750, reference: '' }]],
    ['cash above the due', { cash: 50000 }, 43750, [{ mode: 'cash', amount: 50000, reference: '' }]],
    ['UPI only, no cash', { upi: 43750 }, 43750, [{ mode: 'upi', amount: 43750, reference: 'TXN9' }]],
    [
      'every tender',
      { cash: 100, upi: 200, card: 300, credit: 400, points: 500, voucher: 600 },
      2100,
      [
        { mode: 'upi', amount: 200, reference: 'TXN9' },
        { mode: 'card', amount: 300, reference: 'TXN9' },
        { mode: 'credit', amount: 400, reference: '' },
        { mode: 'points', amount: 500, reference: '' },
        { mode: 'voucher', amount: 600, reference: 'R1/0001' },
        { mode: 'cash', amount: 100, reference: '' },
      ],
    ],
    ['a part by card and no cash', { card: 10000 }, 43750, [{ mode: 'card', amount: 10000, reference: 'TXN9' }]],
  ];
  for (const [name, amounts, due, payments] of cases) assert.deepEqual(paymentsOf({ ...zero, ...amounts }, refs, due), payments, name);
});

test('the payment status and the Alt fills are sums and differences of the typed amounts', () => {
  const a = (x) => ({ cash: 0, upi: 0, card: 0, credit: 0, points: 0, voucher: 0, ...x });
  const cases = [
    [43750, a({}), 'Still to pay 437.50'],
    [43750, a({ cash: 50000 }), 'Change to give 62.50'],
    [43750, a({ cash: 43750 }), 'Fully paid'],
    [43750, a({ upi: 10000, cash: 30000 }), 'Still to pay 37.50'],
    [43750, a({ upi: 50000 }), 'Fully paid'],
    [43750, a({ upi: 50000, cash: 1000 }), 'Change to give 10.00'],
  ];
  for (const [due, amounts, text] of cases) assert.equal(payStatus(due, amounts), text, JSON.stringify(amounts));
  assert.equal(fillAmount('cash', 43750, a({ upi: 10000, cash: 99 })), 33750);
  assert.equal(fillAmount('upi', 43750, a({ upi: 10000, card: 3750 })), 40000);
  assert.equal(fillAmount('card', 43750, a({ upi: 50000 })), 0);
});

test('payment fields read strictly; those not shown count as 0', () => {
  const walkIn = shownFields(null);
  assert.deepEqual(walkIn.map((f) => f.label), ['Cash given', 'UPI', 'Card', 'Store credit']);
  const withPoints = shownFields({ id: 1, points: 30 });
  assert.deepEqual(withPoints.map((f) => f.label), ['Cash given', 'UPI', 'Card', 'Credit / udhaar', 'Points', 'Store credit']);
  assert.deepEqual(shownFields({ id: 1, points: 0 }).map((f) => f.key), ['cash', 'upi', 'card', 'credit', 'voucher']);

  const cases = [
    [walkIn, { cash: '500', upi: '' }, { amounts: { cash: 50000, upi: 0, card: 0, credit: 0, points: 0, voucher: 0 } }],
    [walkIn, { cash: '5OO' }, { error: 'Cash given: not an amount', key: 'cash' }],
    [walkIn, { upi: '1.999' }, { error: 'UPI: not an amount', key: 'upi' }],
    [walkIn, { voucher: 'R1' }, { error: 'Store credit: not an amount', key: 'voucher' }],
    [withPoints, { credit: '1O' }, { error: 'Credit / udhaar: not an amount', key: 'credit' }],
    [withPoints, { points: 'x' }, { error: 'Points: not an amount', key: 'points' }],
    // A field the dialog does not show cannot stop a save.
    [walkIn, { credit: 'junk' }, { amounts: { cash: 0, upi: 0, card: 0, credit: 0, points: 0, voucher: 0 } }],
  ];
  for (const [fields, texts, outcome] of cases) assert.deepEqual(readPayAmounts(fields, texts), outcome, JSON.stringify(texts));
});

test('a line shows its batch, serial, warranty and prescription', () => {
  const cases = [
    [{ serial: 'SN42' }, { batch_no: 'B7', expiry: '2026-03-31', warranty_months: 12, rx_required: false }, 'Batch B7 exp 31-03-2026 · S/N SN42 · 12 months warranty'],
    [{ serial: '' }, { batch_no: '', expiry: '', warranty_months: 0, rx_required: true }, 'Prescription item'],
    [{ serial: '' }, { batch_no: 'B8', expiry: '', warranty_months: 0, rx_required: false }, 'Batch B8'],
    [{ serial: 'X' }, undefined, 'S/N X'],
    [{ serial: '' }, { batch_no: '', warranty_months: 0 }, ''],
  ];
  for (const [line, q, text] of cases) assert.equal(lineDetails(line, q), text, text);
  assert.equal(countText([{ qty: 2000 }, { qty: 1250 }]), '2 items · 3.25 qty');
  assert.equal(countText([]), '0 items · 0 qty');
});

test('a recalled draft replaces the bill and keeps its lines and details', () => {
  const state = resetBill({});
  placeLine(state, { item_id: 1, qty: 1000 });
  state.nextQty = 2000;
  const draft = {
    outlet_id: 9,
    counter: '7',
    date: '2020-01-01',
    customer_id: 5,
    customer_name: 'Ravi',
    customer_phone: '98450',
    customer_gstin: '',
    place_of_supply: '29',
    lines: [
      { batch_id: null, discount: 0, discount_bp: 500, item_id: 3, price: 1200, qty: 2000, serial: '', unit: '', variant_id: null },
      { batch_id: null, discount: 100, discount_bp: 0, item_id: 4, price: null, qty: 1000, serial: 'S1', unit: 'box', variant_id: 8 },
    ],
    bill_discount: 0,
    bill_discount_bp: 1000,
    payments: [],
    note: 'deliver',
    rx_ref: 'Dr Rao',
  };
  const customer = { id: 5, name: 'Ravi' };
  takeDraft(state, draft, customer);
  assert.equal(state.lines.length, 2);
  assert.deepEqual(state.lines[1], { item_id: 4, variant_id: 8, batch_id: null, unit: 'box', qty: 1000, price: null, discount_bp: 0, discount: 100, serial: 'S1' });
  assert.equal(state.sel, 1);
  assert.equal(state.nextQty, 0);
  assert.equal(state.customer, customer);
  const back = draftOf([], state, { outlet: 1, counter: '1', today: '2025-04-01' });
  assert.deepEqual(
    [back.outlet_id, back.counter, back.date, back.customer_id, back.place_of_supply, back.bill_discount_bp, back.note, back.rx_ref],
    [1, '1', '2025-04-01', 5, '29', 1000, 'deliver', 'Dr Rao'],
  );
  assert.deepEqual(back.lines[0], { item_id: 3, variant_id: null, batch_id: null, unit: '', qty: 2000, price: 1200, discount_bp: 500, discount: 0, serial: '' });
});

test('the scan box searches while typing only for names, and the recall list says what happens to the bill', () => {
  const cases = [
    ['Mi', true],
    ['M', false],
    [' 8901 ', false],
    ['3*', false],
    ['1.5*2', false],
    ['3*Milk', true],
    ['AB12', true],
  ];
  for (const [text, searched] of cases) assert.equal(searchAsYouType(text), searched, text);
  assert.equal(recallNote(false), 'Click a bill to bring it back.');
  assert.equal(recallNote(true), 'Click a bill to bring it back (the current bill will be held first).');
  assert.equal(heldAt('2025-04-01 14:05:09'), '01-04-2025 14:05');
});
