// The till (Billing, Ctrl+1): the bill being made at this counter. Every
// change is sent whole to `quote` and the lines and totals are drawn from
// the program's answer; the page never prices anything itself.
import { callPos, errorText } from '../bridge.js';
import { confirmDialog, promptDialog, whenDialogsClosed } from '../dialog.js';
import {
  escapeHtml,
  formatDate,
  formatMoney,
  formatPercent,
  formatQty,
  moneyFieldText,
  parseMoney,
  parsePercent,
  parseQty,
} from '../format.js';
import { flash, guarded } from '../flash.js';
import { pageState } from '../state.js';
import { onRowClick, renderTable } from '../table.js';
import { customerDialog, pickVariantDialog } from './customers.js';
import { holdCurrentBill, recallHeldBill } from './held.js';
import { paymentDialog } from './payment.js';
import { printBill, savedBillDialog } from './receipts.js';
import { returnDialog } from './returns.js';

const SEARCH_DELAY_MS = 140;

// The bill in progress. It lives as long as the page and survives moving
// to other screens; `resetBill` clears it.
export const billState = {};

export function resetBill(state = billState) {
  Object.assign(state, {
    lines: [],
    customer: null,
    bill_discount: 0,
    bill_discount_bp: 0,
    note: '',
    rx_ref: '',
    customer_name: '',
    customer_phone: '',
    customer_gstin: '',
    place_of_supply: '',
    sel: -1,
    nextQty: 0,
    quote: null,
    err: '',
  });
  return state;
}
resetBill();

// The bill as the program's `Draft`: exactly its fourteen keys.
export function draftOf(payments = [], state = billState, ctx = pageState) {
  return {
    outlet_id: ctx.outlet,
    counter: ctx.counter,
    date: ctx.today,
    customer_id: state.customer?.id ?? null,
    customer_name: state.customer_name,
    customer_phone: state.customer_phone,
    customer_gstin: state.customer_gstin,
    place_of_supply: state.place_of_supply,
    lines: state.lines.map((l) => ({ ...l })),
    bill_discount: state.bill_discount,
    bill_discount_bp: state.bill_discount_bp,
    payments,
    note: state.note,
    rx_ref: state.rx_ref,
  };
}

// A new bill line in the `DraftLine` form.
function newLine({ item_id, variant_id = null, unit = '', qty }) {
  return { item_id, variant_id: variant_id ?? null, batch_id: null, unit, qty, price: null, discount_bp: 0, discount: 0, serial: '' };
}

// Adds `qty` of an item to the bill: onto the line already holding the
// same item, variant and unit at the program's price and without a serial,
// else as a new line. Loose goods always get a line of their own (each
// weighing is its own piece). The line becomes the selected one; answers
// its index.
export function placeLine(state, { item_id, variant_id = null, unit = '', qty, loose = false }) {
  const same = loose
    ? -1
    : state.lines.findIndex(
        (l) =>
          l.item_id === item_id &&
          (l.variant_id ?? null) === (variant_id ?? null) &&
          l.unit === unit &&
          l.price == null &&
          l.serial === '',
      );
  if (same >= 0) {
    state.lines[same].qty += qty;
    state.sel = same;
  } else {
    state.lines.push(newLine({ item_id, variant_id, unit, qty }));
    state.sel = state.lines.length - 1;
  }
  return state.sel;
}

// "3*" or "1.5*" before a code: the quantity for the next item and what
// follows the star; null when the text does not begin with one.
export function qtyPrefix(text) {
  const m = /^(\d+(?:\.\d{0,3})?)\*(.*)$/s.exec(String(text ?? ''));
  if (!m) return null;
  const qty = parseQty(m[1]);
  return qty === null ? null : { qty, rest: m[2].trim() };
}

