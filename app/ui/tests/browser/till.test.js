// The till, the saved-bill dialog, printing, returns and the bill list,
// driven by keyboard in Chromium against the loopback test server, on a
// shop built through `pos`. Effects are checked through `pos` and the test
// server's call log.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startHarness } from './harness.js';

const OWNER_PIN = '1234';
const MILK = '8901000000011';
const SHIRT = '8902000000010';
const SHIRT_M = '8902000000027';
const SOAP = '8903000000019';
const ASHA_PHONE = '9845012345';

let h;
let page;
let today;

const text = (selector) => page.locator(selector).innerText();
const activeId = () => page.evaluate(() => document.activeElement?.id ?? '');

async function waitText(selector, wanted) {
  await page.waitForFunction(
    ([sel, w]) => {
      const el = document.querySelector(sel);
      return !!el && (w instanceof RegExp ? w.test(el.innerText) : el.innerText.trim() === w);
    },
    [selector, wanted],
  );
}

// The bill's rows as the till shows them: [item (first line), qty, amount].
function tillRows() {
  return page.evaluate(() =>
    [...document.querySelectorAll('#lines tbody tr[data-i]')].map((tr) => {
      const cells = [...tr.children].map((td) => td.innerText.trim());
      return [cells[1].split('\n')[0], cells[2], cells[6]];
    }),
  );
}

async function waitRows(rows) {
  await page
    .waitForFunction(
      (wanted) =>
        JSON.stringify(
          [...document.querySelectorAll('#lines tbody tr[data-i]')].map((tr) => {
            const cells = [...tr.children].map((td) => td.innerText.trim());
            return [cells[1].split('\n')[0], cells[2], cells[6]];
          }),
        ) === JSON.stringify(wanted),
      rows,
      { timeout: 5000 },
    )
    .catch(async () => assert.deepEqual(await tillRows(), rows));
}

// Types into whatever has the focus and presses Enter.
async function typeEnter(value) {
  await page.keyboard.type(value);
  await page.keyboard.press('Enter');
}

async function scan(code) {
  assert.equal(await activeId(), 'scan');
  await typeEnter(code);
}

async function waitDialog(title) {
  await page.waitForSelector(`.veil:last-child .dlg h2:has-text("${title}")`);
}

async function noDialog() {
  await page.waitForFunction(() => document.querySelectorAll('.veil').length === 0);
}

async function logIn(name, pin) {
  await page.waitForSelector('.pinpad');
  await page.selectOption('#login-name', name);
  await page.fill('#login-pin', pin);
  await page.press('#login-pin', 'Enter');
  await page.waitForSelector('#scan');
  await page.waitForFunction(() => document.activeElement?.id === 'scan');
}

// Ctrl+N, confirmed when the bill has lines.
async function newBill() {
  const lines = (await tillRows()).length;
  await page.keyboard.press('Control+n');
  if (lines) {
    await waitDialog('Please confirm');
    await page.keyboard.press('Enter');
  }
  await page.waitForSelector('#lines .empty');
}

async function lock() {
  await page.keyboard.press('Control+l');
  await page.waitForSelector('.pinpad');
}

async function savedDialogNumber() {
  await page.waitForSelector('.veil .dlg h2:has-text("Saved: ")');
  return (await text('.veil:last-child .dlg h2')).replace('Saved: ', '');
}

function longest(textBlock) {
  return Math.max(...textBlock.split('\n').map((l) => l.length));
}

