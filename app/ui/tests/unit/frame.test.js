import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chatNumber, smsUrl, whatsAppUrl } from '../../src/links.js';
import { navForDigit, navTable, visibleNav } from '../../src/nav.js';
import { fileName, loginPlace, stateFromTaxId } from '../../src/screens/start.js';
import { pageState } from '../../src/state.js';

const OWNER = { items: true, purchase: true, stock: true, reports: true, cancel: true, price: true, settings: true, users: true, return: true };
const CASHIER = { items: false, purchase: false, stock: false, reports: false, cancel: false, price: false, settings: false, users: false, return: false };

test('navigation follows the rights of the role', () => {
  assert.deepEqual(visibleNav(OWNER).map((e) => e.key), navTable.map((e) => e.key));
  assert.deepEqual(visibleNav(CASHIER).map((e) => e.label), [
    'Billing',
    'Bills & returns',
    'Customers & dues',
    'Day open / close',
    'Settings',
  ]);
  const cases = [
    ['1', OWNER, 'bill'],
    ['4', OWNER, 'purchase'],
    ['9', OWNER, 'books'],
    ['0', OWNER, 'settings'],
    ['4', CASHIER, null],
    ['8', CASHIER, null],
    ['9', CASHIER, null],
    ['5', CASHIER, 'customers'],
    ['0', CASHIER, 'settings'],
    ['3', {}, null],
  ];
  for (const [digit, can, key] of cases) assert.equal(navForDigit(digit, can)?.key ?? null, key, `${digit}`);
});

test('a shop opens at the remembered outlet and counter only when they still make sense', () => {
  const outlets = [{ id: 3 }, { id: 7 }];
  const cases = [
    [{ outlets, prefs_outlet: 7, prefs_counter: '2' }, { outlet: 7, counter: '2' }],
    [{ outlets, prefs_outlet: 9, prefs_counter: '' }, { outlet: 3, counter: '1' }],
    [{ outlets, prefs_outlet: 0, prefs_counter: ' 4 ' }, { outlet: 3, counter: ' 4 ' }],
    [{ outlets: [], prefs_outlet: 5, prefs_counter: 'A' }, { outlet: 1, counter: 'A' }],
  ];
  for (const [info, place] of cases) assert.deepEqual(loginPlace(info), place, JSON.stringify(info));
});

test('the state code follows a tax number that begins with two digits', () => {
  const cases = [
    ['29ABCDE1234F1Z5', '29'],
    [' 07', '07'],
    ['2', null],
    ['AB29', null],
    ['2X', null],
    ['', null],
  ];
  for (const [tax, code] of cases) assert.equal(stateFromTaxId(tax), code, tax);
});

test('recent shops show the file name after the last slash or backslash', () => {
  assert.equal(fileName('/home/u/Shops/Kirana.zpos'), 'Kirana.zpos');
  assert.equal(fileName('C:\\Shops\\Demo Supermarket.zpos'), 'Demo Supermarket.zpos');
  assert.equal(fileName('plain.zpos'), 'plain.zpos');
});

test('chat numbers add the Indian country code only to ten-digit numbers in India', () => {
  const cases = [
    ['98765 43210', 'IN', '919876543210'],
    ['098765 43210', 'IN', '09876543210'],
    ['+91 98765 43210', 'IN', '919876543210'],
    ['98765 43210', 'AE', '9876543210'],
    ['(050) 123-4567', 'AE', '0501234567'],
    ['', 'IN', ''],
  ];
  for (const [phone, country, digits] of cases) assert.equal(chatNumber(phone, country), digits, `${phone} ${country}`);
});

test('WhatsApp and SMS links carry the number and the encoded text', () => {
  const saved = pageState.profile;
  try {
    pageState.profile = { country: 'IN' };
    assert.equal(whatsAppUrl('98765 43210', 'Bill #12 & total: ₹50'),
      'https://wa.me/919876543210?text=Bill%20%2312%20%26%20total%3A%20%E2%82%B950');
    assert.equal(smsUrl('9876543210', 'Dues 1,200.00\nThanks'), 'sms:919876543210?body=Dues%201%2C200.00%0AThanks');
  } finally {
    pageState.profile = saved;
  }
});