// The answer to "Bill discount" or "Line discount": a percent ("10%") or
// an amount ("50"); the one not given is cleared. An empty answer removes
// the discount.
export function discountAnswer(text) {
  const t = String(text ?? '').trim();
  if (t.endsWith('%')) return { bp: parsePercent(t.slice(0, -1)) ?? 0, amount: 0 };
  return { bp: 0, amount: parseMoney(t) ?? 0 };
}

// What a discount prompt starts with: the percent, else the amount.
export function discountPrefill(bp, amount) {
  if (bp) return formatPercent(bp);
  if (amount) return moneyFieldText(amount);
  return '';
}

// The small line under an item: batch and expiry, serial, warranty and
// prescription, whichever apply.
export function lineDetails(line, q) {
  const parts = [];
  if (q?.batch_no) parts.push(q.expiry ? `Batch ${q.batch_no} exp ${formatDate(q.expiry)}` : `Batch ${q.batch_no}`);
  if (line?.serial) parts.push(`S/N ${line.serial}`);
  if (q?.warranty_months > 0) parts.push(`${q.warranty_months} months warranty`);
  if (q?.rx_required) parts.push('Prescription item');
  return parts.join(' · ');
}

// "{n} items · {qty} qty": the panel's count of lines and their quantities
// added as they stand.
export function countText(lines) {
  const qty = lines.reduce((sum, l) => sum + l.qty, 0);
  return `${lines.length} items · ${formatQty(qty)} qty`;
}

// Takes over a recalled draft: the bill starts afresh with the draft's
// lines and details, its customer already read (or null); the last line is
// selected.
export function takeDraft(state, draft, customer) {
  resetBill(state);
  state.lines = (draft.lines ?? []).map((l) => ({
    item_id: l.item_id,
    variant_id: l.variant_id ?? null,
    batch_id: l.batch_id ?? null,
    unit: l.unit ?? '',
    qty: l.qty,
    price: l.price ?? null,
    discount_bp: l.discount_bp ?? 0,
    discount: l.discount ?? 0,
    serial: l.serial ?? '',
  }));
  for (const key of [
    'bill_discount',
    'bill_discount_bp',
    'note',
    'rx_ref',
    'customer_name',
    'customer_phone',
    'customer_gstin',
    'place_of_supply',
  ]) {
    if (draft[key] !== undefined && draft[key] !== null) state[key] = draft[key];
  }
  state.customer = customer ?? null;
  state.sel = state.lines.length - 1;
  return state;
}

// ---- Pricing ------------------------------------------------------------

// Every quote carries a number; an answer older than the last one shown is
// dropped, so a slow answer never paints an older bill over a newer one.
let quotesAsked = 0;
let quoteShown = 0;

// Prices the bill and redraws it. A failure keeps the last good quote and
// shows its text above the lines. True when this answer was shown and good.
export async function requote() {
  const mine = ++quotesAsked;
  if (billState.lines.length === 0) {
    quoteShown = mine;
    billState.quote = null;
    billState.err = '';
    render();
    return true;
  }
  let ok = false;
  try {
    const quote = await callPos('quote', { draft: draftOf() });
    if (mine < quoteShown) return false;
    billState.quote = quote;
    billState.err = '';
    ok = true;
  } catch (e) {
    if (mine < quoteShown) return false;
    billState.err = errorText(e);
  }
  quoteShown = mine;
  render();
  return ok;
}

// True when the quote on show is the answer to the bill as it now stands.
function quoteCurrent() {
  return quoteShown === quotesAsked && !billState.err && billState.quote !== null;
}

// ---- Drawing ------------------------------------------------------------

const KEY_LIST = [
  ['F2', 'Scan / search'],
  ['F3', 'Customer'],
  ['F4', 'Quantity'],
  ['F5', 'Line discount'],
  ['F6', 'Bill discount'],
  ['F7', 'Hold bill'],
  ['F8', 'Recall held'],
  ['F9', 'Change price'],
  ['F10', 'Pay & print'],
  ['F12', 'Return / exchange'],
  ['↑↓', 'Pick line'],
  ['+ −', 'Qty ±1'],
  ['Del', 'Remove line'],
  ['Alt+S', 'Serial / IMEI'],
  ['Alt+R', 'Prescription ref'],
  ['Ctrl+N', 'New bill'],
];

