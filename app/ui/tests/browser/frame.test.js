// Drives the shipped page in Chromium against the loopback test server:
// start screen, creating a shop, login, navigation by role and locking.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startHarness } from './harness.js';

let h;
let page;
let work;

function prefs() {
  return JSON.parse(readFileSync(path.join(work, 'data', 'com.drovantics.pos', 'prefs.json'), 'utf8'));
}

const text = (selector) => page.locator(selector).innerText();

// Runs an action and waits for the screen it leads to; a failure the page
// shows instead (an error dialog, or a new error in the message line) ends
// the test with the program's text.
async function expectScreen(selector, action) {
  const before = await page.evaluate(() => document.querySelector('#flash.bad:not([hidden])')?.textContent ?? '');
  await action();
  const outcome = await page.waitForFunction(
    ([sel, stale]) => {
      if (document.querySelector(sel)) return { ok: true };
      const dialog = document.querySelector('.veil .msg.bad');
      if (dialog) return { ok: false, text: dialog.textContent };
      const line = document.querySelector('#flash.bad:not([hidden])');
      if (line && line.textContent !== stale) return { ok: false, text: line.textContent };
      return null;
    },
    [selector, before],
  );
  const { ok, text: shown } = await outcome.jsonValue();
  if (!ok) assert.fail(`waiting for ${selector}, the page shows: ${shown}`);
}

async function pressPad(digits) {
  for (const d of digits) await page.click(`.pinpad button[data-key="${d}"]`);
}

async function navLabels() {
  return page.locator('#nav button > span:first-child').allInnerTexts();
}

before(async () => {
  h = await startHarness({ workPrefix: 'zpos-ui-' });
  ({ page, work } = h);
});

after(async () => {
  await h?.stop();
});

