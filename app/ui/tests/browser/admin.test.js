// The counter day, reports, Books link and settings screens in Chromium
// against the loopback test server. The shop and its sales are made through
// `pos`; every effect is read back through `pos` or from the files written.
//
// Environment: ZPOS_TEST_SERVER, ZPOS_ARTIFACTS (harness.js) and
// ZPOS_MAKE_TEST_COMPANY (the program that makes a Books company file).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startHarness } from './harness.js';

const MAKE_COMPANY = process.env.ZPOS_MAKE_TEST_COMPANY;

let h;
let page;
let work;
const shop = {};

const pos = (cmd, a) => h.pos(cmd, a);

const ddmmyyyy = (date) => date.split('-').reverse().join('-');
const money = (paise) => {
  const p = BigInt(paise);
  const abs = p < 0n ? -p : p;
  const text = Number(abs / 100n).toLocaleString('en-IN') + '.' + String(abs % 100n).padStart(2, '0');
  return p < 0n ? `-${text}` : text;
};

const dialog = (name) => page.getByRole('dialog', { name });
const button = (scope, name) => scope.getByRole('button', { name, exact: true });
const field = (scope, label) => scope.getByLabel(label, { exact: true });
const screen = () => page.locator('#screen');
const tab = (name) => page.locator('.tabs').getByRole('button', { name, exact: true });

const screenshot = (name) => h.shot(`ui-${name}.png`);

// Runs an action and gives the message line it leads to, {text, kind}.
async function flashAfter(action) {
  await page.evaluate(() => {
    const line = document.getElementById('flash');
    line.hidden = true;
    line.textContent = '';
  });
  await action();
  await page.waitForSelector('#flash:not([hidden])');
  return page.evaluate(() => {
    const line = document.getElementById('flash');
    return { text: line.textContent, kind: line.className.replace(/^msg ?/, '') };
  });
}

// Answers a message dialog and gives its text.
async function messageText(title) {
  const box = dialog(title);
  await box.waitFor();
  const shown = await box.locator('.msg').textContent();
  await button(box, 'OK').click();
  await box.waitFor({ state: 'detached' });
  return shown;
}

// The refusal shown in an editor's own error box.
async function errorBox(box) {
  const err = box.locator('.msg.bad:not([hidden])');
  await err.waitFor();
  return err.textContent();
}

const tiles = async () =>
  Object.fromEntries(
    await page.locator('#screen .tile').evaluateAll((ts) => ts.map((t) => [t.querySelector('span').textContent, t.querySelector('b').textContent])),
  );

// The body rows of the first table under a heading, or of `scope`'s table.
const tableRows = (locator) =>
  locator.evaluate((t) => [...t.querySelectorAll('tbody tr')].map((tr) => [...tr.cells].map((c) => c.textContent)));
const headers = (locator) => locator.evaluate((t) => [...t.querySelectorAll('thead th')].map((th) => th.textContent));
const tableAfter = (heading) => page.locator(`#screen h2:text-is("${heading}") + table`);

async function sell(outlet, lines, extra = {}) {
  const draft = { outlet_id: outlet, counter: '1', date: shop.today, lines, ...extra };
  const q = await pos('quote', { draft });
  return pos('finalise_bill', { draft: { ...draft, payments: [{ mode: 'cash', amount: q.total, reference: '' }] } });
}

async function logIn(name, pin) {
  await page.locator('#login-name').selectOption(name);
  await page.fill('#login-pin', pin);
  await page.press('#login-pin', 'Enter');
  await page.waitForSelector('.shell');
}