const byId = (id) => document.getElementById(id);
const scanBox = () => byId('scan');

export async function drawTill(el) {
  el.innerHTML = `<div class="till">
    <div class="till-main">
      <div class="scanwrap">
        <input type="text" id="scan" autocomplete="off" spellcheck="false"
          placeholder="Scan barcode, or type item name / code  (e.g. 3* then scan for 3 pcs)">
        <span class="qtytag" id="qtytag" hidden></span>
        <div class="results" id="results" hidden></div>
      </div>
      ${
        pageState.session
          ? ''
          : '<div class="msg warn">The day is not open at this counter. Open it in Day open / close (Ctrl+7) before saving bills.</div>'
      }
      <div class="msg bad" id="till-err" hidden></div>
      <div class="lines" id="lines"></div>
    </div>
    <aside class="till-side">
      <div class="card custpanel" id="custpanel"></div>
      <div class="totals" id="totals"></div>
      <button type="button" class="gold pay" id="pay">Pay <kbd>F10</kbd></button>
      <div class="keylist">${KEY_LIST.map(([k, what]) => `<div><kbd>${escapeHtml(k)}</kbd> ${escapeHtml(what)}</div>`).join('')}</div>
    </aside>
  </div>`;
  const scan = scanBox();
  scan.addEventListener('input', onScanInput);
  scan.addEventListener('blur', () => closeResults());
  byId('pay').addEventListener('click', () => openPayment());
  await requote();
  scan.focus();
}

function render() {
  if (!byId('lines')) return;
  const err = byId('till-err');
  err.textContent = billState.err;
  err.hidden = !billState.err;
  renderTag();
  renderLines();
  renderCustomer();
  renderTotals();
}

function renderTag() {
  const tag = byId('qtytag');
  if (!tag) return;
  tag.textContent = billState.nextQty ? `× ${formatQty(billState.nextQty)}` : '';
  tag.hidden = !billState.nextQty;
}

function taxHeader() {
  const p = pageState.profile;
  return p?.india_gst ? 'GST' : (p?.tax_name ?? 'Tax');
}

function renderLines() {
  const box = byId('lines');
  if (billState.lines.length === 0) {
    box.innerHTML = `<div class="empty"><p>Scan or type to add items.</p>
      <p class="muted">Tip: type <kbd>2*</kbd> before scanning to add 2, or <kbd>Enter</kbd> on an empty box to pay.</p></div>`;
    return;
  }
  const quoteLines = billState.quote?.lines ?? [];
  const rows = billState.lines.map((line, i) => ({ i, line, q: quoteLines[i] }));
  const columns = [
    ['n:no', '#', (r) => String(r.i + 1)],
    [
      'item',
      'Item',
      (r) => {
        const details = lineDetails(r.line, r.q);
        const warnings = r.q?.warnings ?? [];
        return `${escapeHtml(r.q?.name ?? '…')}${details ? `<div class="sub">${escapeHtml(details)}</div>` : ''}${
          warnings.length ? `<div class="warnline">${escapeHtml(warnings.join(', '))}</div>` : ''
        }`;
      },
    ],
    ['n:qty', 'Qty', (r) => `${formatQty(r.line.qty)} ${escapeHtml(r.q?.unit ?? '')}`],
    [
      'n:price',
      'Price',
      (r) =>
        r.q ? `${formatMoney(r.q.price)}${r.q.mrp > r.q.price ? `<div class="sub">MRP ${formatMoney(r.q.mrp)}</div>` : ''}` : '',
    ],
    ['n:discount', 'Disc.', (r) => (r.q?.discount ? formatMoney(r.q.discount) : '')],
    ['n:tax', taxHeader(), (r) => (r.q ? formatPercent(r.q.tax_bp) : '')],
    ['n:total', 'Amount', (r) => (r.q ? `<b>${formatMoney(r.q.total)}</b>` : '')],
  ];
  box.innerHTML = renderTable(columns, rows, { click: true, rowClass: (r) => (r.i === billState.sel ? 'sel' : '') });
  onRowClick(box, rows, (r) => {
    billState.sel = r.i;
    requote();
    scanBox()?.focus();
  });
  box.querySelector('tr.sel')?.scrollIntoView({ block: 'nearest' });
}