before(async () => {
  h = await startHarness({ workPrefix: 'zpos-till-' });
  page = h.page;
  const shopPath = path.join(h.work, 'Till Kirana.zpos');
  await h.app('shop_create', {
    path: shopPath,
    shop: {
      shop_name: 'Till Kirana',
      country: 'IN',
      state_code: '29',
      tax_id: '29ABCDE1234F1ZW',
      address: 'MG Road, Bengaluru',
      phone: '080 1234',
      owner_name: 'Owner',
      owner_pin: OWNER_PIN,
      outlet_name: 'Main shop',
    },
  });
  await h.pos('login', { name: 'Owner', pin: OWNER_PIN });
  today = (await h.pos('whoami')).today;
  await h.pos('save_user', { id: 0, name: 'Tavi', role: 'cashier', pin: '7392', max_discount_bp: 500, outlet_id: null, active: true });
  const item = (fields) => h.pos('save_item', { item: { id: 0, unit: 'pcs', active: true, ...fields } });
  await item({ name: 'Milk', price: 3000, barcode: MILK });
  await item({ name: 'Loose Rice', unit: 'kg', loose: true, price: 6000 });
  await item({
    name: 'Shirt',
    price: 50000,
    tax_bp: 500,
    barcode: SHIRT,
    variants: [
      { id: 0, size: 'M', colour: 'Blue', barcode: SHIRT_M, active: true },
      { id: 0, size: 'L', colour: 'Blue', barcode: '8902000000034', active: true },
    ],
  });
  const soap = await item({ name: 'Soap', price: 4000, tax_bp: 1800, barcode: SOAP });
  const list = await h.pos('save_price_list', { name: 'Wholesale' });
  await h.pos('set_list_price', { list_id: list, item_id: soap, variant_id: null, price: 3500 });
  await h.pos('save_customer', { customer: { id: 0, name: 'Asha', phone: ASHA_PHONE, price_list_id: list, active: true } });
  await h.pos('open_day', { outlet_id: 1, counter: '1', date: today, opening_cash: 0 });
  await h.pos('logout');

  await page.goto(h.base);
  await page.click('#recent .shopfile');
  await logIn('Owner', OWNER_PIN);
});

after(async () => {
  await h?.stop();
});