test('start screen, create a shop, log in, navigate by role and lock', async (t) => {
  const shopPath = path.join(work, 'Test Kirana.zpos');

  await t.test('the start screen shows the brand and no recent shops', async () => {
    await page.goto(h.base);
    await page.waitForSelector('#recent p');
    assert.equal(await page.title(), 'ZAVRELO POS');
    assert.equal(await text('.banner .brand'), 'ZAVRELO POS');
    assert.equal(await text('.banner .brand b'), 'POS');
    assert.equal(await text('#recent'), 'No recent shops on this computer.');
    assert.equal(await page.locator('body > *:not(script)').count(), 2);
    await h.shot('ui-start.png');
  });

  await t.test('the create dialog checks the name and follows the GSTIN', async () => {
    await page.click('text=Create my shop…');
    await page.waitForSelector('.dlg h2:has-text("Create your shop")');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'ns-name');
    assert.equal(await page.inputValue('#ns-country'), 'IN');
    assert.equal(await page.inputValue('#ns-outlet'), 'Main shop');
    assert.equal(await page.inputValue('#ns-owner'), 'Owner');

    await page.fill('#ns-name', '   ');
    await page.click('#ns-save');
    assert.equal(await text('#flash'), 'Shop name is required');
    assert.equal(await page.getAttribute('#flash', 'class'), 'msg bad');
    assert.equal(await page.locator('.veil').count(), 1);
    assert.equal((await h.calls('plugin:dialog|save')).length, 0);

    await page.fill('#ns-tax', '2');
    assert.equal(await page.inputValue('#ns-state'), '');
    await page.fill('#ns-tax', ' 29ABCDE1234F1ZW');
    assert.equal(await page.inputValue('#ns-state'), '29');
  });

  await t.test('a refused creation is shown over the still open dialog', async () => {
    await page.fill('#ns-name', '  Test Kirana ');
    await page.fill('#ns-pin', '12');
    await h.queueAnswer('plugin:dialog|save', { ok: path.join(work, 'refused.zpos') });
    await page.click('#ns-save');
    await page.waitForSelector('.dlg h2:has-text("Could not create the shop")');
    assert.equal(await page.locator('.veil').count(), 2);
    assert.notEqual((await text('.veil:last-child .msg.bad')).trim(), '');
    const [asked] = await h.calls('plugin:dialog|save');
    assert.deepEqual(asked.args, {
      options: { defaultPath: 'Test Kirana.zpos', filters: [{ name: 'ZAVRELO POS shop', extensions: ['zpos'] }] },
    });
    // Escape closes only the top dialog.
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.veil').count(), 1);
    assert.equal(await page.inputValue('#ns-name'), '  Test Kirana ');
  });

  await t.test('a good creation goes to the login screen', async () => {
    const countries = await page
      .locator('#ns-country option')
      .evaluateAll((options) => options.map((o) => [o.value, o.textContent]));
    await page.fill('#ns-pin', '1234');
    await h.queueAnswer('plugin:dialog|save', { ok: shopPath });
    await expectScreen('.pinpad', () => page.click('#ns-save'));
    assert.equal(await page.locator('.veil').count(), 0);
    const { settings, profiles } = await h.pos('settings');
    // The start screen offers exactly the countries the program has a
    // profile for, in its order and under its names.
    assert.deepEqual(countries, profiles.map((p) => [p.country, p.country_name]));
    assert.equal(settings.shop_name, 'Test Kirana');
    assert.equal(settings.tax_id, '29ABCDE1234F1ZW');
    assert.equal(settings.state_code, '29');
    assert.equal(settings.country, 'IN');
    assert.ok(existsSync(shopPath));
    assert.equal(await text('.banner .brand'), 'Test Kirana');
    assert.deepEqual(await page.locator('#login-name option').allInnerTexts(), ['Owner']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'login-pin');
  });

  await t.test('the PIN pad has twelve keys of the set size', async () => {
    assert.deepEqual(await page.locator('.pinpad button').allInnerTexts(), ['1', '2', '3', '4', '5', '6', '7', '8', '9', '⌫', '0', 'OK']);
    const style = await page.locator('.pinpad button[data-key="5"]').evaluate((b) => {
      const s = getComputedStyle(b);
      return [s.width, s.height, s.fontSize];
    });
    assert.deepEqual(style, ['72px', '56px', '20px']);
    assert.match(await page.getAttribute('.pinpad button[data-key="OK"]', 'class'), /\bpri\b/);
    assert.equal(await page.getAttribute('#login-pin', 'type'), 'password');
    assert.equal(await page.getAttribute('#login-pin', 'inputmode'), 'numeric');
    await h.shot('ui-login.png');
  });

  await t.test('a wrong PIN is refused, cleared and focused again', async () => {
    await pressPad('99');
    assert.equal(await page.inputValue('#login-pin'), '99');
    await pressPad(['⌫']);
    assert.equal(await page.inputValue('#login-pin'), '9');
    await pressPad(['9', '9', '9', 'OK']);
    await page.waitForSelector('#flash:not([hidden])');
    assert.equal(await text('#flash'), 'wrong name or PIN');
    assert.equal(await page.getAttribute('#flash', 'class'), 'msg bad');
    assert.equal(await page.inputValue('#login-pin'), '');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'login-pin');
  });

  await t.test('the owner logs in at a blank counter and sees every screen', async () => {
    await page.fill('#login-counter', '   ');
    await pressPad('1234');
    await expectScreen('.shell', () => page.press('#login-pin', 'Enter'));
    // The outlet and counter are remembered for the next start.
    assert.deepEqual(prefs(), { recent: [shopPath], outlet_id: 1, counter: '1' });
    assert.deepEqual(await navLabels(), [
      'Billing',
      'Bills & returns',
      'Items',
      'Purchases',
      'Customers & dues',
      'Stock',
      'Day open / close',
      'Reports & GST',
      'ZAVRELO Books',
      'Settings',
    ]);
    assert.equal(await text('#nav button.on > span:first-child'), 'Billing');
    await page.waitForSelector('#screen .till #scan');
    assert.equal(await page.locator('#nav').evaluate((n) => getComputedStyle(n).width), '178px');
    assert.match(await text('#topbar'), /Main shop · counter 1/);
    assert.match(await text('#topbar'), /Day not open/);
    assert.match(await text('#topbar'), /Owner \(owner\)/);

    await page.keyboard.press('Control+4');
    assert.equal(await text('#screen h1'), 'Purchases');
    assert.equal(await text('#nav button.on > span:first-child'), 'Purchases');
    await page.keyboard.press('Control+0');
    assert.equal(await text('#screen h1'), 'Settings');
    await page.click('#nav button[data-key="day"]');
    assert.equal(await text('#screen h1'), 'Open the day');
    await page.keyboard.press('Control+1');
    await page.waitForSelector('#screen .till #scan');
  });

  await t.test('locking logs out and keeps the shop, outlet and counter', async () => {
    await expectScreen('.pinpad', () => page.keyboard.press('Control+l'));
    assert.equal((await h.pos('whoami')).user, null);
    assert.equal(await page.inputValue('#login-counter'), '1');
    // Shortcuts do nothing while nobody is logged in.
    await page.keyboard.press('Control+4');
    assert.equal(await page.locator('.shell').count(), 0);
  });

  await t.test('a cashier sees only the screens of the role', async () => {
    await h.pos('login', { name: 'Owner', pin: '1234' });
    await h.pos('save_user', { id: 0, name: 'Tavi', role: 'cashier', pin: '7392', max_discount_bp: 500, outlet_id: null, active: true });
    await h.pos('logout');
    // The login list comes from opening the shop: close it and open it again
    // from the recent list.
    await expectScreen('#recent .shopfile', () => page.click('#close-shop'));
    assert.equal(await text('#recent .shopfile .name'), 'Test Kirana.zpos');
    assert.equal(await text('#recent .shopfile small'), shopPath);
    await expectScreen('.pinpad', () => page.click('#recent .shopfile'));
    assert.deepEqual(await page.locator('#login-name option').allInnerTexts(), ['Owner', 'Tavi']);

    await page.selectOption('#login-name', 'Tavi');
    await page.fill('#login-counter', ' 2 ');
    await pressPad('7392');
    await expectScreen('.shell', () => page.click('.pinpad button[data-key="OK"]'));
    assert.deepEqual(await navLabels(), ['Billing', 'Bills & returns', 'Customers & dues', 'Day open / close', 'Settings']);
    assert.match(await text('#topbar'), /Main shop · counter 2/);
    assert.equal(prefs().counter, '2');
    assert.match(await text('#topbar'), /Tavi \(cashier\)/);
    await page.keyboard.press('Control+4');
    await page.waitForSelector('#screen .till #scan');
    await page.keyboard.press('Control+5');
    assert.equal(await text('#screen h1'), 'Customers & dues');

    await expectScreen('.pinpad', () => page.click('#lock'));
    assert.equal((await h.pos('whoami')).user, null);
    assert.equal(await page.inputValue('#login-counter'), '2');
  });

  assert.deepEqual(h.pageErrors, []);
});