function renderCustomer() {
  const panel = byId('custpanel');
  const c = billState.customer;
  if (c) {
    panel.innerHTML = `<div class="row between"><b>${escapeHtml(c.name)}</b>
        <button type="button" class="x" id="cust-x" title="Remove the customer">✕</button></div>
      <div class="muted">${escapeHtml(c.phone)}${c.gstin ? ` · GSTIN ${escapeHtml(c.gstin)}` : ''}</div>
      <div class="row small"><span>Dues ${formatMoney(c.due)}</span><span>Points ${escapeHtml(c.points)}</span>${
        c.price_list_id != null ? '<span class="pill list">price list</span>' : ''
      }</div>`;
    panel.querySelector('#cust-x').addEventListener('click', () => {
      billState.customer = null;
      requote();
      scanBox()?.focus();
    });
  } else {
    const walkIn = billState.customer_phone
      ? `<div class="muted">${escapeHtml(billState.customer_name)} ${escapeHtml(billState.customer_phone)}</div>`
      : '';
    panel.innerHTML = `<div class="row between"><span>Walk-in customer</span>
        <button type="button" id="cust-btn">Customer <kbd>F3</kbd></button></div>${walkIn}`;
    panel.querySelector('#cust-btn').addEventListener('click', () => chooseCustomer());
  }
}

function renderTotals() {
  const q = billState.quote ?? {};
  const p = pageState.profile ?? {};
  const n = (v) => Number(v ?? 0);
  const row = (label, value, cls = '') => `<div class="trow ${cls}"><span>${escapeHtml(label)}</span><span>${value}</span></div>`;
  let mode = '';
  if (q.bill_of_supply) mode = 'Bill of supply';
  else if (q.tax_mode === 'inter_state') mode = 'IGST (other state)';
  const parts = [`<div class="trow head"><span>${escapeHtml(countText(billState.lines))}</span><span>${escapeHtml(mode)}</span></div>`];
  parts.push(row('Gross', formatMoney(n(q.gross))));
  if (n(q.discount)) {
    const billWide = billState.bill_discount || billState.bill_discount_bp;
    parts.push(row(`Discount${billWide ? ' (incl. bill)' : ''}`, formatMoney(-n(q.discount))));
  }
  if (n(q.cgst) || n(q.sgst)) {
    parts.push(row('Taxable', formatMoney(n(q.taxable))));
    parts.push(row('CGST + SGST', formatMoney(n(q.cgst) + n(q.sgst))));
  }
  if (n(q.igst)) parts.push(row(p.india_gst ? 'IGST' : (p.tax_name ?? 'Tax'), formatMoney(n(q.igst))));
  if (n(q.cess)) parts.push(row('Cess', formatMoney(n(q.cess))));
  if (n(q.round_off)) parts.push(row('Round off', formatMoney(n(q.round_off))));
  parts.push(row('Total', `${escapeHtml(p.symbol ?? '')}${formatMoney(n(q.total))}`, 'grand'));
  if (n(q.points_earn)) parts.push(row('Points on this bill', escapeHtml(q.points_earn)));
  byId('totals').innerHTML = parts.join('');
}

// ---- The scan box ---------------------------------------------------------

let searchTimer = null;
let searchesAsked = 0;
let results = [];
let hit = 0;
// Scans are taken one after the other, as a scanner sends them, even when
// an answer for the one before is still on its way.
let scanQueue = Promise.resolve();

function resultsOpen() {
  const list = byId('results');
  return !!list && !list.hidden;
}

