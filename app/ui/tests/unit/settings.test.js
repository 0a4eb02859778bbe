import { beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { listOptions, saveSettingsPatch, settingsPatch } from '../../src/patch.js';
import { backupName, counterPatch, newOutlet, settingsTabs, shopTaxPatch, userArgs } from '../../src/screens/settings.js';
import { pageState } from '../../src/state.js';

// The settings of a shop as the program answers them: all 29 fields.
const LOADED = Object.freeze({
  shop_name: 'Corner Store',
  legal_name: 'Corner Store LLP',
  address: '1 Main Rd',
  phone: '98450 00000',
  email: 'a@b.in',
  tax_id: '29ABCDE1234F1ZW',
  state_code: '29',
  country: 'IN',
  composition: false,
  composition_rate_bp: 100,
  unregistered: false,
  round_to: 25,
  allow_negative_stock: true,
  block_expired: true,
  require_day_open: true,
  cashier_can_return: false,
  upi_vpa: 'corner@bank',
  upi_name: 'Corner',
  points_per_100: 1,
  point_value: 100,
  receipt_footer: 'Thank you. Please visit again.',
  print_width: '80',
  scale_prefix: '21',
  scale_code_digits: 5,
  scale_weight_digits: 5,
  expiry_alert_days: 60,
  books_mode: 'off',
  books_path: '',
  books_detail: 'weekly',
});

const SHOP_FORM = {
  shop_name: 'Corner Store 2',
  legal_name: 'Corner Store LLP',
  address: '1 Main Rd\nBengaluru',
  phone: '98450 00000',
  email: 'a@b.in',
  country: 'IN',
  tax_id: '29ABCDE1234F1ZW',
  state_code: '29',
  composition: true,
  composition_rate: '1.5',
  unregistered: false,
  round_to: '25',
  upi_vpa: '  corner@bank ',
  upi_name: 'Corner',
  points_per_100: '2',
  point_value: '0.5',
  receipt_footer: 'Thanks',
};

const COUNTER_FORM = {
  print_width: 'a4',
  require_day_open: false,
  allow_negative_stock: true,
  block_expired: false,
  cashier_can_return: true,
  expiry_alert_days: '',
  scale_prefix: ' 22 ',
  scale_code_digits: '',
  scale_weight_digits: '4',
};

const SHOP_KEYS = [
  'shop_name', 'legal_name', 'address', 'phone', 'email', 'country', 'tax_id', 'state_code', 'composition',
  'composition_rate_bp', 'unregistered', 'round_to', 'upi_vpa', 'upi_name', 'points_per_100', 'point_value', 'receipt_footer',
];
const COUNTER_KEYS = [
  'print_width', 'require_day_open', 'allow_negative_stock', 'block_expired', 'cashier_can_return', 'expiry_alert_days',
  'scale_prefix', 'scale_code_digits', 'scale_weight_digits',
];

test('each tab sends exactly its own settings, every other one as loaded', () => {
  const shop = shopTaxPatch(SHOP_FORM, LOADED, true).changed;
  assert.deepEqual(Object.keys(shop).sort(), [...SHOP_KEYS].sort());
  assert.deepEqual(shop, {
    shop_name: 'Corner Store 2',
    legal_name: 'Corner Store LLP',
    address: '1 Main Rd\nBengaluru',
    phone: '98450 00000',
    email: 'a@b.in',
    country: 'IN',
    tax_id: '29ABCDE1234F1ZW',
    state_code: '29',
    composition: true,
    composition_rate_bp: 150,
    unregistered: false,
    round_to: 25,
    upi_vpa: 'corner@bank',
    upi_name: 'Corner',
    points_per_100: 2,
    point_value: 50,
    receipt_footer: 'Thanks',
  });
  const counter = counterPatch(COUNTER_FORM).changed;
  assert.deepEqual(counter, {
    print_width: 'a4',
    require_day_open: false,
    allow_negative_stock: true,
    block_expired: false,
    cashier_can_return: true,
    expiry_alert_days: 60,
    scale_prefix: '22',
    scale_code_digits: 5,
    scale_weight_digits: 4,
  });
  assert.deepEqual(Object.keys(counter).sort(), [...COUNTER_KEYS].sort());
  // Together with the Books link's three, the tabs edit all 29 settings.
  assert.deepEqual([...SHOP_KEYS, ...COUNTER_KEYS, 'books_path', 'books_mode', 'books_detail'].sort(), Object.keys(LOADED).sort());

  const sent = settingsPatch(LOADED, counter);
  for (const key of Object.keys(LOADED)) {
    assert.deepEqual(sent[key], COUNTER_KEYS.includes(key) ? counter[key] : LOADED[key], key);
  }
});

test('outside Indian GST the state goes back as saved, composition off at 1 %', () => {
  const form = { ...SHOP_FORM, country: 'GB', state_code: undefined, composition: undefined, composition_rate: undefined };
  const shop = shopTaxPatch(form, LOADED, false).changed;
  assert.equal(shop.state_code, '29');
  assert.equal(shop.composition, false);
  assert.equal(shop.composition_rate_bp, 100);
  assert.equal(shopTaxPatch(form, { ...LOADED, state_code: '' }, false).changed.state_code, '');
  // An emptied rate under Indian GST is 1 % too.
  assert.equal(shopTaxPatch({ ...SHOP_FORM, composition_rate: ' ' }, LOADED, true).changed.composition_rate_bp, 100);
  assert.equal(shopTaxPatch({ ...SHOP_FORM, points_per_100: '', point_value: '' }, LOADED, true).changed.points_per_100, 0);
});

test('a number field that does not read stops the save and names itself', () => {
  const cases = [
    [shopTaxPatch({ ...SHOP_FORM, composition_rate: '1.5%' }, LOADED, true), 'Composition rate %: not a number', 'composition_rate_bp'],
    [shopTaxPatch({ ...SHOP_FORM, points_per_100: '1.5' }, LOADED, true), 'Loyalty points per 100 spent: not a number', 'points_per_100'],
    [shopTaxPatch({ ...SHOP_FORM, point_value: '0.5O' }, LOADED, true), 'Value of 1 point: not an amount', 'point_value'],
    [counterPatch({ ...COUNTER_FORM, expiry_alert_days: '6O' }), 'Expiry alert (days): not a number', 'expiry_alert_days'],
    [counterPatch({ ...COUNTER_FORM, scale_code_digits: '-5' }), 'Item code digits: not a number', 'scale_code_digits'],
    [counterPatch({ ...COUNTER_FORM, scale_weight_digits: 'five' }), 'Weight digits (grams): not a number', 'scale_weight_digits'],
  ];
  for (const [built, error, field] of cases) assert.deepEqual(built, { error, field });
  // A field hidden outside India is never read.
  assert.equal(shopTaxPatch({ ...SHOP_FORM, composition_rate: 'x' }, LOADED, false).changed.composition_rate_bp, 100);
});

test('a saved value that a list lacks is offered, selected, so it goes back unchanged', () => {
  const rounds = [
    [1, 'No rounding'],
    [100, 'Whole unit (₹1)'],
    [5, '0.05'],
  ];
  const picked = (options, value) => listOptions(options, value).filter((o) => o.selected);
  assert.deepEqual(picked(rounds, 100), [{ value: '100', label: 'Whole unit (₹1)', selected: true }]);
  assert.deepEqual(listOptions(rounds, 25).map((o) => o.value), ['1', '100', '5', '25']);
  assert.deepEqual(picked(rounds, 25), [{ value: '25', label: '25', selected: true }]);
  const states = [['29', '29 Karnataka'], ['27', '27 Maharashtra']];
  assert.deepEqual(picked(states, ''), [{ value: '', label: '', selected: true }]);
  assert.equal(listOptions(states, '').length, 3);
  assert.deepEqual(picked([['per_bill', 'One voucher per bill']], 'weekly'), [{ value: 'weekly', label: 'weekly', selected: true }]);
  // A value the list has is not offered twice.
  assert.equal(listOptions(states, '27').length, 2);
  // Round trip: what the extra option sends is the saved value.
  assert.equal(shopTaxPatch({ ...SHOP_FORM, round_to: picked(rounds, 25)[0].value }, LOADED, true).changed.round_to, 25);
});

test('new outlets are numbered one past those listed; users and backups', () => {
  assert.deepEqual(newOutlet(2, '29'), {
    id: 0, code: '', name: '', address: '', phone: '', gstin: '', state_code: '29', bill_prefix: 'S3/', return_prefix: 'R3/', active: true,
  });
  assert.deepEqual([newOutlet(0, '').bill_prefix, newOutlet(0, '').return_prefix], ['S1/', 'R1/']);
  assert.equal(backupName('A/B \\ Stores', '2025-03-31'), 'A-B - Stores backup 2025-03-31.zpos');
  assert.equal(backupName('Corner', '2025-03-31'), 'Corner backup 2025-03-31.zpos');

  const form = { name: 'Tavi', role: 'manager', pin: '', max_discount: '7.5', outlet_id: '2', active: false };
  assert.deepEqual(userArgs({ id: 4 }, form), {
    args: { id: 4, name: 'Tavi', role: 'manager', pin: '', max_discount_bp: 750, outlet_id: 2, active: false },
  });
  assert.deepEqual(userArgs(null, { ...form, max_discount: '', outlet_id: '', active: true }).args, {
    id: 0, name: 'Tavi', role: 'manager', pin: '', max_discount_bp: 0, outlet_id: null, active: true,
  });
  assert.deepEqual(userArgs(null, { ...form, max_discount: '5%' }), { error: 'Max discount %: not a number' });
});

test('the tabs follow the rights', () => {
  const keys = (can) => settingsTabs(can).map(([k]) => k);
  assert.deepEqual(keys({ settings: true, users: true, reports: true }), ['shop', 'counter', 'outlets', 'users', 'backup']);
  assert.deepEqual(keys({ settings: false, users: false, reports: true }), ['shop', 'counter', 'backup']);
  assert.deepEqual(keys({ settings: false, users: false, reports: false }), ['shop', 'counter']);
});

// A page just big enough for saving: the message line and a bridge that
// answers each command from a table and logs what it was sent.
let calls;
let answers;
let line;

beforeEach(() => {
  line = { textContent: '', className: 'msg', hidden: true };
  globalThis.document = { getElementById: (id) => (id === 'flash' ? line : null) };
  calls = [];
  answers = {};
  globalThis.window = {
    webkit: {
      messageHandlers: {
        zpos: {
          postMessage: async (message) => {
            calls.push(message);
            const sub = message.args.cmd;
            return typeof answers[sub] === 'function' ? answers[sub](message.args.a) : answers[sub];
          },
        },
      },
    },
  };
  pageState.settings = { ...LOADED };
});

const sentSettings = () => calls.filter((c) => c.args.cmd === 'save_settings').map((c) => c.args.a.settings);

test('a refused save keeps the page\'s copy, and the next tab\'s save carries none of its fields', async () => {
  answers.save_settings = { err: "'29XYZ' is not a valid GSTIN" };
  const shop = shopTaxPatch({ ...SHOP_FORM, tax_id: '29XYZ' }, pageState.settings, true).changed;
  assert.equal(await saveSettingsPatch(shop), false);
  assert.deepEqual([line.className, line.textContent], ['msg bad', "'29XYZ' is not a valid GSTIN"]);
  assert.deepEqual(pageState.settings, LOADED);

  // The program takes the counter tab; the context is read again.
  let stored = null;
  answers.save_settings = (a) => {
    stored = a.settings;
    return { ok: null };
  };
  answers.whoami = { ok: { user: { name: 'Owner', role: 'owner' }, can: { settings: true }, today: '2025-03-31' } };
  answers.settings = () => ({ ok: { settings: stored, profile: { india_gst: true }, profiles: [], states: [], outlets: [] } });
  answers.current_session = { ok: null };
  const counter = counterPatch(COUNTER_FORM).changed;
  assert.equal(await saveSettingsPatch(counter), true);
  const [refused, saved] = sentSettings();
  assert.equal(refused.tax_id, '29XYZ');
  assert.deepEqual(saved, { ...LOADED, ...counter });
  assert.equal(saved.tax_id, LOADED.tax_id);
  assert.equal(saved.shop_name, LOADED.shop_name);
  assert.deepEqual(pageState.settings, { ...LOADED, ...counter });
  assert.deepEqual(
    calls.map((c) => c.args.cmd),
    ['save_settings', 'save_settings', 'whoami', 'settings', 'current_session'],
  );
  assert.deepEqual([line.className, line.textContent], ['msg', 'Settings saved']);
});