// An Indian shop with two outlets, a B2B customer, rice with an HSN code
// and soap without one; a closed day with a cash sale, a B2B sale and a
// return at the main outlet and a sale at the branch; a manager and a
// cashier. The rounding is 25 paise, which the settings list does not offer.
async function buildShop() {
  shop.path = path.join(work, 'Corner Store.zpos');
  await h.app('shop_create', {
    path: shop.path,
    shop: {
      shop_name: 'Corner Store',
      country: 'IN',
      state_code: '29',
      tax_id: '29ABCDE1234F1ZW',
      address: '12 MG Road, Bengaluru 560001',
      phone: '080 2222 3333',
      owner_name: 'Owner',
      owner_pin: '1234',
      outlet_name: 'Main shop',
    },
  });
  await pos('login', { name: 'Owner', pin: '1234' });
  shop.today = (await pos('whoami')).today;
  shop.from = `${shop.today.slice(0, 8)}01`;
  shop.branch = await pos('save_outlet', {
    outlet: { id: 0, code: 'BR', name: 'Branch', address: '', phone: '', gstin: '', state_code: '29', bill_prefix: 'S2/', return_prefix: 'R2/', active: true },
  });
  const { settings } = await pos('settings');
  await pos('save_settings', { settings: { ...settings, round_to: 25, legal_name: 'Corner Store LLP' } });
  shop.rice = await pos('save_item', {
    item: { name: 'Rice "Sona"', code: 'RICE', category: 'Grocery', hsn: '1006', unit: 'kg', loose: true, tax_bp: 500, price: 6000, cost: 4500, active: true },
  });
  shop.soap = await pos('save_item', {
    item: { name: 'Soap', code: 'SOAP', category: '', unit: 'pcs', tax_bp: 1800, price: 5000, cost: 3000, active: true },
  });
  shop.buyer = await pos('save_customer', {
    customer: { name: 'Kaveri Traders', phone: '9845012345', gstin: '29AAGCK4321Q1Z1', state_code: '29', address: '4 Residency Rd, Bengaluru 560025', active: true },
  });
  await pos('save_user', { id: 0, name: 'Mina', role: 'manager', pin: '2222', max_discount_bp: 1000, outlet_id: null, active: true });
  await pos('save_user', { id: 0, name: 'Tavi', role: 'cashier', pin: '7392', max_discount_bp: 500, outlet_id: null, active: true });

  const day = await pos('open_day', { outlet_id: 1, counter: '1', date: shop.today, opening_cash: 50000 });
  await sell(1, [{ item_id: shop.rice, qty: 2500 }]);
  shop.b2b = await sell(1, [{ item_id: shop.soap, qty: 2000 }, { item_id: shop.rice, qty: 1000 }], { customer_id: shop.buyer });
  const soapLine = shop.b2b.lines.find((l) => l.item_id === shop.soap);
  await pos('create_return', {
    ret: { original_bill_id: shop.b2b.id, outlet_id: 1, counter: '1', date: shop.today, lines: [{ line_id: soapLine.id, qty: 1000 }], refund_mode: 'cash', reason: 'damaged' },
  });
  const summary = await pos('day_summary', { id: day });
  await pos('close_day', { id: day, counted: summary.expected_cash, denominations: '', note: '' });
  await pos('open_day', { outlet_id: shop.branch, counter: '1', date: shop.today, opening_cash: 0 });
  await sell(shop.branch, [{ item_id: shop.soap, qty: 3000 }]);
  await pos('logout');
}

before(async () => {
  h = await startHarness({ workPrefix: 'zpos-admin-' });
  page = h.page;
  work = h.work;
  await buildShop();
});

after(async () => {
  await h?.stop();
});

