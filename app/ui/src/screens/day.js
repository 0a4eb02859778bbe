// "Day open / close" (Ctrl+7): opening the counter's day with its float,
// paying in and out, the day's figures and closing it with a cash count.
import { callPos } from '../bridge.js';
import { confirmDialog, messageDialog } from '../dialog.js';
import { escapeHtml, formatDate, formatMoney, readNumber } from '../format.js';
import { flash, guarded } from '../flash.js';
import { sessionsTable } from '../sessions.js';
import { refreshContext } from '../shell.js';
import { pageState } from '../state.js';
import { renderTable } from '../table.js';

// The notes and coins counted at closing, in paise, largest first; the
// rest of the drawer goes into "Coins / other".
export const DENOMINATIONS = [50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100];

const units = (paise) => String(paise / 100);
export const countLabel = (paise) => `Count of ${units(paise)}`;
export const COINS_LABEL = 'Coins / other';

// "500x2,100x3": each counted denomination in units with its count, in the
// order above; empty and zero counts are left out, and so are the coins.
export function denominationsText(counts) {
  return DENOMINATIONS.map((d, i) => [d, counts[i] ?? 0])
    .filter(([, n]) => n > 0)
    .map(([d, n]) => `${units(d)}x${n}`)
    .join(',');
}

// The cash in the drawer as counted, in paise, as a BigInt: each count
// times its denomination, plus the coins.
export function countedCash(counts, coins) {
  return DENOMINATIONS.reduce((sum, d, i) => sum + BigInt(d) * BigInt(counts[i] ?? 0), BigInt(coins ?? 0));
}

// The count as typed, read strictly: a count is a whole number of digits
// and the coins an amount; an empty field is 0. Gives {counts, coins,
// counted, denominations}, or {error, field} naming the first field that
// does not read (`field` the denomination's index, or "coins"), so a "4O"
// can never be counted as nothing.
export function readCashCount(countTexts, coinsText) {
  const counts = [];
  for (let i = 0; i < DENOMINATIONS.length; i++) {
    const r = readNumber('whole', countLabel(DENOMINATIONS[i]), countTexts[i]);
    if (r.error) return { error: r.error, field: i };
    counts.push(r.value);
  }
  const coins = readNumber('money', COINS_LABEL, coinsText);
  if (coins.error) return { error: coins.error, field: 'coins' };
  const counted = countedCash(counts, coins.value);
  if (counted > BigInt(Number.MAX_SAFE_INTEGER) || counted < BigInt(Number.MIN_SAFE_INTEGER)) {
    return { error: 'Counted cash is too large', field: 'coins' };
  }
  return { counts, coins: coins.value, counted: Number(counted), denominations: denominationsText(counts) };
}

const difference = (counted, expected) => BigInt(counted ?? 0) - BigInt(expected ?? 0);

// "Counted 1,312.50 · Expected 1,325.00 · Difference -12.50".
export function countLine(counted, expected) {
  return `Counted ${formatMoney(counted)} · Expected ${formatMoney(expected)} · Difference ${formatMoney(difference(counted, expected))}`;
}

export function closeQuestion(counted, expected) {
  return `Close the day with ${formatMoney(counted)} counted (difference ${formatMoney(difference(counted, expected))})?`;
}

// The lines of the "Day closed" message from the closed day's summary.
export function dayClosedText(summary) {
  const lines = [
    `Bills ${summary.bills}, sales ${formatMoney(summary.sales_total)}, returns ${formatMoney(summary.returns_total)}`,
    `Expected cash ${formatMoney(summary.expected_cash)}, counted ${formatMoney(summary.counted_cash)}, difference ${formatMoney(summary.difference)}`,
  ];
  if (summary.books_note) lines.push(summary.books_note);
  return lines.join('\n');
}

// The drawer's account: what went out is shown negative, and the sum is
// the program's expected cash.
export function cashDrawerRows(summary) {
  const out = (v) => -BigInt(v ?? 0);
  return [
    { item: 'Opening cash', amount: summary.opening_cash },
    { item: 'Cash sales', amount: summary.cash_sales },
    { item: 'Cash refunds', amount: out(summary.cash_refunds) },
    { item: 'Dues received in cash', amount: summary.cash_received },
    { item: 'Paid to suppliers in cash', amount: out(summary.cash_paid_suppliers) },
    { item: 'Pay in', amount: summary.pay_in },
    { item: 'Pay out', amount: out(summary.pay_out) },
  ];
}

const MODE_COLUMNS = [
  ['mode', 'Mode', (p) => escapeHtml(p[0])],
  ['n:amount', 'Amount', (p) => formatMoney(p[1])],
];
const DRAWER_COLUMNS = [
  ['item', 'Item'],
  ['n:amount', 'Amount', (r) => formatMoney(r.amount)],
];

const tile = (label, value) => `<div class="tile"><span>${escapeHtml(label)}</span><b>${escapeHtml(value)}</b></div>`;

// Draws the screen for the counter's day as the program has it now.
export async function drawDay(el) {
  await refreshContext();
  if (pageState.session) await drawOpenDay(el, pageState.session);
  else await drawClosedDay(el);
}

