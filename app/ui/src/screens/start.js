// The start screen: recent shops, opening a shop file, creating a shop or
// the demo shop.
import { callApp, errorText, pickOpenPath, pickSavePath, SHOP_FILTER } from '../bridge.js';
import { messageDialog, openDialog } from '../dialog.js';
import { escapeHtml } from '../format.js';
import { flash, guarded } from '../flash.js';
import { go } from '../flow.js';
import { pageState } from '../state.js';

export const COUNTRIES = [
  ['IN', 'India'],
  ['AE', 'United Arab Emirates'],
  ['SA', 'Saudi Arabia'],
  ['OM', 'Oman'],
  ['GB', 'United Kingdom'],
  ['US', 'United States'],
  ['CA', 'Canada'],
  ['AU', 'Australia'],
  ['NZ', 'New Zealand'],
  ['SG', 'Singapore'],
  ['MY', 'Malaysia'],
  ['NP', 'Nepal'],
  ['LK', 'Sri Lanka'],
  ['BD', 'Bangladesh'],
  ['KE', 'Kenya'],
  ['ZA', 'South Africa'],
  ['XX', 'Other country'],
];

// The file name of a path: the text after the last slash or backslash.
export function fileName(path) {
  return String(path).split(/[\\/]/).pop();
}

// The outlet and counter a freshly opened shop starts the login screen
// with: the remembered ones when they still make sense.
export function loginPlace(info) {
  const outlets = info?.outlets ?? [];
  const remembered = info?.prefs_outlet ?? 0;
  let outlet = outlets[0]?.id ?? 1;
  if (remembered !== 0 && outlets.some((o) => o.id === remembered)) outlet = remembered;
  return { outlet, counter: info?.prefs_counter || '1' };
}

// The state code a tax number begins with, or null while it does not.
export function stateFromTaxId(taxId) {
  const t = String(taxId ?? '').trim();
  return t.length >= 2 && /^\d\d/.test(t) ? t.slice(0, 2) : null;
}

export function showStart() {
  pageState.screen = 'start';
  const app = document.getElementById('app');
  app.innerHTML = `<div class="start">
    <div class="banner">
      <div class="brand">ZAVRELO <b>POS</b></div>
      <p>Shop billing with GST, stock, udhaar and day close. Works offline. Pairs with ZAVRELO Books.</p>
    </div>
    <div id="flash" class="msg" hidden></div>
    <div class="cards">
      <section class="card">
        <h2>Open a shop</h2>
        <div class="recent" id="recent"></div>
        <button type="button" class="pri" id="open-file">Open shop file…</button>
      </section>
      <section class="card">
        <h2>New</h2>
        <p class="muted">Create your shop, or try the demo shop with sample items, customers and bills (logins: Owner PIN 5860, Tavi PIN 7392).</p>
        <div class="row">
          <button type="button" class="pri" id="create-shop">Create my shop…</button>
          <button type="button" id="create-demo">Create demo shop…</button>
        </div>
      </section>
    </div>
  </div>`;
  const recent = app.querySelector('#recent');
  app.querySelector('#open-file').addEventListener('click', async () => {
    const path = await guarded(pickOpenPath({ filters: SHOP_FILTER }));
    if (path) await openShopFile(path);
  });
  app.querySelector('#create-shop').addEventListener('click', async () => {
    const info = await createShopDialog();
    if (info) enterShop(info);
  });
  app.querySelector('#create-demo').addEventListener('click', async () => {
    const path = await guarded(pickSavePath({ defaultPath: 'Demo Supermarket.zpos', filters: SHOP_FILTER }));
    if (!path) return;
    const info = await guarded(callApp('shop_demo', { path }));
    if (info) enterShop(info);
  });

  return guarded(callApp('recent_shops')).then((paths) => {
    if (!recent.isConnected) return;
    const list = Array.isArray(paths) ? paths : [];
    if (list.length === 0) {
      recent.innerHTML = '<p class="muted">No recent shops on this computer.</p>';
      return;
    }
    recent.innerHTML = list
      .map(
        (p, i) => `<button type="button" class="shopfile" data-i="${i}">
          <span class="name">${escapeHtml(fileName(p))}</span><small class="muted">${escapeHtml(p)}</small></button>`,
      )
      .join('');
    recent.querySelectorAll('button[data-i]').forEach((b) => {
      b.addEventListener('click', () => openShopFile(list[Number(b.dataset.i)]));
    });
  });
}

export async function openShopFile(path) {
  const info = await guarded(callApp('shop_open', { path }));
  if (info) enterShop(info);
}

const CREATE_FIELDS = `
  <label for="ns-name">Shop name</label><input type="text" id="ns-name" autofocus>
  <label for="ns-country">Country</label><select id="ns-country">${COUNTRIES.map(
    ([code, name]) => `<option value="${code}"${code === 'IN' ? ' selected' : ''}>${escapeHtml(name)}</option>`,
  ).join('')}</select>
  <label for="ns-tax">GSTIN / tax number</label><input type="text" id="ns-tax" placeholder="Leave empty if not registered">
  <label for="ns-state">State code (India)</label><input type="text" id="ns-state" placeholder="e.g. 29 for Karnataka; taken from the GSTIN">
  <label for="ns-address">Address</label><textarea id="ns-address" rows="2"></textarea>
  <label for="ns-phone">Phone</label><input type="text" id="ns-phone">
  <label for="ns-outlet">First outlet name</label><input type="text" id="ns-outlet" value="Main shop">
  <label for="ns-owner">Owner name</label><input type="text" id="ns-owner" value="Owner">
  <label for="ns-pin">Owner PIN (4–12 digits)</label><input type="password" id="ns-pin" inputmode="numeric" autocomplete="off">`;

// The create-shop dialog; gives the new shop's ShopInfo, or undefined.
export function createShopDialog() {
  const html = `<h2>Create your shop</h2>
    <div class="form">${CREATE_FIELDS}</div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="ns-save">Choose where to save…</button></div>`;
  return openDialog(html, (box, close) => {
    const val = (id) => box.querySelector(id).value;
    const tax = box.querySelector('#ns-tax');
    tax.addEventListener('input', () => {
      const code = stateFromTaxId(tax.value);
      if (code !== null) box.querySelector('#ns-state').value = code;
    });
    box.querySelector('#ns-save').addEventListener('click', async () => {
      const shop = {
        shop_name: val('#ns-name'),
        country: val('#ns-country'),
        state_code: val('#ns-state').trim(),
        tax_id: val('#ns-tax').trim(),
        address: val('#ns-address'),
        phone: val('#ns-phone'),
        owner_name: val('#ns-owner'),
        owner_pin: val('#ns-pin'),
        outlet_name: val('#ns-outlet'),
      };
      const name = shop.shop_name.trim();
      if (!name) {
        flash('Shop name is required', 'bad');
        return;
      }
      const path = await guarded(pickSavePath({ defaultPath: `${name}.zpos`, filters: SHOP_FILTER }));
      if (!path) return;
      try {
        close(await callApp('shop_create', { path, shop }));
      } catch (e) {
        await messageDialog('Could not create the shop', errorText(e), true);
      }
    });
  });
}

// Takes a shop that was just opened or created and shows its login screen.
export function enterShop(info) {
  pageState.shop = info;
  pageState.settings = info.settings ?? null;
  pageState.outlets = info.outlets ?? [];
  const place = loginPlace(info);
  pageState.outlet = place.outlet;
  pageState.counter = place.counter;
  pageState.user = null;
  pageState.can = {};
  go('login');
}
