// Stock: stock and low stock by outlet, batches near expiry, adjusting an
// item's stock and sending stock to another outlet.
import { callPos, errorText } from '../bridge.js';
import { flash, guarded } from '../flash.js';
import { escapeHtml, formatDate, formatMoney, formatQty, parseQty, readNumber } from '../format.js';
import { pageState } from '../state.js';
import { boldVariant, renderTable } from '../table.js';
import { onTab, tabsHtml } from '../tabs.js';

const DEFAULT_ALERT_DAYS = 60;

// A "YYYY-MM-DD" date `days` calendar days later, worked on the date
// alone, so the hour and the time zone of the clock play no part.
export function addDays(date, days) {
  const [y, m, d] = String(date).split('-').map(Number);
  const at = new Date(Date.UTC(y, m - 1, d + days));
  return at.toISOString().slice(0, 10);
}

// The last day the expiry list looks ahead to: today plus the shop's
// alert days (60 when the setting is 0).
export function expiryLimit(today, alertDays) {
  return addDays(today, alertDays > 0 ? alertDays : DEFAULT_ALERT_DAYS);
}

// The change typed into an adjustment, in signed thousandths: one
// optional "+" or "-" in front of a quantity. Anything else, or zero, is
// null.
export function adjustChange(text) {
  const m = /^([+-]?)(\S.*)$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const qty = parseQty(m[2]);
  if (qty === null || qty === 0) return null;
  return m[1] === '-' ? -qty : qty;
}

// The sum of the stock values of a report, as a BigInt.
export function stockValue(rows) {
  return (rows ?? []).reduce((sum, r) => sum + BigInt(r.value ?? 0), 0n);
}

const TABS = [
  ['stock', 'Stock'],
  ['low', 'Low stock'],
  ['expiry', 'Expiry'],
  ['adjust', 'Adjust'],
  ['transfer', 'Transfer'],
];

const option = (value, label, chosen = false) =>
  `<option value="${escapeHtml(value)}"${chosen ? ' selected' : ''}>${escapeHtml(label)}</option>`;

const STOCK_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Item', (r) => boldVariant(r.name, r.variant)],
  ['n:qty', 'Stock', (r) => `${formatQty(r.qty)} ${escapeHtml(r.unit)}`],
  ['n:reorder_level', 'Reorder at', (r) => (r.reorder_level ? formatQty(r.reorder_level) : '')],
  ['n:value', 'Value at cost', (r) => formatMoney(r.value)],
];

const EXPIRY_COLUMNS = [
  ['name', 'Item'],
  ['batch_no', 'Batch'],
  [
    'expiry',
    'Expiry',
    (r) => `${escapeHtml(formatDate(r.expiry))}${r.expired ? ' <b class="bad-text">expired</b>' : ''}`,
  ],
  ['n:qty', 'Stock', (r) => formatQty(r.qty)],
];

export async function drawStock(el) {
  const outlets = pageState.outlets ?? [];
  el.innerHTML = `<h1>Stock</h1>
    <div class="row bar">${tabsHtml(TABS, 'stock')}
      <select id="st-outlet" aria-label="Outlet">${option(0, 'All outlets')}${outlets
        .map((o) => option(o.id, o.name, o.id === pageState.outlet))
        .join('')}</select></div>
    <div id="st-tab"></div>`;
  const body = el.querySelector('#st-tab');
  const outletList = el.querySelector('#st-outlet');
  let tab = 'stock';
  let drawn = 0;
  const draw = () => {
    const outlet = Number(outletList.value);
    const fn = { stock: drawReport, low: drawReport, expiry: drawExpiry, adjust: drawAdjust, transfer: drawTransfer }[tab];
    // A report that answers after another tab was chosen is not shown.
    const mine = ++drawn;
    const current = () => mine === drawn;
    return Promise.resolve(fn(body, outlet, tab === 'low', current)).catch((e) => flash(errorText(e), 'bad'));
  };
  onTab(el, (key) => {
    tab = key;
    draw();
  });
  outletList.addEventListener('change', () => draw());
  await draw();
}

async function drawReport(body, outlet, lowOnly, current) {
  const rows = (await callPos('stock_report', { outlet_id: outlet, low_only: lowOnly })) ?? [];
  if (!current()) return;
  body.innerHTML = renderTable(STOCK_COLUMNS, rows, {
    rowClass: (r) => (r.low ? 'low' : ''),
    foot: { 'n:value': formatMoney(stockValue(rows)) },
  });
}

async function drawExpiry(body, outlet, lowOnly, current) {
  const until = expiryLimit(pageState.today, pageState.settings?.expiry_alert_days ?? 0);
  const rows = (await callPos('expiry_report', { outlet_id: outlet, until })) ?? [];
  if (!current()) return;
  body.innerHTML = `<p class="muted">Batches expiring by ${escapeHtml(formatDate(until))} (and already expired).</p>
    ${renderTable(EXPIRY_COLUMNS, rows)}`;
}