async function drawClosedDay(el) {
  const today = pageState.today;
  const rows = (await callPos('sessions', { from: `${today.slice(0, 8)}01`, to: today })) ?? [];
  el.innerHTML = `<h1>Open the day</h1>
    <div class="card day-open">
      <div class="form">
        <span class="label">Counter</span><b>${escapeHtml(pageState.counter)}</b>
        <span class="label">Date</span><b>${escapeHtml(formatDate(today))}</b>
        <label for="dy-opening">Opening cash in drawer</label><input type="text" id="dy-opening" class="amount" inputmode="decimal" autocomplete="off">
        <span></span><div><button type="button" class="pri" id="dy-open">Open day</button></div>
      </div>
    </div>
    <h2>This month</h2>
    ${sessionsTable(rows)}`;
  const opening = el.querySelector('#dy-opening');
  opening.focus();
  el.querySelector('#dy-open').addEventListener('click', async () => {
    const cash = readNumber('money', 'Opening cash in drawer', opening.value);
    if (cash.error) {
      flash(cash.error, 'bad');
      opening.focus();
      return;
    }
    const id = await guarded(
      callPos('open_day', { outlet_id: pageState.outlet, counter: pageState.counter, date: today, opening_cash: cash.value }),
    );
    if (id === undefined) return;
    await drawDay(el);
    flash('Day opened');
  });
}

async function drawOpenDay(el, session) {
  const day = await callPos('day_summary', { id: session.id });
  const count = DENOMINATIONS.map(
    (d, i) => `<span class="n">${escapeHtml(units(d))}</span><span>×</span>
      <input type="text" class="count" inputmode="numeric" autocomplete="off" data-i="${i}" aria-label="${escapeHtml(countLabel(d))}">
      <span class="n" data-value="${i}"></span>`,
  ).join('');
  el.innerHTML = `<h1>Day at counter ${escapeHtml(session.counter)}<span class="muted"> opened ${escapeHtml(session.opened_at)} by ${escapeHtml(session.opened_by)}</span></h1>
    <div class="tiles">
      ${tile('Bills', String(day.bills))}${tile('Sales', formatMoney(day.sales_total))}${tile('Returns', formatMoney(day.returns_total))}
      ${tile('Cancelled', String(day.cancelled))}${tile('Discount', formatMoney(day.discount))}${tile('Tax', formatMoney(day.tax))}
      ${tile('Expected cash', formatMoney(day.expected_cash))}
    </div>
    <div class="day-cards">
      <div class="card">
        <h2>By payment mode</h2>
        ${renderTable(MODE_COLUMNS, day.by_mode ?? [])}
        <h2>Cash drawer</h2>
        ${renderTable(DRAWER_COLUMNS, cashDrawerRows(day), { foot: { item: 'Expected in drawer', 'n:amount': formatMoney(day.expected_cash) } })}
        <div class="row cash-move">
          <select id="dy-kind" aria-label="Kind"><option value="pay_out">Pay out</option><option value="pay_in">Pay in</option></select>
          <input type="text" id="dy-amount" class="amount" placeholder="Amount" inputmode="decimal" autocomplete="off">
          <input type="text" id="dy-reason" class="grow" placeholder="Reason">
          <button type="button" id="dy-move">Save</button>
        </div>
      </div>
      <div class="card">
        <h2>Close the day: count the cash</h2>
        <div class="count-grid">${count}
          <span class="coins"><label for="dy-coins">${COINS_LABEL}</label></span>
          <input type="text" id="dy-coins" class="amount" inputmode="decimal" autocomplete="off"><span></span>
        </div>
        <p id="dy-line" class="count-line"></p>
        <div class="row">
          <input type="text" id="dy-note" class="grow" placeholder="Note">
          <button type="button" class="pri" id="dy-close">Close day (Z report)</button>
        </div>
      </div>
    </div>`;

  const countFields = [...el.querySelectorAll('input.count')];
  const coinsField = el.querySelector('#dy-coins');
  const line = el.querySelector('#dy-line');
  const read = () => readCashCount(countFields.map((f) => f.value), coinsField.value);
  const update = () => {
    const r = read();
    countFields.forEach((f, i) => {
      const n = readNumber('whole', '', f.value).value;
      el.querySelector(`[data-value="${i}"]`).textContent = n ? formatMoney(BigInt(DENOMINATIONS[i]) * BigInt(n)) : '';
    });
    line.classList.toggle('bad-text', Boolean(r.error));
    line.textContent = r.error ?? countLine(r.counted, day.expected_cash);
  };
  [...countFields, coinsField].forEach((f) => f.addEventListener('input', update));
  update();

  el.querySelector('#dy-move').addEventListener('click', async () => {
    const amountField = el.querySelector('#dy-amount');
    const amount = readNumber('money', 'Amount', amountField.value);
    if (amount.error) {
      flash(amount.error, 'bad');
      amountField.focus();
      return;
    }
    const id = await guarded(
      callPos('cash_move', {
        outlet_id: pageState.outlet,
        counter: pageState.counter,
        kind: el.querySelector('#dy-kind').value,
        amount: amount.value,
        reason: el.querySelector('#dy-reason').value,
      }),
    );
    if (id === undefined) return;
    await drawDay(el);
    flash('Saved');
  });

  el.querySelector('#dy-close').addEventListener('click', async () => {
    const r = read();
    if (r.error) {
      flash(r.error, 'bad');
      (r.field === 'coins' ? coinsField : countFields[r.field]).focus();
      return;
    }
    if (!(await confirmDialog(closeQuestion(r.counted, day.expected_cash)))) return;
    const closed = await guarded(
      callPos('close_day', { id: session.id, counted: r.counted, denominations: r.denominations, note: el.querySelector('#dy-note').value }),
    );
    if (closed === undefined) return;
    await messageDialog('Day closed', dayClosedText(closed));
    await drawDay(el);
  });
}