test('the till, saved bills, printing, returns and the bill list by keyboard', async (t) => {
  // One path that fails leaves no dialog in the way of the next.
  t.beforeEach(async () => {
    while ((await page.locator('.veil').count()) > 0) await page.keyboard.press('Escape');
  });

  await t.test('the Billing screen opens empty with the scan box focused', async () => {
    assert.equal(await text('#lines .empty p:first-child'), 'Scan or type to add items.');
    assert.equal(
      await page.getAttribute('#scan', 'placeholder'),
      'Scan barcode, or type item name / code  (e.g. 3* then scan for 3 pcs)',
    );
    assert.equal(await page.getAttribute('#scan', 'autocomplete'), 'off');
    assert.equal((await page.locator('.keylist > div').allInnerTexts()).length, 16);
    assert.equal(await page.locator('.till .msg.warn').count(), 0);
    assert.match(await text('#totals'), /0 items · 0 qty/);
  });

  await t.test('"3*" waits for the next item; the same barcode again joins its line', async () => {
    await scan('3*');
    await waitText('#qtytag', '× 3');
    assert.equal(await page.inputValue('#scan'), '');
    await scan(MILK);
    await waitRows([['Milk', '3 pcs', '90.00']]);
    assert.equal(await page.isHidden('#qtytag'), true);
    await scan(MILK);
    await waitRows([['Milk', '4 pcs', '120.00']]);
    assert.match(await text('#totals'), /1 items · 4 qty/);
  });

  await t.test('a loose item asks its weight; a variant item asks its size only when scanned by the item\'s code', async () => {
    await scan('Loose Rice');
    await waitDialog('Weight / quantity');
    assert.equal(await page.inputValue('#prompt-value'), '1');
    await typeEnter('1.25');
    await waitRows([
      ['Milk', '4 pcs', '120.00'],
      ['Loose Rice', '1.25 kg', '75.00'],
    ]);
    await scan(SHIRT);
    await waitDialog('Shirt: size / colour');
    assert.deepEqual(await page.locator('.veil tbody tr.sel td:first-child').allInnerTexts(), ['M']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await noDialog();
    await waitRows([
      ['Milk', '4 pcs', '120.00'],
      ['Loose Rice', '1.25 kg', '75.00'],
      ['Shirt (L / Blue)', '1 pcs', '525.00'],
    ]);
    await scan(SHIRT_M);
    await waitRows([
      ['Milk', '4 pcs', '120.00'],
      ['Loose Rice', '1.25 kg', '75.00'],
      ['Shirt (L / Blue)', '1 pcs', '525.00'],
      ['Shirt (M / Blue)', '1 pcs', '525.00'],
    ]);
    assert.equal(await page.locator('.veil').count(), 0);
    await h.shot('till-lines.png');
    await newBill();
  });

  await t.test('F3 finds a customer by phone and the quote gives the list price; the editor refuses an unread amount', async () => {
    await scan(SOAP);
    await waitRows([['Soap', '1 pcs', '47.20']]);
    await page.keyboard.press('F3');
    await waitDialog('Customer');
    assert.equal(await activeId(), 'cust-q');
    // A new customer's mobile comes from the search; a credit limit typed
    // wrong is refused rather than saved as no limit.
    await page.keyboard.type('9000000001');
    await page.keyboard.press('Alt+n');
    await waitDialog('New customer');
    assert.equal(await activeId(), 'ce-name');
    assert.equal(await page.inputValue('#ce-phone'), '9000000001');
    await page.keyboard.type('Ravi');
    await page.fill('#ce-limit', '5OO');
    await page.click('#ce-save');
    await waitText('#ce-err', 'Credit limit: not an amount');
    assert.equal(await activeId(), 'ce-limit');
    assert.deepEqual(await h.pos('find_customers', { q: 'Ravi', limit: 5 }), []);
    await page.keyboard.press('Escape');
    await waitDialog('Customer');

    await page.fill('#cust-q', '');
    await page.keyboard.type(ASHA_PHONE);
    await page.waitForFunction(() => document.querySelectorAll('.veil tbody tr[data-i]').length === 1);
    await page.keyboard.press('Enter');
    await noDialog();
    await waitText('#custpanel b', 'Asha');
    assert.match(await text('#custpanel'), /price list/);
    await waitRows([['Soap', '1 pcs', '41.30']]);
    assert.match(await text('#lines tbody tr'), /35\.00/);
    assert.equal(await activeId(), 'scan');
  });

  await t.test('a quote answer held back never overwrites a newer one', async () => {
    await page.evaluate(() => {
      window.zposTest.holdQuotes = true;
    });
    await page.keyboard.press('+');
    await page.waitForFunction(() => window.zposTest.heldQuotes.length === 1);
    await page.evaluate(() => {
      window.zposTest.holdQuotes = false;
    });
    await page.keyboard.press('+');
    await waitRows([['Soap', '3 pcs', '123.90']]);
    assert.equal(await page.evaluate(() => window.zposTest.release()), 1);
    // The older answer (two pieces) arrives last and is dropped.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 150)));
    assert.deepEqual(await tillRows(), [['Soap', '3 pcs', '123.90']]);
    assert.match(await text('#totals'), /₹124\.00/);
  });

  await t.test('F7 holds, F8 recalls by keyboard; a failed hold stops a recall over the bill in progress', async () => {
    await page.keyboard.press('F7');
    await waitDialog('Hold bill');
    assert.equal(await page.inputValue('#prompt-value'), 'Asha');
    await page.keyboard.press('Enter');
    await waitText('#flash', 'Bill held. Recall with F8.');
    await page.waitForSelector('#lines .empty');
    assert.match(await text('#custpanel'), /^Walk-in customer/);
    await scan(MILK);
    await waitRows([['Milk', '1 pcs', '30.00']]);
    await page.keyboard.press('F7');
    await waitDialog('Hold bill');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#lines .empty');
    const held = await h.pos('held_bills', { outlet_id: 1, counter: '1' });
    assert.deepEqual(held.map((r) => [r.label, r.lines]), [['Asha', 1], ['Hold 2', 1]]);

    await page.keyboard.press('F8');
    await waitDialog('Bills on hold');
    assert.equal(await text('.veil p.muted'), 'Click a bill to bring it back.');
    assert.deepEqual(await page.locator('.veil tbody tr.sel td:first-child').allInnerTexts(), ['Asha']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitRows([['Milk', '1 pcs', '30.00']]);
    assert.deepEqual((await h.pos('held_bills', { outlet_id: 1, counter: '1' })).map((r) => r.label), ['Asha']);

    // The bill on the till cannot be parked: it stays, and so does the held one.
    await page.evaluate(() => {
      window.zposTest.failNext.hold_bill = 'database error: disk I/O error';
    });
    await page.keyboard.press('F8');
    await waitDialog('Bills on hold');
    assert.equal(await text('.veil p.muted'), 'Click a bill to bring it back (the current bill will be held first).');
    await page.keyboard.press('Enter');
    await waitText('#flash', 'database error: disk I/O error');
    await noDialog();
    assert.deepEqual(await tillRows(), [['Milk', '1 pcs', '30.00']]);
    assert.deepEqual((await h.pos('held_bills', { outlet_id: 1, counter: '1' })).map((r) => r.label), ['Asha']);

    await page.keyboard.press('F8');
    await waitDialog('Bills on hold');
    await page.keyboard.press('Enter');
    await waitRows([['Soap', '3 pcs', '123.90']]);
    await waitText('#custpanel b', 'Asha');
    assert.deepEqual((await h.pos('held_bills', { outlet_id: 1, counter: '1' })).map((r) => [r.label, r.lines]), [['Swapped', 1]]);
    await newBill();
  });

  await t.test('a cashier may not change prices, and a discount over the limit is refused in the payment dialog', async () => {
    await lock();
    await logIn('Tavi', '7392');
    await scan(SOAP);
    await waitRows([['Soap', '1 pcs', '47.20']]);
    await page.keyboard.press('F9');
    await waitText('#flash', 'Only an owner or manager can change prices');
    assert.equal(await page.locator('.veil').count(), 0);
    await page.keyboard.press('F6');
    await waitDialog('Bill discount');
    await typeEnter('10%');
    await waitRows([['Soap', '1 pcs', '42.48']]);
    assert.match(await text('#totals'), /Discount \(incl\. bill\)\s+-4\.00/);
    await page.keyboard.press('F10');
    await waitDialog('Payment');
    await page.keyboard.press('Enter');
    await waitText('#pay-err', "discount is above Tavi's limit of 5%");
    await page.keyboard.press('Escape');
    await noDialog();
    assert.deepEqual(await tillRows(), [['Soap', '1 pcs', '42.48']]);
    assert.deepEqual(await h.pos('bills', { from: today, to: today, outlet_id: 0, q: '' }), []);
    await newBill();
    await lock();
    await logIn('Owner', OWNER_PIN);
  });

  await t.test('"5OO" as cash is not an amount: nothing is saved', async () => {
    await scan(SOAP);
    await waitRows([['Soap', '1 pcs', '47.20']]);
    await page.keyboard.press('Enter');
    await waitDialog('Payment');
    assert.equal(await activeId(), 'pay-cash');
    assert.equal(await text('.paybox .due'), '₹47.00');
    assert.equal(await text('#pay-status'), 'Still to pay 47.00');
    assert.deepEqual(await page.locator('.quick button').allInnerTexts(), ['47.00', '100.00', '500.00', '2,000.00']);
    await page.keyboard.type('5OO');
    await waitText('#pay-status', 'Cash given: not an amount');
    await page.keyboard.press('Enter');
    await waitText('#pay-err', 'Cash given: not an amount');
    assert.equal(await activeId(), 'pay-cash');
    assert.deepEqual(await h.pos('bills', { from: today, to: today, outlet_id: 0, q: '' }), []);
    await page.fill('#pay-cash', '');
    await page.keyboard.press('Escape');
    await noDialog();
  });

  let upiBill;
  await t.test('F10, a UPI amount and Alt+C pay the rest in cash; Enter saves and prints at 48 columns; W and SMS send it', async () => {
    await page.keyboard.press('F10');
    await waitDialog('Payment');
    await page.keyboard.press('Tab');
    assert.equal(await activeId(), 'pay-upi');
    await page.keyboard.type('20');
    await waitText('#pay-qr-note', 'Add your UPI ID in Settings to show a QR code.');
    await page.keyboard.press('Alt+c');
    assert.equal(await page.inputValue('#pay-cash'), '27.00');
    assert.equal(await activeId(), 'pay-cash');
    assert.equal(await text('#pay-status'), 'Fully paid');
    await h.shot('till-payment.png');
    await page.keyboard.press('Enter');
    upiBill = await savedDialogNumber();
    const bill = await h.pos('bill_by_number', { number: upiBill });
    assert.deepEqual(
      bill.payments.map((p) => [p.mode, p.amount]),
      [
        ['upi', 2000],
        ['cash', 2700],
      ],
    );
    assert.equal((await h.calls('print_page')).length, 1);
    assert.equal(await page.getAttribute('#print', 'class'), 'w80');
    const printed = await page.locator('#print pre').innerText();
    assert.match(printed, new RegExp(upiBill.replace(/\//g, '\\/')));
    assert.ok(longest(printed) <= 48, printed);
    assert.ok(longest(await text('.veil pre.receipt')) <= 48);
    await page.waitForSelector('#lines .empty');

    // W and SMS send the receipt; Enter starts a new bill.
    const receipt = await page.locator('.veil pre.receipt').evaluate((p) => p.textContent);
    await page.fill('#sb-phone', '98450 12345');
    // Typed in the mobile field, a "w" is a letter.
    await page.press('#sb-phone', 'w');
    assert.equal(await page.inputValue('#sb-phone'), '98450 12345w');
    await page.fill('#sb-phone', '98450 12345');
    await page.keyboard.press('Tab');
    await page.keyboard.press('w');
    await page.click('#sb-sms');
    while ((await h.calls('plugin:opener|open_url')).length < 2) await page.waitForTimeout(20);
    const opened = (await h.calls('plugin:opener|open_url')).map((c) => c.args.url);
    assert.deepEqual(opened, [
      `https://wa.me/919845012345?text=${encodeURIComponent(receipt)}`,
      `sms:919845012345?body=${encodeURIComponent(receipt)}`,
    ]);
    await h.shot('till-saved-bill.png');
    await page.keyboard.press('Enter');
    await noDialog();
    assert.equal(await activeId(), 'scan');
  });

  await t.test('58 mm paper prints 32 columns; a window that cannot print falls back to the web view\'s print', async () => {
    const { settings } = await h.pos('settings');
    await h.pos('save_settings', { settings: { ...settings, print_width: '58', upi_vpa: 'tillkirana@upi' } });
    // The page reads the settings again when the shell opens.
    await lock();
    await logIn('Owner', OWNER_PIN);
    await page.evaluate(() => {
      window.printedByView = 0;
      window.print = () => {
        window.printedByView += 1;
      };
    });
    await h.queueAnswer('print_page', { err: 'this window cannot print' });
    const printsBefore = (await h.calls('print_page')).length;
    await scan(SOAP);
    await waitRows([['Soap', '1 pcs', '47.20']]);
    await page.keyboard.press('F10');
    await waitDialog('Payment');
    // With a UPI id the customer gets a QR code to pay by.
    await page.keyboard.press('Tab');
    await page.keyboard.type('47');
    await waitText('#pay-qr-note', 'Customer scans to pay 47.00 by UPI');
    assert.equal(await page.locator('#pay-qr svg').count(), 1);
    assert.equal(await page.locator('#pay-qr svg').evaluate((svg) => getComputedStyle(svg).width), '210px');
    await page.keyboard.press('Enter');
    await savedDialogNumber();
    assert.equal((await h.calls('print_page')).length, printsBefore + 1);
    assert.equal(await page.evaluate(() => window.printedByView), 1);
    assert.equal(await page.getAttribute('#print', 'class'), 'w58');
    assert.ok(longest(await page.locator('#print pre').innerText()) <= 32);
    assert.ok(longest(await text('.veil pre.receipt')) <= 32);
    assert.equal(await page.isHidden('#flash'), true);
    // The body is marked for printing for a moment only.
    await page.waitForFunction(() => !document.body.classList.contains('printing'), null, { timeout: 4000 });

    // On paper: only the print area, 48 mm wide.
    await page.evaluate(() => document.body.classList.add('printing'));
    await page.emulateMedia({ media: 'print' });
    const paper = await page.evaluate(() => ({
      app: getComputedStyle(document.getElementById('app')).display,
      veil: getComputedStyle(document.querySelector('.veil')).display,
      width: getComputedStyle(document.getElementById('print')).width,
      font: getComputedStyle(document.querySelector('#print pre')).fontSize,
    }));
    await page.emulateMedia({ media: 'screen' });
    await page.evaluate(() => document.body.classList.remove('printing'));
    assert.deepEqual([paper.app, paper.veil, paper.font], ['none', 'none', '11px']);
    assert.ok(Math.abs(parseFloat(paper.width) - (48 * 96) / 25.4) < 0.1, paper.width);
    // Hiding the dialog for paper took the focus out of it.
    await page.focus('#sb-new');
    await page.keyboard.press('Enter');
    await noDialog();
    await h.pos('save_settings', { settings });
  });

  let twoLineBill;
  await t.test('F12 asks for the bill, then Tab walks the quantities to "Save return"; a mistyped quantity saves nothing', async () => {
    await scan('2*');
    await scan(SOAP);
    await scan(MILK);
    await waitRows([
      ['Soap', '2 pcs', '94.40'],
      ['Milk', '1 pcs', '30.00'],
    ]);
    await page.keyboard.press('F10');
    await waitDialog('Payment');
    await page.keyboard.type('200');
    await waitText('#pay-status', 'Change to give 76.00');
    await page.keyboard.press('Control+Enter');
    twoLineBill = await savedDialogNumber();
    assert.equal(await text('.veil .change'), 'Give change: 76.00');
    const sale = await h.pos('bill_by_number', { number: twoLineBill });
    assert.deepEqual([sale.tendered, sale.change_due, sale.payments.map((p) => [p.mode, p.amount])], [20000, 7600, [['cash', 12400]]]);
    assert.equal((await h.calls('print_page')).length, 2, 'saved without printing');
    await page.keyboard.press('Enter');
    await noDialog();

    await page.keyboard.press('F12');
    await waitDialog('Return / exchange');
    await typeEnter(twoLineBill);
    await waitDialog(`Return against ${twoLineBill}`);
    assert.match(await text('.veil p.muted'), /walk-in · total 124\.00$/);
    assert.deepEqual(await page.locator('#ret-mode option').allInnerTexts(), ['Store credit (exchange)', 'Cash', 'UPI', 'Card']);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.line !== undefined), true);
    await page.keyboard.type('1x');
    await page.keyboard.press('Tab');
    await page.keyboard.type('1');
    await page.keyboard.press('Tab');
    assert.equal(await activeId(), 'ret-mode');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Damaged');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await activeId(), 'ret-save');
    await page.keyboard.press('Enter');
    await waitText('#ret-err', 'Soap: not a quantity');
    assert.deepEqual(
      (await h.pos('bills', { from: today, to: today, outlet_id: 0, q: '' })).filter((b) => b.kind === 'return'),
      [],
    );
    await page.keyboard.press('Escape');
    await noDialog();
  });

  await t.test('"Save return" refunds as store credit; a fully returned line cannot be returned again', async () => {
    await page.keyboard.press('F12');
    await waitDialog('Return / exchange');
    await typeEnter(twoLineBill);
    await waitDialog(`Return against ${twoLineBill}`);
    await page.keyboard.type('1');
    await page.keyboard.press('Tab');
    await page.keyboard.type('1');
    await page.focus('#ret-save');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.veil .dlg h2:has-text("Saved: ")');
    const flashText = await text('#flash');
    const m = /^Return (\S+) saved\. Store credit (\S+): ([\d.,]+) \(use it in the payment box\)\.$/.exec(flashText);
    assert.ok(m, flashText);
    const ret = await h.pos('bill_by_number', { number: m[1] });
    assert.equal(m[3], (ret.total / 100).toFixed(2));
    assert.equal(await h.pos('store_credit_left', { code: m[2] }), ret.total);
    await page.keyboard.press('Enter');
    await noDialog();

    await page.keyboard.press('F12');
    await waitDialog('Return / exchange');
    await typeEnter(twoLineBill);
    await waitDialog(`Return against ${twoLineBill}`);
    assert.deepEqual(await page.locator('.retqty').evaluateAll((fields) => fields.map((f) => f.disabled)), [false, true]);
    await page.keyboard.press('Escape');
    await noDialog();
  });

  await t.test('Ctrl+2 lists the day\'s bills; Enter in the search shows, Enter on a row opens it, Esc closes it', async () => {
    await page.keyboard.press('Control+2');
    await page.waitForSelector('#bl-q');
    assert.equal(await activeId(), 'bl-q');
    await page.waitForFunction(() => document.querySelectorAll('#bl-list tbody tr[data-i]').length >= 3);
    await typeEnter(upiBill);
    await page.waitForFunction(() => document.querySelectorAll('#bl-list tbody tr[data-i]').length === 1);
    const row = await page.locator('#bl-list tbody tr').allInnerTexts();
    assert.match(row[0], /Sale\s+Owner\s+upi, cash\s+47\.00\s+final/);
    for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'TR');
    await page.keyboard.press('Enter');
    await waitDialog(`Bill ${upiBill}`);
    assert.match(await text('.veil pre.receipt'), new RegExp(upiBill.replace(/\//g, '\\/')));
    assert.equal(await page.locator('#bv-return').count(), 1);
    await page.keyboard.press('Escape');
    await noDialog();
    await page.waitForFunction(() => document.activeElement.tagName === 'TR');
  });

  await t.test('"Cancel bill" with an empty reason cancels nothing; with a reason the row is struck through', async () => {
    await page.keyboard.press('Enter');
    await waitDialog(`Bill ${upiBill}`);
    await page.focus('#bv-cancel');
    await page.keyboard.press('Enter');
    await waitDialog('Cancel bill');
    await page.keyboard.press('Enter');
    await waitDialog(`Bill ${upiBill}`);
    assert.equal((await h.pos('bill_by_number', { number: upiBill })).status, 'final');
    await page.focus('#bv-cancel');
    await page.keyboard.press('Enter');
    await waitDialog('Cancel bill');
    await typeEnter('Wrong items');
    await noDialog();
    await waitText('#flash', `${upiBill} cancelled`);
    await page.waitForSelector('#bl-list tbody tr.cancel');
    const cancelled = await h.pos('bill_by_number', { number: upiBill });
    assert.deepEqual([cancelled.status, cancelled.cancel_reason], ['cancelled', 'Wrong items']);
    assert.equal(
      await page.locator('#bl-list tbody tr.cancel td').first().evaluate((td) => getComputedStyle(td).textDecorationLine),
      'line-through',
    );
    await h.shot('bills-list.png');
  });

  assert.deepEqual(h.pageErrors, []);
});