function closeResults() {
  const list = byId('results');
  if (list) list.hidden = true;
  results = [];
}

function showHit() {
  const list = byId('results');
  list.querySelectorAll('.hit').forEach((el) => el.classList.toggle('sel', Number(el.dataset.i) === hit));
  list.querySelector('.hit.sel')?.scrollIntoView({ block: 'nearest' });
}

function openResults(found) {
  const list = byId('results');
  if (!list) return;
  results = found;
  hit = 0;
  list.innerHTML = found
    .map(
      (h, i) => `<div class="hit" data-i="${i}"><span class="nm">${escapeHtml(h.name)}${
        h.variant ? ` <b>${escapeHtml(h.variant)}</b>` : ''
      } <small class="muted">${escapeHtml(h.code)}</small></span><span class="pr">${formatMoney(h.price)}</span><span class="st">${formatQty(
        h.stock,
      )} ${escapeHtml(h.unit)}</span></div>`,
    )
    .join('');
  list.hidden = false;
  list.querySelectorAll('.hit').forEach((el) =>
    el.addEventListener('mousedown', (e) => {
      // The focus stays in the scan box.
      e.preventDefault();
      const chosen = results[Number(el.dataset.i)];
      closeResults();
      queueScan(() => addResult(chosen));
    }),
  );
  showHit();
}

// A text worth searching while it is typed: two characters or more, and
// not a barcode or a quantity prefix on its way in.
export function searchAsYouType(text) {
  const t = String(text ?? '').trim();
  return t.length >= 2 && !/^[\d*.]+$/.test(t);
}

function onScanInput() {
  clearTimeout(searchTimer);
  const mine = ++searchesAsked;
  const text = scanBox().value.trim();
  if (!searchAsYouType(text)) {
    closeResults();
    return;
  }
  searchTimer = setTimeout(async () => {
    const found = (await callPos('search_items', { q: text, outlet_id: pageState.outlet, limit: 30 })) ?? [];
    if (mine !== searchesAsked) return;
    if (found.length) openResults(found);
    else closeResults();
  }, SEARCH_DELAY_MS);
}

function queueScan(step) {
  scanQueue = scanQueue.then(step).catch((e) => flash(errorText(e), 'bad'));
  return scanQueue;
}

// The scan box's own keys: the result list, and Enter.
function scanKeys(e) {
  if (resultsOpen()) {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      hit = e.key === 'ArrowDown' ? Math.min(results.length - 1, hit + 1) : Math.max(0, hit - 1);
      showHit();
      return true;
    }
    if (e.key === 'Enter') {
      e.preventDefault();
      const chosen = results[hit];
      clearTimeout(searchTimer);
      searchesAsked++;
      scanBox().value = '';
      closeResults();
      if (chosen) queueScan(() => addResult(chosen));
      return true;
    }
    if (e.key === 'Escape') {
      e.preventDefault();
      closeResults();
      return true;
    }
  }
  if (e.key === 'Enter') {
    e.preventDefault();
    clearTimeout(searchTimer);
    searchesAsked++;
    const text = scanBox().value.trim();
    scanBox().value = '';
    closeResults();
    queueScan(() => takeScan(text));
    return true;
  }
  return false;
}

async function takeScan(text) {
  if (text === '') {
    if (billState.lines.length) await openPayment();
    return;
  }
  let code = text;
  const prefix = qtyPrefix(text);
  if (prefix) {
    billState.nextQty = prefix.qty;
    renderTag();
    code = prefix.rest;
    if (code === '') return;
  }
  const scanned = await guarded(callPos('scan', { code }));
  if (scanned === undefined) return;
  if (scanned) {
    await addScanned(scanned);
    return;
  }
  const found = await guarded(callPos('search_items', { q: code, outlet_id: pageState.outlet, limit: 30 }));
  if (found === undefined) return;
  if (found.length === 1) {
    await addResult(found[0]);
  } else if (found.length > 1) {
    scanBox().value = code;
    openResults(found);
  } else {
    flash(`Nothing found for "${code}"`, 'bad');
  }
}