test('the demo shop is built from the start screen and opens at its login', async (t) => {
  const demoPath = path.join(work, 'Demo Supermarket.zpos');

  await t.test('the start screen builds it where the save dialog says', async () => {
    await expectScreen('#recent .shopfile', () => page.click('#close-shop'));
    // The logins the start screen prints are the demo's own.
    assert.match(await text('.start'), /Owner PIN 5860, Tavi PIN 7392/);
    const asked = (await h.calls('plugin:dialog|save')).length;
    await h.queueAnswer('plugin:dialog|save', { ok: demoPath });
    await expectScreen('.pinpad', () => page.click('#create-demo'));
    const saves = await h.calls('plugin:dialog|save');
    assert.equal(saves.length, asked + 1);
    assert.deepEqual(saves.at(-1).args, {
      options: { defaultPath: 'Demo Supermarket.zpos', filters: [{ name: 'ZAVRELO POS shop', extensions: ['zpos'] }] },
    });
    assert.ok(existsSync(demoPath));
    assert.equal(await text('.banner .brand'), 'Demo Supermarket (sample data)');
    assert.deepEqual(await page.locator('#login-name option').allInnerTexts(), ['Owner', 'Tavi']);
    assert.equal((await h.pos('whoami')).user, null);
    assert.equal(prefs().recent[0], demoPath);
  });

  await t.test('the owner logs in with the printed PIN and finds the open day', async () => {
    await page.selectOption('#login-name', 'Owner');
    await page.fill('#login-counter', '1');
    await pressPad('5860');
    await expectScreen('.shell', () => page.click('.pinpad button[data-key="OK"]'));
    assert.match(await text('#topbar'), /Jayanagar · counter 1/);
    assert.match(await text('#topbar'), /Day open \d\d-\d\d-\d{4}/);
    assert.match(await text('#topbar'), /Owner \(owner\)/);
    const held = await h.pos('held_bills', { outlet_id: 1, counter: '1' });
    assert.deepEqual(held.map((h) => [h.label, h.lines]), [['Customer went to get wallet', 2]]);
    await expectScreen('.pinpad', () => page.click('#lock'));
  });

  await t.test('a second demo at the same path is refused on the start screen', async () => {
    await expectScreen('#recent .shopfile', () => page.click('#close-shop'));
    await h.queueAnswer('plugin:dialog|save', { ok: demoPath });
    await page.click('#create-demo');
    await page.waitForSelector('#flash.bad:not([hidden])');
    assert.equal(await text('#flash'), 'a file already exists there');
    assert.equal(await page.locator('.pinpad').count(), 0);
  });

  assert.deepEqual(h.pageErrors, []);
});