function drawAdjust(body, outlet) {
  body.innerHTML = `<div class="form card">
      <label for="ad-item">Item</label><input type="text" id="ad-item" placeholder="name, code or barcode" autocomplete="off" autofocus>
      <label for="ad-batch">Batch (if tracked)</label><select id="ad-batch">${option('', '—')}</select>
      <label for="ad-change">Change (+ found, − damaged/lost)</label><input type="text" id="ad-change" placeholder="-2">
      <label for="ad-reason">Reason</label><input type="text" id="ad-reason" placeholder="Damaged, count difference…">
      <span></span><div><button type="button" class="pri" id="ad-save">Save adjustment</button></div>
    </div>`;
  const itemField = body.querySelector('#ad-item');
  const batchList = body.querySelector('#ad-batch');
  let chosen = null;
  let asked = 0;

  itemField.addEventListener('change', async () => {
    const mine = ++asked;
    chosen = null;
    batchList.innerHTML = option('', '—');
    const text = itemField.value;
    if (!text.trim()) return;
    const hits = await guarded(callPos('search_items', { q: text, outlet_id: outlet, limit: 1 }));
    if (mine !== asked || hits === undefined) return;
    const hit = hits?.[0];
    if (!hit) {
      flash('No such item', 'bad');
      return;
    }
    chosen = hit;
    itemField.value = hit.variant ? `${hit.name} ${hit.variant}` : hit.name;
    if (!hit.track_batches) return;
    const batches = (await guarded(callPos('batches', { item_id: hit.item_id, outlet_id: outlet }))) ?? [];
    if (mine !== asked) return;
    batchList.innerHTML =
      option('', '—') +
      batches.map((b) => option(b.id, `${b.batch_no} (exp ${formatDate(b.expiry)}, ${formatQty(b.stock)})`)).join('');
  });

  let saving = false;
  body.querySelector('#ad-save').addEventListener('click', async () => {
    if (saving) return;
    if (!chosen) {
      flash('Choose an item', 'bad');
      return;
    }
    const qty = adjustChange(body.querySelector('#ad-change').value);
    if (qty === null) {
      flash('Enter the change', 'bad');
      return;
    }
    const batch = batchList.value;
    saving = true;
    try {
      const done = await guarded(
        callPos('adjust_stock', {
          outlet_id: outlet || pageState.outlet,
          line: {
            item_id: chosen.item_id,
            variant_id: chosen.variant_id || null,
            batch_id: batch === '' ? null : Number(batch),
            qty,
          },
          date: pageState.today,
          reason: body.querySelector('#ad-reason').value,
        }),
      );
      if (done !== undefined) flash('Stock adjusted');
    } finally {
      saving = false;
    }
  });
}

function drawTransfer(body) {
  // The stock always leaves from this counter's outlet, whatever the list
  // at the top shows.
  const from = pageState.outlet;
  const others = (pageState.outlets ?? []).filter((o) => o.id !== from);
  body.innerHTML = `<div class="row bar">
      <label for="tr-to">To outlet</label><select id="tr-to">${others.map((o) => option(o.id, o.name)).join('')}</select>
    </div>
    <input type="text" id="tr-item" class="wide-field" placeholder="Add item and press Enter" autocomplete="off" autofocus>
    <div id="tr-lines"></div>
    <div class="row bar">
      <input type="text" id="tr-note" class="grow" placeholder="Note">
      <button type="button" class="pri" id="tr-send">Send stock</button>
    </div>`;
  const lines = [];
  const holder = body.querySelector('#tr-lines');
  const itemField = body.querySelector('#tr-item');
  const drawLines = () => {
    const columns = [
      ['name', 'Item'],
      [
        'qty',
        'Qty',
        (l) => `<input type="text" class="qty" aria-label="Qty" value="${escapeHtml(l.qty)}">`,
      ],
    ];
    holder.innerHTML = renderTable(columns, lines);
    holder.querySelectorAll('tbody tr[data-i]').forEach((tr) => {
      const input = tr.querySelector('input');
      input.addEventListener('input', () => {
        lines[Number(tr.dataset.i)].qty = input.value;
      });
    });
  };

  itemField.addEventListener('keydown', async (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const text = itemField.value;
    if (!text.trim()) return;
    const hits = await guarded(callPos('search_items', { q: text, outlet_id: from, limit: 1 }));
    if (hits === undefined) return;
    const hit = hits?.[0];
    if (!hit) {
      flash('No such item', 'bad');
      return;
    }
    lines.push({
      item_id: hit.item_id,
      variant_id: hit.variant_id || null,
      name: hit.variant ? `${hit.name} ${hit.variant}` : hit.name,
      qty: '1',
    });
    itemField.value = '';
    drawLines();
    itemField.focus();
  });

  let sending = false;
  body.querySelector('#tr-send').addEventListener('click', async () => {
    if (sending) return;
    const out = [];
    for (let i = 0; i < lines.length; i++) {
      const r = readNumber('qty', 'Qty', lines[i].qty);
      if (r.error) {
        flash(r.error, 'bad');
        holder.querySelector(`tbody tr[data-i="${i}"] input`)?.focus();
        return;
      }
      out.push({ item_id: lines[i].item_id, variant_id: lines[i].variant_id, batch_id: null, qty: r.value });
    }
    const to = body.querySelector('#tr-to').value;
    sending = true;
    try {
      const id = await guarded(
        callPos('transfer_stock', {
          from,
          to: to === '' ? 0 : Number(to),
          date: pageState.today,
          lines: out,
          note: body.querySelector('#tr-note').value,
        }),
      );
      if (id !== undefined) {
        flash('Stock transferred');
        lines.length = 0;
        drawLines();
      }
    } finally {
      sending = false;
    }
  });
  drawLines();
}