function addResult(h) {
  return addLine({ item_id: h.item_id, variant_id: h.variant_id || null, unit: '', qty: null, loose: h.loose });
}

async function addScanned(h) {
  const item = await callPos('item', { id: h.item_id });
  // 1000 is one unit as usual; anything else is a scale label's weight or
  // an extra unit's own amount.
  const fixed = h.qty !== 1000 ? h.qty : null;
  const unit = h.unit === item.unit ? '' : h.unit;
  let variant = h.variant_id ?? null;
  if (variant === null && (item.variants ?? []).some((v) => v.active)) {
    variant = await pickVariantDialog(item);
    if (variant === undefined) return;
  }
  await addLine({ item_id: h.item_id, variant_id: variant, unit, qty: fixed, loose: item.loose });
}

export async function addLine({ item_id, variant_id = null, unit = '', qty = null, loose = false }) {
  let amount = qty ?? (billState.nextQty || null);
  if (amount === null && loose) {
    const answer = await promptDialog('Weight / quantity', 'Quantity (e.g. 1.250)', '1');
    if (answer === undefined) return;
    const weighed = parseQty(answer);
    if (!weighed) {
      flash('Not a quantity', 'bad');
      return;
    }
    amount = weighed;
  }
  amount ??= 1000;
  billState.nextQty = 0;
  renderTag();
  placeLine(billState, { item_id, variant_id, unit, qty: amount, loose });
  await requote();
}

// ---- Bill keys --------------------------------------------------------------

function scanFocused() {
  const scan = scanBox();
  return !!scan && document.activeElement === scan;
}

let paying = false;

async function openPayment() {
  if (paying) return;
  if (billState.lines.length === 0) {
    flash('Add items first', 'bad');
    return;
  }
  paying = true;
  try {
    await requote();
    if (!quoteCurrent()) return;
    const done = await paymentDialog({
      due: billState.quote.total,
      customer: billState.customer,
      draftOf: (payments) => draftOf(payments),
    });
    if (!done) return;
    resetBill();
    await requote();
    if (done.print) await printBill(done.bill.id);
    await savedBillDialog(done.bill);
  } finally {
    paying = false;
  }
}

async function chooseCustomer() {
  const chosen = await customerDialog();
  if (!chosen) return;
  if (chosen.customer) {
    billState.customer = chosen.customer;
    billState.customer_name = '';
    billState.customer_phone = '';
    billState.customer_gstin = '';
  } else if (chosen.walkIn) {
    billState.customer = null;
    billState.customer_name = chosen.walkIn.name;
    billState.customer_phone = chosen.walkIn.phone;
    billState.customer_gstin = chosen.walkIn.gstin;
  }
  await requote();
}

async function billDiscount() {
  const answer = await promptDialog(
    'Bill discount',
    'Amount, or percent like 10%',
    discountPrefill(billState.bill_discount_bp, billState.bill_discount),
  );
  if (answer === undefined) return;
  const { bp, amount } = discountAnswer(answer);
  billState.bill_discount_bp = bp;
  billState.bill_discount = amount;
  await requote();
}

async function newBill() {
  if (billState.lines.length && !(await confirmDialog('Clear this bill and start a new one?'))) return;
  resetBill();
  await requote();
}

