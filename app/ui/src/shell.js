// The frame around every screen of a logged-in user: the top bar, the
// navigation by role, the content area, locking and the shared context.
import { callPos, errorText } from './bridge.js';
import { escapeHtml, formatDate } from './format.js';
import { flash, guarded } from './flash.js';
import { go } from './flow.js';
import { setShellKeys } from './keys.js';
import { navTable, visibleNav } from './nav.js';
import { pageState } from './state.js';

// The till fills these in: whether its bill has lines, the bill as a
// draft, clearing it, and its key handler.
export const tillHooks = {
  hasLines: () => false,
  draft: () => null,
  clear: () => {},
  handleKey: () => {},
};

// The shell's shortcuts; keys other than those belong to the till while
// it is on show.
setShellKeys({
  showScreen,
  lock: lockCounter,
  screenKey: (e) => {
    if (pageState.screen === 'bill') tillHooks.handleKey(e);
  },
});

// One drawing function per navigation key; `draw(screenElement)` may be
// async. Each shows only its title until its own module in screens/ is
// written; main.js then puts it here (`screens.bill = drawTill`).
export const screens = Object.fromEntries(
  navTable.map((entry) => [
    entry.key,
    (el) => {
      el.innerHTML = `<h1>${escapeHtml(entry.label)}</h1>`;
    },
  ]),
);

// Reads who is logged in, the shop's settings and the counter's open day.
export async function refreshContext() {
  const who = await callPos('whoami');
  pageState.user = who?.user ?? null;
  pageState.can = who?.can ?? {};
  pageState.today = who?.today ?? '';
  const s = await callPos('settings');
  pageState.settings = s?.settings ?? null;
  pageState.profile = s?.profile ?? null;
  pageState.profiles = s?.profiles ?? [];
  pageState.states = s?.states ?? [];
  pageState.outlets = s?.outlets ?? [];
  pageState.session =
    (await callPos('current_session', { outlet_id: pageState.outlet, counter: pageState.counter })) ?? null;
  drawTopBar();
}

// Redraws the top bar's contents when the shell is on the page.
export function drawTopBar() {
  const bar = document.getElementById('topbar');
  if (!bar) return;
  const outlet = pageState.outlets.find((o) => o.id === pageState.outlet);
  const day = pageState.session
    ? `<span class="pill">Day open ${escapeHtml(formatDate(pageState.session.date))}</span>`
    : '<span class="pill warn">Day not open</span>';
  const user = pageState.user;
  bar.innerHTML = `<div class="brand">ZAVRELO <b>POS</b></div>
    <div class="shopname">${escapeHtml(pageState.settings?.shop_name ?? '')}</div>
    <span class="pill">${escapeHtml(outlet?.name ?? '')} · counter ${escapeHtml(pageState.counter)}</span>
    ${day}
    <div class="who"><span>${escapeHtml(user?.name ?? '')} (${escapeHtml(user?.role ?? '')})</span>
      <button type="button" id="lock">Lock <kbd>Ctrl+L</kbd></button></div>`;
  bar.querySelector('#lock').addEventListener('click', () => lockCounter());
}

export async function showShell() {
  await refreshContext();
  const app = document.getElementById('app');
  app.innerHTML = `<div class="shell">
    <header class="topbar" id="topbar"></header>
    <nav class="nav" id="nav">${visibleNav(pageState.can)
      .map(
        (e) => `<button type="button" data-key="${e.key}"><span>${escapeHtml(e.label)}</span><span class="sc">^${e.digit}</span></button>`,
      )
      .join('')}</nav>
    <main class="content"><div id="flash" class="msg" hidden></div><div id="screen"></div></main>
  </div>`;
  drawTopBar();
  app.querySelectorAll('#nav button').forEach((b) => b.addEventListener('click', () => showScreen(b.dataset.key)));
  await showScreen('bill');
}

export async function showScreen(key) {
  pageState.screen = key;
  document.querySelectorAll('#nav button').forEach((b) => b.classList.toggle('on', b.dataset.key === key));
  flash('');
  const el = document.getElementById('screen');
  if (!el) return;
  el.innerHTML = '';
  try {
    await screens[key](el);
  } catch (e) {
    flash(errorText(e), 'bad');
  }
}

// Holds a bill in progress, logs out and shows the login screen for the
// same outlet and counter; the shop stays open.
export async function lockCounter() {
  if (pageState.screen === 'bill' && tillHooks.hasLines()) {
    const held = await guarded(callPos('hold_bill', { draft: tillHooks.draft(), label: 'Held at lock' }));
    // A bill that could not be held stays on the till rather than being lost.
    if (held === undefined) return;
    tillHooks.clear();
  }
  const out = await guarded(callPos('logout'));
  if (out === undefined) return;
  pageState.user = null;
  pageState.can = {};
  go('login');
}
