// The login screen of an open shop: user, PIN (with an on-screen pad),
// outlet and counter.
import { callApp, callPos, errorText } from '../bridge.js';
import { escapeHtml } from '../format.js';
import { flash, guarded } from '../flash.js';
import { go } from '../flow.js';
import { pageState } from '../state.js';

const PAD = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '⌫', '0', 'OK'];

export function showLogin() {
  pageState.screen = 'login';
  const shopName = pageState.settings?.shop_name ?? '';
  const users = pageState.shop?.users ?? [];
  const outlets = (pageState.outlets ?? []).filter((o) => o.active);
  const app = document.getElementById('app');
  app.innerHTML = `<div class="login">
    <div class="banner">
      <div class="brand">${escapeHtml(shopName)}</div>
      <p>Log in at the counter</p>
    </div>
    <div id="flash" class="msg" hidden></div>
    <section class="card login-card">
      <div class="form">
        <label for="login-name">Name</label>
        <select id="login-name">${users.map((u) => `<option value="${escapeHtml(u)}">${escapeHtml(u)}</option>`).join('')}</select>
        <label for="login-pin">PIN</label>
        <input type="password" id="login-pin" inputmode="numeric" autocomplete="off">
        <label for="login-outlet">Outlet</label>
        <select id="login-outlet">${outlets
          .map(
            (o) =>
              `<option value="${escapeHtml(o.id)}"${o.id === pageState.outlet ? ' selected' : ''}>${escapeHtml(o.name)}</option>`,
          )
          .join('')}</select>
        <label for="login-counter">Counter</label>
        <input type="text" id="login-counter" value="${escapeHtml(pageState.counter)}">
      </div>
      <div class="pinpad">${PAD.map(
        (k) => `<button type="button" data-key="${k}"${k === 'OK' ? ' class="pri"' : ''}>${k}</button>`,
      ).join('')}</div>
      <div class="row"><button type="button" id="close-shop">Close shop</button></div>
    </section>
  </div>`;

  const pin = app.querySelector('#login-pin');
  const submit = () => logIn(app, pin);
  pin.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      submit();
    }
  });
  app.querySelectorAll('.pinpad button').forEach((b) => {
    b.addEventListener('click', () => {
      const key = b.dataset.key;
      if (key === 'OK') return submit();
      pin.value = key === '⌫' ? pin.value.slice(0, -1) : pin.value + key;
      pin.focus();
    });
  });
  app.querySelector('#close-shop').addEventListener('click', async () => {
    const closed = await guarded(callApp('shop_close'));
    if (closed !== undefined) go('start');
  });
  pin.focus();
}

async function logIn(app, pin) {
  const name = app.querySelector('#login-name').value;
  const outletChoice = app.querySelector('#login-outlet').value;
  const counterText = app.querySelector('#login-counter').value;
  try {
    await callPos('login', { name, pin: pin.value });
    if (outletChoice !== '') pageState.outlet = Number(outletChoice);
    pageState.counter = counterText.trim() || '1';
    await callApp('set_counter', { outletId: pageState.outlet, counter: pageState.counter });
    await go('shell');
  } catch (e) {
    if (pageState.screen !== 'login') throw e;
    flash(errorText(e), 'bad');
    pin.value = '';
    pin.focus();
  }
}