// What the selected line's keys do, each given the line.
const LINE_KEYS = {
  async F4(line) {
    const answer = await promptDialog('Quantity', 'Quantity', formatQty(line.qty));
    const qty = answer === undefined ? null : parseQty(answer);
    if (!qty) return;
    line.qty = qty;
    await requote();
  },
  async F5(line) {
    const answer = await promptDialog('Line discount', 'Amount, or percent like 5%', discountPrefill(line.discount_bp, line.discount));
    if (answer === undefined) return;
    const { bp, amount } = discountAnswer(answer);
    line.discount_bp = bp;
    line.discount = amount;
    await requote();
  },
  async F9(line) {
    if (!pageState.can?.price) {
      flash('Only an owner or manager can change prices', 'bad');
      return;
    }
    const quoted = billState.quote?.lines?.[billState.sel];
    const answer = await promptDialog('Change price', 'Price per unit', quoted ? moneyFieldText(quoted.price) : '');
    if (answer === undefined) return;
    // An empty or mistyped price gives the line back to the program's price.
    line.price = answer.trim() === '' ? null : parseMoney(answer);
    await requote();
  },
  async serial(line) {
    const answer = await promptDialog('Serial number / IMEI', 'Serial / IMEI', line.serial);
    if (answer === undefined) return;
    line.serial = answer.trim();
    await requote();
  },
  async rx() {
    const answer = await promptDialog('Prescription', 'Doctor / prescription reference', billState.rx_ref);
    if (answer === undefined) return;
    billState.rx_ref = answer.trim();
    await requote();
  },
};

// Every key pressed on the Billing screen while nobody's dialog is open.
export function billKeys(e) {
  if (e.target === scanBox() && scanKeys(e)) return;
  const k = e.key;
  const ctrl = e.ctrlKey || e.metaKey;
  const act = (run) => {
    e.preventDefault();
    run();
  };
  if (k === 'F2') return act(() => scanBox()?.focus());
  if (k === 'F3') return act(chooseCustomer);
  if (k === 'F10' || (k === 'End' && scanFocused() && scanBox().value === '')) return act(openPayment);
  if (k === 'F7') return act(() => holdCurrentBill(tillForHolding));
  if (k === 'F8') return act(() => recallHeldBill(tillForHolding));
  if (k === 'F12') return act(() => returnDialog());
  if (k === 'F6') return act(billDiscount);
  if (ctrl && (k === 'n' || k === 'N')) return act(newBill);

  const line = billState.lines[billState.sel];
  if (!line) return;
  if (k === 'F4' || k === 'F5' || k === 'F9') return act(() => LINE_KEYS[k](line));
  if (e.altKey && !ctrl && e.code === 'KeyS') return act(() => LINE_KEYS.serial(line));
  if (e.altKey && !ctrl && e.code === 'KeyR') return act(() => LINE_KEYS.rx(line));
  if (ctrl || e.altKey) return;
  // Typed into a scan box holding text, these keys are the text's.
  if (scanFocused() && scanBox().value !== '') return;
  if (k === 'ArrowDown' || k === 'ArrowUp') {
    return act(() => {
      billState.sel = k === 'ArrowDown' ? Math.min(billState.lines.length - 1, billState.sel + 1) : Math.max(0, billState.sel - 1);
      requote();
    });
  }
  if (k === '+' || k === '=') {
    return act(() => {
      line.qty += 1000;
      requote();
    });
  }
  if (k === '-') {
    return act(() => {
      if (line.qty > 1000) {
        line.qty -= 1000;
        requote();
      }
    });
  }
  if (k === 'Delete') {
    return act(() => {
      billState.lines.splice(billState.sel, 1);
      billState.sel = Math.min(billState.sel, billState.lines.length - 1);
      requote();
    });
  }
}

// What holding and recalling need of the bill.
const tillForHolding = {
  hasLines: () => billState.lines.length > 0,
  draft: () => draftOf(),
  customerName: () => billState.customer?.name ?? '',
  clear: () => resetBill(),
  take: (draft, customer) => takeDraft(billState, draft, customer),
  requote,
};

// The shell's hooks into the till (locking holds a bill in progress).
export const tillShellHooks = {
  hasLines: () => billState.lines.length > 0,
  draft: () => draftOf(),
  clear: () => resetBill(),
  handleKey: billKeys,
};

// Once the last dialog is gone, the scan box takes the keys again.
whenDialogsClosed(() => {
  if (pageState.screen === 'bill') scanBox()?.focus();
});