test('the counter day, reports, Books link and settings', async (t) => {
  await t.test('the owner logs in', async () => {
    await page.goto(h.base);
    await page.click('#recent .shopfile');
    await logIn('Owner', '1234');
  });

  await t.test('a float that does not read opens nothing; a good one opens the day', async () => {
    await page.keyboard.press('Control+7');
    await page.waitForSelector('#screen h1:text-is("Open the day")');
    const opening = field(screen(), 'Opening cash in drawer');
    assert.equal(await opening.evaluate((f) => f === document.activeElement), true);
    // This month's days: the branch's open one, then the main outlet's closed one.
    const days = await pos('sessions', { from: shop.from, to: shop.today });
    assert.deepEqual(
      (await tableRows(page.locator('#screen table'))).map((r) => r.slice(0, 5)),
      days.map((d) => [ddmmyyyy(d.date), d.counter, d.opened_by, d.status, d.expected_cash === null ? '' : money(d.expected_cash)]),
    );
    assert.deepEqual(days.map((d) => d.status), ['open', 'closed']);
    await screenshot('day-open');

    await opening.fill('1,OOO');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Open day').click()), { text: 'Opening cash in drawer: not an amount', kind: 'bad' });
    assert.equal(await pos('current_session', { outlet_id: 1, counter: '1' }), null);

    await opening.fill('1,000');
    // The message is shown after the screen is drawn again, so it stays.
    assert.deepEqual(await flashAfter(() => button(screen(), 'Open day').click()), { text: 'Day opened', kind: '' });
    await page.waitForSelector('#screen h1:has-text("Day at counter 1")');
    const session = await pos('current_session', { outlet_id: 1, counter: '1' });
    assert.equal(session.opening_cash, 100000);
    shop.session = session.id;
    assert.match(await page.locator('#topbar').innerText(), new RegExp(`Day open ${ddmmyyyy(shop.today)}`));
    assert.equal(await page.locator('#flash').textContent(), 'Day opened');
  });

  await t.test('the open day shows the program\'s figures; a pay-out is read strictly', async () => {
    await pos('login', { name: 'Owner', pin: '1234' });
    shop.sale = await sell(1, [{ item_id: shop.rice, qty: 1500 }]);
    await page.click('#nav button[data-key="day"]');
    await page.waitForSelector('#screen .tile');
    let day = await pos('day_summary', { id: shop.session });
    assert.deepEqual(await tiles(), {
      Bills: '1',
      Sales: money(day.sales_total),
      Returns: '0.00',
      Cancelled: '0',
      Discount: money(day.discount),
      Tax: money(day.tax),
      'Expected cash': money(day.expected_cash),
    });
    assert.deepEqual(await tableRows(tableAfter('By payment mode')), [['cash', money(day.sales_total)]]);

    await field(screen(), 'Kind').selectOption('pay_out');
    await page.getByPlaceholder('Amount', { exact: true }).fill('2O0');
    await page.getByPlaceholder('Reason', { exact: true }).fill('Tea and snacks');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Amount: not an amount', kind: 'bad' });
    assert.equal((await pos('day_summary', { id: shop.session })).pay_out, 0);
    await page.getByPlaceholder('Amount', { exact: true }).fill('200');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Saved', kind: '' });
    day = await pos('day_summary', { id: shop.session });
    assert.equal(day.pay_out, 20000);
    assert.equal(day.expected_cash, 100000 + shop.sale.total - 20000);
    await page.waitForFunction((v) => document.querySelector('#screen .tiles')?.textContent.includes(v), money(day.expected_cash));
    const drawer = page.locator('#screen h2:text-is("Cash drawer") + table');
    assert.deepEqual(await tableRows(drawer), [
      ['Opening cash', '1,000.00'],
      ['Cash sales', money(shop.sale.total)],
      ['Cash refunds', '0.00'],
      ['Dues received in cash', '0.00'],
      ['Paid to suppliers in cash', '0.00'],
      ['Pay in', '0.00'],
      ['Pay out', '-200.00'],
    ]);
    assert.deepEqual(
      await drawer.evaluate((t) => [...t.querySelectorAll('tfoot td')].map((c) => c.textContent)),
      ['Expected in drawer', money(day.expected_cash)],
    );
    shop.expected = day.expected_cash;
  });

  await t.test('the cash count; a close refused for a held bill leaves the day open', async () => {
    const count = (units) => field(screen(), `Count of ${units}`);
    await count(500).fill('2');
    await count(100).fill('3');
    await field(screen(), 'Coins / other').fill('12.50');
    const line = page.locator('#screen .count-line');
    const diff = money(131250 - shop.expected);
    assert.equal(await line.textContent(), `Counted 1,312.50 · Expected ${money(shop.expected)} · Difference ${diff}`);
    await screenshot('day-count');

    await count(200).fill('4O');
    assert.equal(await line.textContent(), 'Count of 200: not a number');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Close day (Z report)').click()), { text: 'Count of 200: not a number', kind: 'bad' });
    assert.equal(await page.locator('.veil').count(), 0);
    await count(200).fill('');

    const held = await pos('hold_bill', { draft: { outlet_id: 1, counter: '1', date: shop.today, lines: [{ item_id: shop.soap, qty: 1000 }] }, label: 'later' });
    await button(screen(), 'Close day (Z report)').click();
    const confirm = dialog('Please confirm');
    assert.equal(await confirm.locator('p').textContent(), `Close the day with 1,312.50 counted (difference ${diff})?`);
    const shown = await flashAfter(() => button(confirm, 'Yes').click());
    assert.deepEqual(shown, { text: '1 bill(s) are on hold at this counter; finish or discard them first', kind: 'bad' });
    assert.equal((await pos('current_session', { outlet_id: 1, counter: '1' })).id, shop.session);
    // The count stays as typed.
    assert.equal(await count(500).inputValue(), '2');

    await pos('discard_held', { id: held });
    await page.getByPlaceholder('Note', { exact: true }).fill('short by coins');
    await button(screen(), 'Close day (Z report)').click();
    await button(dialog('Please confirm'), 'Yes').click();
    // The dialog comes with the program's answer, so the day is closed by now.
    assert.equal(
      await messageText('Day closed'),
      `Bills 1, sales ${money(shop.sale.total)}, returns 0.00\nExpected cash ${money(shop.expected)}, counted 1,312.50, difference ${diff}`,
    );
    const closed = (await pos('sessions', { from: shop.today, to: shop.today })).find((s) => s.id === shop.session);
    assert.deepEqual(
      [closed.status, closed.counted_cash, closed.expected_cash, closed.denominations, closed.note],
      ['closed', 131250, shop.expected, '500x2,100x3', 'short by coins'],
    );
    await page.waitForSelector('#screen h1:text-is("Open the day")');
    assert.match(await page.locator('#topbar').innerText(), /Day not open/);
    const [latest] = await tableRows(page.locator('#screen table'));
    assert.deepEqual(latest, [ddmmyyyy(shop.today), '1', 'Owner', 'closed', money(shop.expected), '1,312.50', diff]);
  });

  await t.test('the sales summary of all outlets and of one', async () => {
    await page.keyboard.press('Control+8');
    await page.waitForSelector('#screen .tile');
    assert.equal(await page.locator('#screen h1').textContent(), 'Reports & GST');
    assert.equal(await field(screen(), 'From').inputValue(), shop.from);
    assert.equal(await field(screen(), 'To').inputValue(), shop.today);
    assert.deepEqual(await page.locator('.tabs button').allTextContents(), [
      'Summary', 'Item-wise', 'Category', 'Daily', 'Staff', 'By hour', 'GST', 'Day closes', 'Audit log',
    ]);
    const check = async (outlet) => {
      const s = await pos('sales_summary', { from: shop.from, to: shop.today, outlet_id: outlet });
      const margin = (Math.round((s.profit * 1000) / s.taxable) / 10).toFixed(1);
      assert.deepEqual(await tiles(), {
        Bills: String(s.bills),
        'Net sales': money(s.net_sales),
        Returns: String(s.returns),
        Cancelled: String(s.cancelled),
        'Average bill': money(s.avg_bill),
        'Discount given': money(s.discount),
        'Taxable value': money(s.taxable),
        'Tax collected': money(s.cgst + s.sgst + s.igst + s.cess),
        'Cost of goods': money(s.cost),
        'Gross profit': money(s.profit),
        Margin: `${margin}%`,
      });
      assert.deepEqual(await tableRows(tableAfter('Payment modes')), s.by_mode.map(([m, a]) => [m, money(a)]));
      return s;
    };
    const all = await check(0);
    assert.equal(all.bills, 4);
    assert.equal(all.returns, 1);
    await screenshot('reports-summary');
    await field(screen(), 'Outlet').selectOption({ label: 'Branch' });
    await button(screen(), 'Show').click();
    await page.waitForFunction(() => document.querySelector('#screen .tile b')?.textContent === '1');
    assert.equal((await check(shop.branch)).bills, 1);
    await field(screen(), 'Outlet').selectOption({ label: 'All outlets' });
  });

  await t.test('grouped sales by each key, and the item-wise CSV on disk', async () => {
    for (const [label, by, first] of [
      ['Item-wise', 'item', 'Item'],
      ['Category', 'category', 'Name'],
      ['Daily', 'day', 'Name'],
      ['Staff', 'staff', 'Name'],
      ['By hour', 'hour', 'Name'],
    ]) {
      const rows = await pos('grouped', { from: shop.from, to: shop.today, outlet_id: 0, by });
      await tab(label).click();
      const table = page.locator('#screen table');
      await page.waitForFunction((h) => document.querySelector('#screen thead th')?.textContent === h && document.querySelector('#rp-csv'), first);
      assert.deepEqual(await headers(table), [first, 'Qty', 'Bills', 'Taxable', 'Tax', 'Total', 'Cost', 'Profit']);
      assert.deepEqual(
        (await tableRows(table)).map((r) => [r[0], r[2], r[5]]),
        rows.map((r) => [r.label, String(r.bills), money(r.total)]),
        by,
      );
      const total = rows.reduce((a, r) => a + r.total, 0);
      assert.equal(await table.locator('tfoot td').nth(5).textContent(), money(total), by);
    }

    await tab('Item-wise').click();
    await page.waitForSelector('#rp-csv');
    const rows = await pos('grouped', { from: shop.from, to: shop.today, outlet_id: 0, by: 'item' });
    assert.deepEqual(rows.map((r) => r.label).sort(), ['Rice "Sona"', 'Soap']);
    const file = path.join(work, 'items-sold.csv');
    await h.queueAnswer('plugin:dialog|save', { ok: file });
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save CSV').click()), { text: `Saved ${file}`, kind: '' });
    const [asked] = await h.calls('plugin:dialog|save');
    assert.deepEqual(asked.args, {
      options: { defaultPath: `sales-by-item-${shop.from}-${shop.today}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] },
    });
    const q = (v) => `"${String(v).replace(/"/g, '""')}"`;
    const expected = [
      '"Name","Qty (milli)","Bills","Taxable","Tax","Total","Cost","Profit"',
      ...rows.map((r) => [r.label, r.qty, r.bills, r.taxable, r.tax, r.total, r.cost, r.profit].map(q).join(',')),
    ].join('\n');
    assert.equal(readFileSync(file, 'utf8'), expected);
    // 2.5 + 1 + 1.5 kg of rice; soap 2 sold, 1 back, 3 at the branch.
    assert.equal(
      expected,
      [
        '"Name","Qty (milli)","Bills","Taxable","Tax","Total","Cost","Profit"',
        '"Rice ""Sona""","5000","3","30000","1500","31500","22500","7500"',
        '"Soap","4000","3","20000","3600","23600","12000","8000"',
      ].join('\n'),
    );
  });

  await t.test('the GST tab and the GSTR-1 file saved as the program wrote it', async () => {
    await tab('GST').click();
    await page.waitForSelector('#screen h2:text-is("HSN summary")');
    const rates = await pos('gst_rate_summary', { from: shop.from, to: shop.today });
    const rateRow = (r) => [`${r.rate_bp / 100}%`, money(r.taxable), money(r.cgst), money(r.sgst), money(r.igst), money(r.cess)];
    assert.deepEqual(await headers(tableAfter('Sales by rate (net of returns)')), ['Rate', 'Taxable', 'CGST', 'SGST', 'IGST', 'Cess']);
    assert.deepEqual(await tableRows(tableAfter('Sales by rate (net of returns)')), rates.sales.map(rateRow));
    assert.deepEqual(await tableRows(tableAfter('Purchases by rate')), [['Nothing to show.']]);
    const hsn = await pos('hsn_summary', { from: shop.from, to: shop.today });
    assert.deepEqual(
      await tableRows(tableAfter('HSN summary')),
      hsn.map((r) => [r.hsn, r.description, r.unit, r.b2b ? 'yes' : '', `${r.rate_bp / 100}%`, String(r.qty / 1000), money(r.taxable), money(r.cgst + r.sgst + r.igst + r.cess)]),
    );
    assert.ok(hsn.some((r) => r.b2b));
    assert.equal(await page.locator('#screen .bar .muted').textContent(), 'Check the file in the GST offline tool before uploading.');
    await screenshot('reports-gst');

    const fp = `${shop.today.slice(5, 7)}${shop.today.slice(0, 4)}`;
    const [doc, warnings] = await pos('gstr1_json', { from: shop.from, to: shop.today, fp });
    assert.ok(warnings.length > 0, 'soap has no HSN code');
    const file = path.join(work, 'gstr1.json');
    await h.queueAnswer('plugin:dialog|save', { ok: file });
    await button(screen(), 'Save GSTR-1 JSON').click();
    // Nothing is asked or saved until the warnings are seen.
    assert.equal(await messageText('Please check'), warnings.join('\n'));
    await page.waitForFunction((f) => document.getElementById('flash')?.textContent === `Saved ${f}`, file);
    const asked = (await h.calls('plugin:dialog|save')).at(-1);
    assert.deepEqual(asked.args, { options: { defaultPath: `GSTR1-${fp}.json`, filters: [{ name: 'JSON', extensions: ['json'] }] } });
    assert.equal(readFileSync(file, 'utf8'), doc);
    assert.match(doc, /"gstin": ?"29ABCDE1234F1ZW"/);
  });

  await t.test('day closes and the audit log', async () => {
    await tab('Day closes').click();
    await page.waitForSelector('#screen th:text-is("Opened by")');
    const sessions = await pos('sessions', { from: shop.from, to: shop.today });
    assert.deepEqual(
      (await tableRows(page.locator('#screen table'))).map((r) => [r[1], r[3], r[5]]),
      sessions.map((s) => [s.counter, s.status, s.counted_cash === null ? '' : money(s.counted_cash)]),
    );
    await tab('Audit log').click();
    await page.waitForSelector('#screen th:text-is("What")');
    const audit = await pos('audit_log');
    const shown = await tableRows(page.locator('#screen table'));
    assert.deepEqual(shown[0], [audit[0].at, audit[0].user, audit[0].action, audit[0].entity, audit[0].detail]);
    assert.equal(shown.length, audit.length);
  });

  await t.test('a B2B bill\'s e-invoice from the bill view, saved as the program wrote it', async () => {
    await page.keyboard.press('Control+2');
    await page.waitForSelector('#screen h1:text-is("Bills & returns")');
    const row = (number) => page.locator('#screen tbody tr').filter({ has: page.locator(`td:text-is("${number}")`) });
    // A walk-in bill has no e-invoice.
    const [cash] = (await pos('bills', { from: shop.today, to: shop.today, outlet_id: 1, q: '' })).filter((b) => !b.customer_gstin);
    await row(cash.number).click();
    const plain = dialog(`Bill ${cash.number}`);
    await plain.waitFor();
    assert.equal(await button(plain, 'E-invoice JSON').count(), 0);
    await button(plain, 'Close').click();

    await row(shop.b2b.number).click();
    const view = dialog(`Bill ${shop.b2b.number}`);
    await button(view, 'E-invoice JSON').click();
    const vehicle = dialog('E-invoice');
    await field(vehicle, 'Vehicle number for the e-way bill (optional)').fill('KA01AB1234');
    await vehicle.getByRole('button', { name: /^OK/ }).click();
    const km = dialog('E-way bill');
    assert.equal(await field(km, 'Distance in km').inputValue(), '0');
    await field(km, 'Distance in km').fill('12');
    const file = path.join(work, 'einvoice.json');
    await h.queueAnswer('plugin:dialog|save', { ok: file });
    await field(km, 'Distance in km').press('Enter');
    const [doc, warnings] = await pos('einvoice_json', { id: shop.b2b.id, vehicle: 'KA01AB1234', distance: 12 });
    assert.ok(warnings.length > 0, 'soap has no HSN code');
    assert.equal(await messageText('Check before uploading'), warnings.join('\n'));
    await page.waitForFunction((f) => document.getElementById('flash')?.textContent === `Saved ${f}`, file);
    const asked = (await h.calls('plugin:dialog|save')).at(-1);
    assert.deepEqual(asked.args, {
      options: { defaultPath: `einvoice-${shop.b2b.number.replaceAll('/', '-')}.json`, filters: [{ name: 'JSON', extensions: ['json'] }] },
    });
    assert.match(shop.b2b.number, /\//);
    assert.equal(readFileSync(file, 'utf8'), doc);
    assert.match(doc, /KA01AB1234/);
    await screenshot('bill-einvoice');
    await button(view, 'Close').click();
    await view.waitFor({ state: 'detached' });
  });

  await t.test('the Books link set to a company file, posted and exported into a folder', async () => {
    await page.keyboard.press('Control+9');
    await page.waitForSelector('#screen h1:text-is("ZAVRELO Books link")');
    assert.equal(await page.locator('#screen .status-line').textContent(), 'No Books company chosen.');
    assert.equal(await button(screen(), 'Post now').isDisabled(), true);
    assert.equal(await field(screen(), 'When to post').inputValue(), 'off');
    await screenshot('books-unset');

    assert.ok(MAKE_COMPANY, 'ZPOS_MAKE_TEST_COMPANY names the program that makes a company file');
    const company = path.join(work, 'Corner Books.tqk');
    execFileSync(MAKE_COMPANY, [company, 'Corner Books', '2024-04-01']);
    await h.queueAnswer('plugin:dialog|open', { ok: company });
    await button(screen(), 'Choose…').click();
    await page.waitForFunction((p) => document.getElementById('bk-path')?.value === p, company);
    const [asked] = await h.calls('plugin:dialog|open');
    assert.deepEqual(asked.args, { options: { filters: [{ name: 'ZAVRELO Books company', extensions: ['tqk'] }] } });
    await field(screen(), 'When to post').selectOption('manual');
    await field(screen(), 'Detail').selectOption('daily');
    const before = (await pos('settings')).settings;
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Saved', kind: '' });
    assert.deepEqual((await pos('settings')).settings, { ...before, books_path: company, books_mode: 'manual', books_detail: 'daily' });
    const status = await pos('books_status');
    assert.ok(status.pending > 0);
    assert.equal(await page.locator('#screen .status-line').textContent(), `${status.pending} document(s) waiting to post.`);
    assert.equal(await field(screen(), 'Books company file').inputValue(), company);
    assert.equal(await field(screen(), 'Detail').inputValue(), 'daily');

    await button(screen(), 'Post now').click();
    const posted = await messageText('Posted to ZAVRELO Books');
    assert.match(posted, new RegExp(`^${status.pending} document\\(s\\) in \\d+ voucher\\(s\\)\\.$`));
    assert.equal((await pos('books_status')).pending, 0);
    await page.waitForFunction(() => document.querySelector('#screen .status-line')?.textContent === '0 document(s) waiting to post.');
    await screenshot('books-posted');

    const dir = path.join(work, 'tally');
    mkdirSync(dir);
    await h.queueAnswer('plugin:dialog|open', { ok: dir });
    await button(screen(), 'Export to folder…').click();
    const masters = path.join(dir, `POS-masters-${shop.from}_${shop.today}.xml`);
    const vouchers = path.join(dir, `POS-vouchers-${shop.from}_${shop.today}.xml`);
    assert.match(await messageText('Tally files saved'), new RegExp(`^\\d+ vouchers\\n${masters}\\n${vouchers}$`));
    assert.deepEqual((await h.calls('plugin:dialog|open')).at(-1).args, { options: { directory: true } });
    assert.ok(existsSync(masters) && existsSync(vouchers));
    assert.match(readFileSync(vouchers, 'utf8'), /<ENVELOPE>/);
  });

  await t.test('each settings tab saves its own fields and leaves every other one as it was', async () => {
    await page.keyboard.press('Control+0');
    await page.waitForSelector('#screen h1:text-is("Settings")');
    assert.deepEqual(await page.locator('.tabs button').allTextContents(), ['Shop & tax', 'Counter & printing', 'Outlets', 'Users', 'Backup']);
    let before = (await pos('settings')).settings;
    // The saved rounding of 25 paise is no option of the list; it is shown
    // and sent back as it is.
    const round = field(screen(), 'Round bill totals to');
    assert.equal(await round.inputValue(), '25');
    assert.deepEqual(await round.locator('option').allTextContents(), ['No rounding', 'Whole unit (₹1)', '0.50', '0.10', '0.05', '25']);
    assert.equal(await field(screen(), 'State').inputValue(), '29');
    assert.equal(await field(screen(), 'Composition rate %').inputValue(), '1');
    await screenshot('settings-shop');

    await field(screen(), 'Shop name').fill('Kirana 1/2');
    await field(screen(), 'Value of 1 point').fill('0.5O');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Value of 1 point: not an amount', kind: 'bad' });
    await field(screen(), 'Value of 1 point').fill('0.5');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Settings saved', kind: '' });
    let after = (await pos('settings')).settings;
    assert.deepEqual(after, { ...before, shop_name: 'Kirana 1/2', point_value: 50 });
    assert.equal(await page.locator('#topbar .shopname').textContent(), 'Kirana 1/2');

    // A refused save leaves nothing behind for the next tab's save.
    before = after;
    await field(screen(), 'GSTIN').fill('29ABCDE1234F1ZX');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), {
      text: "'29ABCDE1234F1ZX' is not a valid GSTIN",
      kind: 'bad',
    });
    assert.deepEqual((await pos('settings')).settings, before);
    assert.equal(await field(screen(), 'GSTIN').inputValue(), '29ABCDE1234F1ZX');

    await tab('Counter & printing').click();
    await field(screen(), 'Printer').selectOption('a4');
    await field(screen(), 'Cashiers can take returns').check();
    await field(screen(), 'Expiry alert (days)').fill('9O');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Expiry alert (days): not a number', kind: 'bad' });
    await field(screen(), 'Expiry alert (days)').fill('');
    await field(screen(), 'Scale barcode prefix').fill(' 22 ');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Settings saved', kind: '' });
    after = (await pos('settings')).settings;
    assert.deepEqual(after, { ...before, print_width: 'a4', cashier_can_return: true, expiry_alert_days: 60, scale_prefix: '22' });
    await screenshot('settings-counter');
  });

  await t.test('a new outlet numbered after the two there are, and a user', async () => {
    await tab('Outlets').click();
    await page.waitForSelector('#screen th:text-is("Return prefix")');
    assert.equal(await page.locator('#screen tbody tr').count(), 2);
    await button(screen(), 'New outlet').click();
    const ed = dialog('Outlet');
    assert.equal(await field(ed, 'Bill prefix').inputValue(), 'S3/');
    assert.equal(await field(ed, 'Return prefix').inputValue(), 'R3/');
    assert.equal(await field(ed, 'State code').inputValue(), '29');
    assert.equal(await field(ed, 'Active').isChecked(), true);
    await button(ed, 'Save').click();
    assert.equal(await errorBox(ed), 'outlet code and name are required');
    await field(ed, 'Code').fill('HW');
    await field(ed, 'Name').fill('Highway');
    await button(ed, 'Save').click();
    await ed.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelectorAll('#screen tbody tr').length === 3);
    const outlet = (await pos('outlets')).find((o) => o.code === 'HW');
    assert.deepEqual(
      [outlet.name, outlet.bill_prefix, outlet.return_prefix, outlet.state_code, outlet.active],
      ['Highway', 'S3/', 'R3/', '29', true],
    );

    await tab('Users').click();
    await page.waitForSelector('#screen th:text-is("Max discount")');
    await button(screen(), 'New user').click();
    const ue = dialog('New user');
    assert.equal(await field(ue, 'Role').inputValue(), 'cashier');
    assert.equal(await field(ue, 'Max discount %').inputValue(), '5');
    assert.equal(await field(ue, 'PIN').getAttribute('type'), 'password');
    // The outlets read after the save are offered at once.
    assert.deepEqual(await field(ue, 'Only at outlet').locator('option').allTextContents(), ['All outlets', 'Main shop', 'Branch', 'Highway']);
    await field(ue, 'Name').fill('Ravi');
    await field(ue, 'Role').selectOption('manager');
    await field(ue, 'PIN').fill('4321');
    await field(ue, 'Max discount %').fill('7.5%');
    await field(ue, 'Only at outlet').selectOption({ label: 'Highway' });
    await button(ue, 'Save').click();
    assert.equal(await errorBox(ue), 'Max discount %: not a number');
    await field(ue, 'Max discount %').fill('7.5');
    await button(ue, 'Save').click();
    await ue.waitFor({ state: 'detached' });
    const ravi = (await pos('users')).find((u) => u.name === 'Ravi');
    assert.deepEqual([ravi.role, ravi.max_discount_bp, ravi.outlet_id, ravi.active], ['manager', 750, outlet.id, true]);
    await page.waitForFunction(() => [...document.querySelectorAll('#screen tbody tr')].some((r) => r.textContent.includes('Ravi')));
    const row = (await tableRows(page.locator('#screen table'))).find((r) => r[0] === 'Ravi');
    assert.deepEqual(row, ['Ravi', 'manager', '7.5%', 'Highway', 'yes']);
  });

  await t.test('a backup copy under a name without the slash', async () => {
    await tab('Backup').click();
    await page.waitForSelector('#screen code');
    assert.equal(await page.locator('#screen code').textContent(), shop.path);
    shop.backup = path.join(work, 'copy.zpos');
    await h.queueAnswer('plugin:dialog|save', { ok: shop.backup });
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save a backup copy…').click()), {
      text: `Backup saved to ${shop.backup}`,
      kind: '',
    });
    const asked = (await h.calls('plugin:dialog|save')).at(-1);
    assert.deepEqual(asked.args, {
      options: { defaultPath: `Kirana 1-2 backup ${shop.today}.zpos`, filters: [{ name: 'ZAVRELO POS shop', extensions: ['zpos'] }] },
    });
    assert.ok(existsSync(shop.backup));
  });

  await t.test('a composition dealer gets the CMP-08 summary instead of GSTR-1', async () => {
    await tab('Shop & tax').click();
    await field(screen(), 'Composition dealer').check();
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Settings saved', kind: '' });
    assert.equal((await pos('settings')).settings.composition, true);
    await page.keyboard.press('Control+8');
    await page.waitForSelector('#screen .tile');
    await tab('GST').click();
    await button(screen(), 'CMP-08 summary').click();
    const c = await pos('cmp08_summary', { from: shop.from, to: shop.today });
    assert.equal(
      await messageText('CMP-08 summary'),
      `Turnover ${money(c.turnover)}\nRate ${c.rate_bp / 100}%\nCGST ${money(c.cgst)}  SGST ${money(c.sgst)}\nTotal tax ${money(c.total_tax)}`,
    );
    assert.equal(await screen().getByRole('button', { name: 'Save GSTR-1 JSON' }).count(), 0);
  });

  await t.test('outside India the state goes back unchanged and the tax tab is "Tax"', async () => {
    await page.keyboard.press('Control+0');
    await page.waitForSelector('#screen h1:text-is("Settings")');
    await field(screen(), 'Country').selectOption('GB');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Settings saved', kind: '' });
    const before = (await pos('settings')).settings;
    assert.equal(before.country, 'GB');
    // Drawn for the new profile: no state, no composition; saving sends
    // the saved state code back and the composition off at 1 %.
    await tab('Counter & printing').click();
    await tab('Shop & tax').click();
    assert.equal(await field(screen(), 'State').count(), 0);
    assert.equal(await field(screen(), 'Composition dealer').count(), 0);
    assert.equal(await field(screen(), 'VAT number').inputValue(), '29ABCDE1234F1ZW');
    assert.deepEqual(await flashAfter(() => button(screen(), 'Save').click()), { text: 'Settings saved', kind: '' });
    assert.deepEqual((await pos('settings')).settings, { ...before, composition: false, composition_rate_bp: 100 });
    assert.equal(before.state_code, '29');

    await page.keyboard.press('Control+8');
    await page.waitForSelector('#screen .tile');
    assert.equal(await page.locator('#screen h1').textContent(), 'Reports & VAT');
    await tab('Tax').click();
    await page.waitForSelector('#screen h2:text-is("Purchases by rate")');
    assert.deepEqual(await headers(tableAfter('Sales by rate (net of returns)')), ['Rate', 'Taxable', 'CGST', 'SGST', 'VAT', 'Cess']);
    assert.equal(await page.locator('#screen h2:text-is("HSN summary")').count(), 0);
    assert.equal(await page.locator('#rp-gstr1, #rp-cmp08').count(), 0);
    await screenshot('reports-tax');
  });

  await t.test('a manager may not save settings; a cashier sees no Outlets, Users or Backup', async () => {
    await page.keyboard.press('Control+l');
    await page.waitForSelector('.pinpad');
    await logIn('Mina', '2222');
    await page.keyboard.press('Control+0');
    await page.waitForSelector('#screen h1:text-is("Settings")');
    assert.deepEqual(await page.locator('.tabs button').allTextContents(), ['Shop & tax', 'Counter & printing', 'Backup']);
    assert.equal(await button(screen(), 'Save').isDisabled(), true);
    await tab('Counter & printing').click();
    assert.equal(await button(screen(), 'Save').isDisabled(), true);
    await screenshot('settings-manager');
    await page.keyboard.press('Control+9');
    await page.waitForSelector('#screen h1:text-is("ZAVRELO Books link")');
    assert.equal(await button(screen(), 'Save').isDisabled(), true);

    await page.keyboard.press('Control+l');
    await page.waitForSelector('.pinpad');
    await logIn('Tavi', '7392');
    await page.keyboard.press('Control+0');
    await page.waitForSelector('#screen h1:text-is("Settings")');
    assert.deepEqual(await page.locator('.tabs button').allTextContents(), ['Shop & tax', 'Counter & printing']);
    assert.equal(await button(screen(), 'Save').isDisabled(), true);
  });

  await t.test('the backup opens as a shop', async () => {
    const live = (await pos('settings')).settings;
    const opened = await h.app('shop_open', { path: shop.backup });
    assert.equal(opened.path, shop.backup);
    // The copy was made before composition and the country were changed.
    assert.deepEqual(opened.settings, { ...live, country: 'IN', composition: false, composition_rate_bp: 100 });
    await h.app('shop_open', { path: shop.path });
  });

  assert.deepEqual(h.pageErrors, []);
});
