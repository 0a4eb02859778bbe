import { test } from 'node:test';
import assert from 'node:assert/strict';
import { customerRecord, phoneFromSearch, walkInOf } from '../../src/screens/customers.js';
import { readAmounts } from '../../src/format.js';

test('amount fields read strictly: an empty field is 0, a typo names its field', () => {
  const cases = [
    [[['Cash given', '500'], ['UPI', '']], { values: [50000, 0] }],
    [[['Cash given', '  '], ['UPI', undefined]], { values: [0, 0] }],
    [[['Cash given', ' 1,250.5 '], ['UPI', '0']], { values: [125050, 0] }],
    [[['Cash given', '5OO'], ['UPI', '100']], { error: 'Cash given: not an amount', index: 0 }],
    [[['Cash given', ''], ['UPI', '1.999']], { error: 'UPI: not an amount', index: 1 }],
    [[['Credit limit', '10'], ['Opening dues', 'abc'], ['x', 'y']], { error: 'Opening dues: not an amount', index: 1 }],
    [[['Card', '.']], { error: 'Card: not an amount', index: 0 }],
    [[], { values: [] }],
  ];
  for (const [fields, outcome] of cases) assert.deepEqual(readAmounts(fields), outcome, JSON.stringify(fields));
});

test('a saved customer keeps what the form does not show; a new one is active with its opening dues', () => {
  const form = {
    name: 'Asha',
    phone: '98450 12345',
    email: '',
    gstin: '',
    state_code: '',
    address: 'MG Road',
    price_list_id: 2,
    credit_limit: 500000,
    opening_due: 12000,
  };
  const created = customerRecord(null, form);
  assert.deepEqual(created, { ...form, id: 0, active: true });

  const existing = { id: 7, code: 'C00007', name: 'Old', active: false, points: 40, due: 900, price_list_id: null };
  const saved = customerRecord(existing, { ...form, price_list_id: null, opening_due: 12000 });
  assert.equal(saved.id, 7);
  assert.equal(saved.code, 'C00007');
  assert.equal(saved.active, false);
  assert.equal(saved.opening_due, 0);
  assert.equal(saved.price_list_id, null);
  assert.equal(saved.name, 'Asha');
});

test('the customer dialog prefills a new customer\'s mobile and reads a walk-in buyer', () => {
  assert.equal(phoneFromSearch(' 9845012345 '), '9845012345');
  assert.equal(phoneFromSearch('Asha'), '');
  assert.equal(phoneFromSearch('98450 12345'), '');
  assert.equal(phoneFromSearch(''), '');
  assert.deepEqual(walkInOf(' Ravi ', '98450', ' 29abcde1234f1zw '), { name: ' Ravi ', phone: '98450', gstin: '29ABCDE1234F1ZW' });
});
