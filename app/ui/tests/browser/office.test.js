// The back-office screens in Chromium against the loopback test server:
// items and price lists, purchases and suppliers, customers and dues, and
// stock. The shop is built through `pos`; every effect is read back
// through `pos`, never from the page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startHarness } from './harness.js';

let h;
let page;
let work;
const shop = {};

const pos = (cmd, a) => h.pos(cmd, a);

// A date `days` after a "YYYY-MM-DD" date, by the UTC calendar.
function daysAfter(date, days) {
  return new Date(Date.parse(`${date}T00:00:00Z`) + days * 86400000).toISOString().slice(0, 10);
}

const ddmmyyyy = (date) => date.split('-').reverse().join('-');
const rupees = (paise) => (paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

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

const dialog = (name) => page.getByRole('dialog', { name });
const button = (scope, name) => scope.getByRole('button', { name, exact: true });
const field = (scope, label) => scope.getByLabel(label, { exact: true });

const screenshot = (name) => h.shot(`ui-${name}.png`);

// A shop with two outlets, a supplier of medicines and an item tracked by
// batch whose two batches expire on the last day the expiry list looks
// ahead to and on the day after it.
async function buildShop() {
  shop.path = path.join(work, 'Back Office.zpos');
  await h.app('shop_create', {
    path: shop.path,
    shop: {
      shop_name: 'Back Office',
      country: 'IN',
      state_code: '29',
      tax_id: '',
      address: '',
      phone: '',
      owner_name: 'Owner',
      owner_pin: '1234',
      outlet_name: 'Main shop',
    },
  });
  await pos('login', { name: 'Owner', pin: '1234' });
  shop.today = (await pos('whoami')).today;
  shop.branch = await pos('save_outlet', {
    outlet: { id: 0, code: 'BR', name: 'Branch', address: '', phone: '', gstin: '', state_code: '', bill_prefix: 'S2/', return_prefix: 'R2/', active: true },
  });
  shop.rice = await pos('save_item', {
    item: { name: 'Rice "Sona"', code: 'RICE', category: 'Grocery', unit: 'kg', tax_bp: 500, price: 6000, mrp: 0, active: true },
  });
  shop.pcm = await pos('save_item', {
    item: { name: 'Paracetamol 500', code: 'PCM', category: 'Pharma', unit: 'strip', tax_bp: 1200, price: 2000, mrp: 2500, track_batches: true, active: true },
  });
  const pharma = await pos('save_supplier', { supplier: { name: 'Pharma Dist', active: true } });
  shop.lastDay = daysAfter(shop.today, 60);
  const batch = (batch_no, expiry) => ({ item_id: shop.pcm, batch_no, expiry, mrp: 2500, unit: '', qty: 10000, rate: 1500, discount: 0, tax_bp: 1200 });
  await pos('save_purchase', {
    purchase: {
      kind: 'purchase',
      outlet_id: 1,
      counter: '1',
      supplier_id: pharma,
      supplier_invoice: 'P-1',
      date: shop.today,
      paid: 0,
      paid_mode: '',
      lines: [batch('E60', shop.lastDay), batch('E61', daysAfter(shop.today, 61))],
    },
  });
  await pos('logout');
}

before(async () => {
  h = await startHarness({ workPrefix: 'zpos-office-' });
  ({ page, work } = h);
  await buildShop();
});

after(async () => {
  await h?.stop();
});

test('the back office keeps items, purchases, customers and stock', async (t) => {
  await t.test('the owner logs in from the recent shop', async () => {
    await page.goto(h.base);
    await page.click('#recent .shopfile');
    await page.fill('#login-pin', '1234');
    await page.press('#login-pin', 'Enter');
    await page.waitForSelector('.shell');
  });

  await t.test('an item with two sizes, one at the item\'s price, and a box of 12', async () => {
    await page.keyboard.press('Control+3');
    await page.waitForSelector('#screen h1:has-text("Items")');
    assert.equal(await page.evaluate(() => document.activeElement.placeholder), 'Search name, code, barcode, category');
    await page.getByRole('button', { name: /^New item/ }).click();
    const ed = dialog('New item');
    // A new item on an Indian shop quotes prices with tax at the profile's rate.
    const { profile } = await pos('settings');
    assert.equal(await field(ed, 'GST rate %').inputValue(), String(profile.default_rate / 100));
    assert.equal(await field(ed, 'Price includes tax').isChecked(), profile.prices_include_tax);
    assert.equal(await field(ed, 'Base unit').inputValue(), 'pcs');

    await field(ed, 'Name').fill('Cotton Shirt');
    await field(ed, 'Code').fill('SH01');
    await ed.locator('.editor-cols').getByLabel('Barcode', { exact: true }).fill('8901001');
    await field(ed, 'Category').fill('Apparel');
    await field(ed, 'Selling price').fill('499');
    await ed.locator('.editor-cols').getByLabel('MRP', { exact: true }).fill('599');
    await field(ed, 'GST rate %').fill('5');

    const sizes = ed.getByRole('region', { name: 'Sizes / colours' });
    for (let i = 0; i < 3; i++) await button(sizes, '+ Add').click();
    const sizeRow = (i) => sizes.locator('tbody tr').nth(i);
    await field(sizeRow(0), 'Size').fill('M');
    await field(sizeRow(0), 'Colour').fill('Blue');
    await field(sizeRow(1), 'Size').fill('XL');
    await field(sizeRow(2), 'Size').fill('L');
    await field(sizeRow(2), 'Colour').fill('Blue');
    await field(sizeRow(2), 'Price').fill('529.5');
    assert.equal(await field(sizeRow(2), 'Price').getAttribute('placeholder'), 'item');
    // The XL row is taken out again before saving.
    await sizeRow(1).getByRole('button', { name: 'Remove' }).click();
    assert.equal(await sizes.locator('tbody tr').count(), 2);

    const units = ed.getByRole('region', { name: 'Other units (box, carton)' });
    await button(units, '+ Add').click();
    await field(units, 'Unit').fill('box');
    await field(units, 'Holds (base units)').fill('12');
    await field(units, 'Price').fill('5500');
    await screenshot('item-editor');

    // Ctrl+S in the dialog saves.
    const shown = await flashAfter(() => field(ed, 'Name').press('Control+s'));
    assert.deepEqual(shown, { text: 'Item saved', kind: '' });
    assert.equal(await page.locator('.veil').count(), 0);

    const hits = await pos('search_items', { q: 'Cotton', outlet_id: 1, limit: 10 });
    assert.deepEqual(
      hits.map((h) => [h.code, h.variant, h.price, h.mrp, h.barcode, h.tax_bp]),
      [
        ['SH01', 'M / Blue', 49900, 59900, '8901001', 500],
        ['SH01', 'L / Blue', 52950, 59900, '8901001', 500],
      ],
    );
    shop.shirt = hits[0].item_id;
    shop.shirtL = hits[1].variant_id;
    const item = await pos('item', { id: shop.shirt });
    assert.deepEqual(
      item.variants.map((v) => [v.size, v.colour, v.price, v.mrp, v.active]),
      [
        ['M', 'Blue', null, null, true],
        ['L', 'Blue', 52950, null, true],
      ],
    );
    assert.deepEqual(item.units, [{ unit: 'box', factor: 12000, price: 550000, barcode: '' }]);
    assert.equal(await page.locator('#items-list tbody tr').count(), 4);
  });

  await t.test('a price that does not read saves nothing and names the field', async () => {
    const before = await pos('item', { id: shop.shirt });
    await page.locator('#items-list tbody tr', { hasText: 'M / Blue' }).click();
    const ed = dialog('Item: Cotton Shirt');
    assert.equal(await field(ed, 'Selling price').inputValue(), '499');
    const sizes = ed.getByRole('region', { name: 'Sizes / colours' });
    assert.deepEqual(await sizes.getByLabel('Price', { exact: true }).evaluateAll((f) => f.map((x) => x.value)), ['', '529.5']);

    await field(ed, 'Selling price').fill('99.9O');
    await button(ed, 'Save Ctrl+S').click();
    assert.equal(await ed.locator('#ie-err').innerText(), 'Selling price: not an amount');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'ie-price');

    await field(ed, 'Selling price').fill('99.9');
    await sizes.getByLabel('Price', { exact: true }).nth(1).fill('52O');
    await button(ed, 'Save Ctrl+S').click();
    assert.equal(await ed.locator('#ie-err').innerText(), 'Price: not an amount');
    await screenshot('item-refused');
    await button(ed, 'Cancel').click();
    assert.deepEqual(await pos('item', { id: shop.shirt }), before);
  });

  await t.test('a list price that does not read removes nothing', async () => {
    await button(page, 'Price lists').click();
    let lists = dialog('Price lists');
    await lists.getByText('No price lists yet.').waitFor();
    await lists.getByPlaceholder('New list name').fill('Wholesale');
    await button(lists, 'Add list').click();
    await lists.locator('b', { hasText: 'Wholesale' }).waitFor();
    const [[listId]] = await pos('price_lists');

    const setPrice = async (price) => {
      await button(lists, 'Set prices').click();
      await field(dialog('Set a list price'), 'Item name or code').fill('Rice');
      await page.keyboard.press('Enter');
      await field(dialog('Price for Rice "Sona"'), 'Price (0 removes)').fill(price);
      return flashAfter(() => page.keyboard.press('Enter'));
    };
    assert.deepEqual(await setPrice('55'), { text: 'List price saved', kind: '' });
    assert.deepEqual(await pos('list_prices', { list_id: listId }), [[shop.rice, 0, 5500]]);
    assert.deepEqual(await setPrice('12O'), { text: 'Price (0 removes): not an amount', kind: 'bad' });
    assert.deepEqual(await pos('list_prices', { list_id: listId }), [[shop.rice, 0, 5500]]);
    lists = dialog('Price lists');
    await button(lists, 'Close').click();
  });

  await t.test('the items CSV holds the listed rows', async () => {
    const file = path.join(work, 'items.csv');
    await h.queueAnswer('plugin:dialog|save', { ok: file });
    const shown = await flashAfter(() => button(page, 'CSV').click());
    assert.deepEqual(shown, { text: `Saved ${file}`, kind: '' });
    const asked = await h.calls('plugin:dialog|save');
    assert.deepEqual(asked.at(-1).args, { options: { defaultPath: 'items.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] } });
    assert.equal(
      readFileSync(file, 'utf8'),
      [
        '"Code","Name","Variant","Category","Barcode","Price (paise)","MRP (paise)","Stock (milli)"',
        '"SH01","Cotton Shirt","M / Blue","Apparel","8901001","49900","59900","0"',
        '"SH01","Cotton Shirt","L / Blue","Apparel","8901001","52950","59900","0"',
        '"PCM","Paracetamol 500","","Pharma","","2000","2500","20000"',
        '"RICE","Rice ""Sona""","","Grocery","","6000","0","0"',
      ].join('\n'),
    );
    await screenshot('items');
  });

  await t.test('a purchase in boxes with a discount: stock in base units, the supplier owed the rest', async () => {
    await page.keyboard.press('Control+4');
    await page.waitForSelector('#screen h1:has-text("Purchases")');
    assert.deepEqual(await page.locator('.tabs button').allInnerTexts(), ['New entry', 'Recent', 'Suppliers']);
    assert.deepEqual(await flashAfter(() => button(page, 'Save purchase').click()), { text: 'Choose the supplier', kind: 'bad' });

    await button(page, '+ Supplier').click();
    const ed = dialog('New supplier');
    await field(ed, 'Name').fill('Mehta Traders');
    await field(ed, 'Opening balance we owe').fill('1000');
    await button(ed, 'Save').click();
    await page.locator('#pe-supplier option', { hasText: 'Mehta Traders' }).waitFor({ state: 'attached' });
    const mehta = (await pos('suppliers', { q: 'Mehta' }))[0];
    assert.equal(mehta.due, 100000);

    await field(page, 'Supplier').selectOption({ label: 'Mehta Traders' });
    // The item's own barcode names no size, so the picker asks.
    const itemField = page.getByPlaceholder('Add item: scan or type name and press Enter');
    await itemField.fill('8901001');
    await itemField.press('Enter');
    const picker = dialog('Cotton Shirt: size / colour');
    await picker.getByRole('row', { name: 'L Blue' }).click();
    const row = page.locator('#pe-lines tbody tr').first();
    await row.getByText('Cotton Shirt (L / Blue)').waitFor();
    assert.equal(await itemField.inputValue(), '');
    assert.equal(await field(row, 'Qty').inputValue(), '1');
    assert.deepEqual(await field(row, 'Unit').locator('option').allInnerTexts(), ['pcs', 'box']);

    await field(row, 'Unit').selectOption('box');
    await field(row, 'Qty').fill('2');
    await field(row, 'Rate (before tax)').fill('3000');
    await field(row, 'Disc.').fill('100');
    await field(row, 'Tax %').fill('5');
    assert.equal(await row.locator('[data-total]').innerText(), '6,195.00');
    assert.equal(await page.locator('#pe-total').innerText(), '6,195.00');
    await field(page, 'Paid now').fill('1000');
    await field(page, 'Paid by').selectOption('upi');
    await screenshot('purchase-entry');

    const shown = await flashAfter(() => button(page, 'Save purchase').click());
    const [saved] = await pos('purchases', { from: shop.today, to: shop.today });
    assert.equal(saved.supplier, 'Mehta Traders');
    assert.deepEqual(shown, { text: `Purchase saved (#${saved.id}); stock updated.`, kind: '' });
    assert.equal(await page.locator('#pe-lines tbody tr.none').count(), 1);
    assert.equal(await field(page, 'Supplier').inputValue(), String(mehta.id));

    const purchase = await pos('purchase', { id: saved.id });
    assert.deepEqual(
      purchase.lines.map((l) => [l.unit, l.qty, l.rate, l.discount, l.tax_bp]),
      [['box', 2000, 300000, 10000, 500]],
    );
    assert.equal(purchase.total, 619500);
    const [shirtL] = (await pos('search_items', { q: 'Cotton', outlet_id: 1, limit: 10 })).filter((h) => h.variant_id === shop.shirtL);
    assert.equal(shirtL.stock, 24000);
    const owed = (await pos('suppliers', { q: 'Mehta' }))[0].due;
    assert.equal(owed - mehta.due, purchase.total - 100000);
    shop.mehta = { id: mehta.id, due: owed };

    await button(page, 'Recent').click();
    await page.locator('#pur-tab tbody tr', { hasText: 'Mehta Traders' }).click();
    const view = dialog('Mehta Traders ·');
    assert.match(await view.locator('tbody tr').first().innerText(), /Cotton Shirt\s+2 box\s+3,000\.00/);
    await button(view, 'Close').click();
  });

  await t.test('a supplier paid from the statement', async () => {
    await button(page, 'Suppliers').click();
    await page.locator('#sup-list tbody tr', { hasText: 'Mehta Traders' }).click();
    const view = dialog('Mehta Traders');
    await view.getByPlaceholder('Amount').fill('500');
    assert.equal(await field(view, 'Mode').inputValue(), 'bank');
    const shown = await flashAfter(() => button(view, 'Pay supplier').click());
    assert.deepEqual(shown, { text: 'Payment saved', kind: '' });
    assert.equal(await page.locator('.veil').count(), 0);
    assert.equal((await pos('suppliers', { q: 'Mehta' }))[0].due, shop.mehta.due - 50000);
    const rows = await pos('supplier_statement', { id: shop.mehta.id });
    assert.deepEqual(rows.at(-1).mode, 'bank');
    await screenshot('suppliers');
  });

  await t.test('a customer created, paid and reminded', async () => {
    await page.keyboard.press('Control+5');
    await page.waitForSelector('#screen h1:has-text("Customers & dues")');
    await button(page, 'New customer').click();
    const ed = dialog('New customer');
    await field(ed, 'Name').fill('Asha');
    await field(ed, 'Mobile').fill('9845012345');
    await field(ed, 'Credit limit').fill('1250.5');
    await field(ed, 'Opening dues').fill('750');
    await button(ed, 'Save').click();
    await page.locator('#cs-list tbody tr', { hasText: 'Asha' }).click();
    const [asha] = await pos('find_customers', { q: 'Asha', limit: 5 });
    assert.equal(asha.due, 75000);
    assert.equal(asha.credit_limit, 125050);

    const view = dialog(/^Asha/);
    await view.getByPlaceholder('Amount received').fill('250');
    await field(view, 'Mode').selectOption('upi');
    const shown = await flashAfter(() => button(view, 'Receive payment').click());
    assert.deepEqual(shown, { text: 'Payment received', kind: '' });
    assert.equal(await page.locator('.veil').count(), 0);
    assert.equal((await pos('customer', { id: asha.id })).due, 50000);

    await button(page, 'Dues (udhaar)').click();
    const foot = page.locator('#cs-list tfoot td');
    await foot.first().getByText('1 customers').waitFor();
    assert.equal(await foot.nth(2).innerText(), '500.00');
    // The dues list ignores the search.
    await page.getByPlaceholder('Search name, phone, GSTIN').fill('nobody');
    assert.equal(await page.locator('#cs-list tbody tr', { hasText: 'Asha' }).count(), 1);
    await screenshot('dues');

    await button(page, 'WhatsApp reminder').click();
    await page.waitForFunction(async () => {
      const r = await fetch('/test/calls');
      return (await r.json()).some((c) => c.cmd === 'plugin:opener|open_url');
    });
    const text = await pos('reminder_text', { id: asha.id });
    const [opened] = await h.calls('plugin:opener|open_url');
    assert.deepEqual(opened.args, { url: `https://wa.me/919845012345?text=${encodeURIComponent(text)}` });
    // The reminder goes without opening the customer.
    assert.equal(await page.locator('.veil').count(), 0);
  });

  await t.test('the customer view leads to the editor, which shows the credit limit as it is edited', async () => {
    await button(page, 'Customers').click();
    await page.getByPlaceholder('Search name, phone, GSTIN').fill('Asha');
    await page.locator('#cs-list tbody tr', { hasText: 'Asha' }).click();
    await button(dialog(/^Asha/), 'Edit').click();
    const ed = dialog('Customer');
    assert.equal(await field(ed, 'Credit limit').inputValue(), '1250.5');
    assert.equal(await ed.getByLabel('Opening dues').count(), 0);
    await field(ed, 'Credit limit').fill('2000');
    await button(ed, 'Save').click();
    await page.waitForFunction(() => document.querySelectorAll('.veil').length === 0);
    const [asha] = await pos('find_customers', { q: 'Asha', limit: 5 });
    assert.equal(asha.credit_limit, 200000);
    assert.equal(asha.due, 50000);
  });

  await t.test('an adjustment and a transfer', async () => {
    await page.keyboard.press('Control+6');
    await page.waitForSelector('#screen h1:has-text("Stock")');
    assert.equal(await field(page, 'Outlet').inputValue(), '1');
    const rows = await pos('stock_report', { outlet_id: 1, low_only: false });
    const value = rows.reduce((sum, r) => sum + r.value, 0);
    assert.ok(value > 0);
    assert.equal(await page.locator('#st-tab tfoot td').last().innerText(), rupees(value));

    await button(page, 'Adjust').click();
    await field(page, 'Item').fill('Rice');
    await field(page, 'Item').press('Tab');
    await page.waitForFunction(() => document.getElementById('ad-item').value === 'Rice "Sona"');
    const change = field(page, 'Change (+ found, − damaged/lost)');
    for (const typed of ['1-5', '--2', '0']) {
      await change.fill(typed);
      assert.deepEqual(await flashAfter(() => button(page, 'Save adjustment').click()), { text: 'Enter the change', kind: 'bad' }, typed);
    }
    await change.fill('+5');
    await field(page, 'Reason').fill('count difference');
    assert.deepEqual(await flashAfter(() => button(page, 'Save adjustment').click()), { text: 'Stock adjusted', kind: '' });
    const stockAt = async (outlet) => (await pos('search_items', { q: 'Rice', outlet_id: outlet, limit: 1 }))[0].stock;
    assert.equal(await stockAt(1), 5000);

    await button(page, 'Transfer').click();
    assert.deepEqual(await field(page, 'To outlet').locator('option').allInnerTexts(), ['Branch']);
    await page.getByPlaceholder('Add item and press Enter').fill('Rice');
    await page.getByPlaceholder('Add item and press Enter').press('Enter');
    const line = page.locator('#tr-lines tbody tr').first();
    await line.getByText('Rice "Sona"').waitFor();
    assert.equal(await field(line, 'Qty').inputValue(), '1');
    await field(line, 'Qty').fill('2');
    await page.getByPlaceholder('Note').fill('to branch');
    assert.deepEqual(await flashAfter(() => button(page, 'Send stock').click()), { text: 'Stock transferred', kind: '' });
    assert.deepEqual([await stockAt(1), await stockAt(shop.branch)], [3000, 2000]);
    assert.equal(await page.locator('#tr-lines tbody tr.none').count(), 1);
  });

  await t.test('at 00:30 in India the expiry list still reaches its last day', async () => {
    await page.clock.setFixedTime(new Date(`${shop.today}T00:30:00+05:30`));
    await button(page, 'Expiry').click();
    await page.getByText(`Batches expiring by ${ddmmyyyy(shop.lastDay)} (and already expired).`).waitFor();
    assert.deepEqual(await page.locator('#st-tab tbody tr').allInnerTexts(), [`Paracetamol 500\tE60\t${ddmmyyyy(shop.lastDay)}\t10`]);
    await screenshot('expiry');
  });

  assert.deepEqual(h.pageErrors, []);
});
