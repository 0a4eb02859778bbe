// Purchases: entering a supplier's bill or a return to the supplier, the
// year's purchases, and the suppliers with their accounts and payments.
import { STATEMENT_COLUMNS, onPaymentRow, partyRecord } from '../account.js';
import { callPos, errorText } from '../bridge.js';
import { editorSave, openDialog } from '../dialog.js';
import { flash, guarded } from '../flash.js';
import {
  escapeHtml,
  formatDate,
  formatMoney,
  formatQty,
  parseMoney,
  parsePercent,
  parseQty,
  percentText,
  readNumber,
  unitsText,
} from '../format.js';
import { pageState } from '../state.js';
import { onRowClick, renderTable } from '../table.js';
import { onTab, tabsHtml } from '../tabs.js';
import { pickVariantDialog } from './customers.js';

const PAID_MODES = ['cash', 'upi', 'card', 'bank'];
const SUPPLIER_PAY_MODES = ['bank', 'upi', 'cash', 'card'];

// The first of January of the year of a "YYYY-MM-DD" date.
export function yearStart(date) {
  return `${String(date ?? '').slice(0, 4)}-01-01`;
}

// An item's name with the size and colour of one of its variants, only
// the parts that are set: "Shirt (M / Blue)", "Shirt (M)".
export function variantName(item, variantId) {
  const variant = (item?.variants ?? []).find((v) => v.id === variantId);
  const parts = variant ? [variant.size, variant.colour].filter((p) => p) : [];
  return parts.length ? `${item.name} (${parts.join(' / ')})` : item.name;
}

// A purchase line as the entry starts it: one of the base unit at the
// item's cost, its tax rate and its MRP; the fields are texts as typed.
export function newPurchaseLine(item, variantId = null) {
  return {
    item_id: item.id,
    variant_id: variantId ?? null,
    name: variantName(item, variantId),
    base_unit: item.unit,
    units: (item.units ?? []).map((u) => u.unit),
    track_batches: item.track_batches === true,
    qty: '1',
    unit: '',
    rate: item.cost ? unitsText(item.cost) : '',
    disc: '',
    tax: percentText(item.tax_bp ?? 0),
    batch: '',
    expiry: '',
    mrp: item.mrp ? unitsText(item.mrp) : '',
    sell: '',
  };
}

// n / d rounded half away from zero, for d > 0. BigInt division cuts
// towards zero, so a negative half is taken away from zero by hand.
function roundDiv(n, d) {
  const q = n / d;
  const r = n % d;
  const twice = 2n * (r < 0n ? -r : r);
  if (twice >= d) return n < 0n ? q - 1n : q + 1n;
  return q;
}

// The page's estimate of a line's total in paise, as a BigInt: the
// quantity times the rate less the discount, plus its tax. It sends
// nothing, so a field that does not read counts as 0; the program prices
// the purchase itself.
export function lineEstimate(line) {
  const qty = BigInt(parseQty(line.qty) ?? 0);
  const rate = BigInt(parseMoney(line.rate) ?? 0);
  const disc = BigInt(parseMoney(line.disc) ?? 0);
  const tax = BigInt(parsePercent(line.tax) ?? 0);
  const base = roundDiv(qty * rate, 1000n) - disc;
  return base + roundDiv(base * tax, 10000n);
}

export function entryEstimate(lines) {
  return lines.reduce((sum, line) => sum + lineEstimate(line), 0n);
}

// The `PurchaseInput` of an entry: {purchase}, or {error} when no supplier
// is chosen or a field does not read ({error, line, field} for a line's
// field, {error, field: "paid"} for "Paid now").
export function purchaseInput(header, lines) {
  if (!header.supplier_id) return { error: 'Choose the supplier' };
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const fields = [
      ['qty', 'qty', 'Qty', line.qty, 0],
      ['rate', 'money', 'Rate (before tax)', line.rate, 0],
      ['disc', 'money', 'Disc.', line.disc, 0],
      ['tax', 'percent', 'Tax %', line.tax, 0],
      ['mrp', 'money', 'MRP', line.mrp, 0],
      ['sell', 'money', 'New sell price', line.sell, null],
    ];
    const v = {};
    for (const [key, kind, label, text, empty] of fields) {
      const r = readNumber(kind, label, text, empty);
      if (r.error) return { error: r.error, line: i, field: key };
      v[key] = r.value;
    }
    out.push({
      item_id: line.item_id,
      variant_id: line.variant_id ?? null,
      batch_no: line.batch ?? '',
      expiry: line.expiry ?? '',
      mrp: v.mrp,
      unit: line.unit ?? '',
      qty: v.qty,
      rate: v.rate,
      discount: v.disc,
      tax_bp: v.tax,
      cess_bp: null,
      sell_price: v.sell,
    });
  }
  const paid = readNumber('money', 'Paid now', header.paid);
  if (paid.error) return { error: paid.error, field: 'paid' };
  return {
    purchase: {
      kind: header.kind,
      outlet_id: header.outlet_id,
      counter: header.counter,
      supplier_id: header.supplier_id,
      supplier_invoice: header.supplier_invoice,
      date: header.date,
      lines: out,
      paid: paid.value,
      paid_mode: header.paid_mode,
    },
  };
}

// The record `save_supplier` is sent: the given record (or a new one) with
// the form's values; the opening balance only for a new supplier.
export function supplierRecord(record, form) {
  const fields = { name: form.name, phone: form.phone, gstin: form.gstin, address: form.address };
  return partyRecord(record, fields, form.opening_due);
}

const TABS = [
  ['entry', 'New entry'],
  ['recent', 'Recent'],
  ['suppliers', 'Suppliers'],
];

const option = (value, label, chosen = false) =>
  `<option value="${escapeHtml(value)}"${chosen ? ' selected' : ''}>${escapeHtml(label)}</option>`;

// A save of a supplier or a payment draws the whole screen again, so every
// tab shows the new figures.
export async function drawPurchases(el) {
  const suppliers = (await callPos('suppliers', { q: '' })) ?? [];
  el.innerHTML = `<h1>Purchases</h1>${tabsHtml(TABS, 'entry')}<div id="pur-tab"></div>`;
  const body = el.querySelector('#pur-tab');
  const again = () => drawPurchases(el).catch((e) => flash(errorText(e), 'bad'));
  let shown = 0;
  const show = (key) => {
    const draw = { entry: drawEntry, recent: drawRecent, suppliers: drawSuppliers }[key];
    // The year's purchases are not shown once another tab was chosen.
    const mine = ++shown;
    const current = () => mine === shown;
    Promise.resolve(draw(body, suppliers, again, current)).catch((e) => flash(errorText(e), 'bad'));
  };
  onTab(el, show);
  show('entry');
}

const LINE_FIELDS = [
  ['qty', 'Qty', '', 'qty'],
  ['rate', 'Rate (before tax)', '', 'amount'],
  ['disc', 'Disc.', '', 'amount'],
  ['tax', 'Tax %', '', 'pct'],
  ['batch', 'Batch', '', 'batch'],
  ['expiry', 'Expiry', 'YYYY-MM', 'batch'],
  ['mrp', 'MRP', '', 'amount'],
  ['sell', 'New sell price', '', 'amount'],
];

function lineRow(line, i) {
  const field = ([key, label, hint, cls]) => {
    if (cls === 'batch' && !line.track_batches) return '<td></td>';
    return `<td><input type="text" class="${cls}" data-line="${i}" data-key="${key}" aria-label="${escapeHtml(label)}"${
      hint ? ` placeholder="${escapeHtml(hint)}"` : ''
    } value="${escapeHtml(line[key])}"></td>`;
  };
  const [qty, ...rest] = LINE_FIELDS;
  const units = `<td><select data-line="${i}" data-key="unit" aria-label="Unit">${option('', line.base_unit, line.unit === '')}${line.units
    .map((u) => option(u, u, line.unit === u))
    .join('')}</select></td>`;
  return `<tr data-i="${i}"><td>${escapeHtml(line.name)}</td>${field(qty)}${units}${rest.map(field).join('')}
    <td class="n" data-total>${formatMoney(lineEstimate(line))}</td>
    <td><button type="button" data-remove="${i}" aria-label="Remove">✕</button></td></tr>`;
}

const LINE_HEADERS = ['Item', 'Qty', 'Unit', 'Rate (before tax)', 'Disc.', 'Tax %', 'Batch', 'Expiry', 'MRP', 'New sell price', 'Line total', ''];

function drawEntry(body, suppliers, again) {
  const today = pageState.today;
  const active = suppliers.filter((s) => s.active);
  body.innerHTML = `<div class="row bar">
      <select id="pe-supplier" aria-label="Supplier">${option(0, 'Supplier…')}${active.map((s) => option(s.id, s.name)).join('')}</select>
      <button type="button" id="pe-new-supplier">+ Supplier</button>
      <input type="text" id="pe-invoice" placeholder="Supplier invoice no">
      <input type="date" id="pe-date" aria-label="Date" value="${escapeHtml(today)}">
      <select id="pe-kind" aria-label="Kind">${option('purchase', 'Purchase')}${option('return', 'Return to supplier')}</select>
    </div>
    <input type="text" id="pe-item" class="wide-field" placeholder="Add item: scan or type name and press Enter" autocomplete="off">
    <div id="pe-lines"></div>
    <div class="row bar pay-row">
      <label for="pe-paid">Paid now</label><input type="text" id="pe-paid" class="amount">
      <select id="pe-mode" aria-label="Paid by">${PAID_MODES.map((m) => option(m, m)).join('')}</select>
      <span class="grow"></span>
      <span>Approx. total <b id="pe-total">0.00</b></span>
      <button type="button" class="pri" id="pe-save">Save purchase</button>
    </div>`;
  const lines = [];
  const holder = body.querySelector('#pe-lines');
  const itemField = body.querySelector('#pe-item');
  const totalCell = body.querySelector('#pe-total');
  const showTotal = () => {
    totalCell.textContent = formatMoney(entryEstimate(lines));
  };
  const drawLines = () => {
    holder.innerHTML = `<table class="t edit"><thead><tr>${LINE_HEADERS.map((h) => `<th>${escapeHtml(h)}</th>`).join('')}</tr></thead>
      <tbody>${lines.length ? lines.map(lineRow).join('') : `<tr class="none"><td colspan="${LINE_HEADERS.length}">Nothing to show.</td></tr>`}</tbody></table>`;
    holder.querySelectorAll('[data-key]').forEach((input) => {
      const edit = () => {
        const line = lines[Number(input.dataset.line)];
        line[input.dataset.key] = input.value;
        input.closest('tr').querySelector('[data-total]').textContent = formatMoney(lineEstimate(line));
        showTotal();
      };
      input.addEventListener('input', edit);
      input.addEventListener('change', edit);
    });
    holder.querySelectorAll('[data-remove]').forEach((b) =>
      b.addEventListener('click', () => {
        lines.splice(Number(b.dataset.remove), 1);
        drawLines();
      }),
    );
    showTotal();
  };

  const addItem = async (text) => {
    const hit = await guarded(callPos('scan', { code: text }));
    if (hit === undefined) return;
    let itemId = hit?.item_id;
    let variantId = hit?.variant_id ?? null;
    if (!hit) {
      const found = await guarded(callPos('search_items', { q: text, outlet_id: 0, limit: 1 }));
      if (found === undefined) return;
      if (!found?.length) {
        flash('No such item. Add it in Items first.', 'bad');
        return;
      }
      itemId = found[0].item_id;
      variantId = found[0].variant_id || null;
    }
    const item = await guarded(callPos('item', { id: itemId }));
    if (!item) return;
    if (variantId === null && (item.variants ?? []).some((v) => v.active)) {
      // Cancelling the picker still adds the line; the program then asks
      // for the size / colour when the purchase is saved.
      variantId = (await pickVariantDialog(item)) ?? null;
    }
    lines.push(newPurchaseLine(item, variantId));
    itemField.value = '';
    drawLines();
    itemField.focus();
  };
  itemField.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const text = itemField.value.trim();
    if (text) addItem(text);
  });

  body.querySelector('#pe-new-supplier').addEventListener('click', async () => {
    const id = await supplierEditor(null);
    if (id !== undefined) again();
  });

  let saving = false;
  body.querySelector('#pe-save').addEventListener('click', async () => {
    if (saving) return;
    const value = (id) => body.querySelector(id).value;
    const built = purchaseInput(
      {
        kind: value('#pe-kind'),
        outlet_id: pageState.outlet,
        counter: pageState.counter,
        supplier_id: Number(value('#pe-supplier')),
        supplier_invoice: value('#pe-invoice'),
        date: value('#pe-date'),
        paid: value('#pe-paid'),
        paid_mode: value('#pe-mode'),
      },
      lines,
    );
    if (built.error) {
      flash(built.error, 'bad');
      if (built.field === 'paid') body.querySelector('#pe-paid').focus();
      else if (built.line !== undefined) holder.querySelector(`[data-line="${built.line}"][data-key="${built.field}"]`)?.focus();
      return;
    }
    saving = true;
    try {
      const id = await guarded(callPos('save_purchase', { purchase: built.purchase }));
      if (id === undefined) return;
      flash(`Purchase saved (#${id}); stock updated.`);
      lines.length = 0;
      drawLines();
    } finally {
      saving = false;
    }
  });
  drawLines();
  itemField.focus();
}

const money = (key) => (r) => formatMoney(r[key]);
const taxOf = (p) => BigInt(p.cgst ?? 0) + BigInt(p.sgst ?? 0) + BigInt(p.igst ?? 0) + BigInt(p.cess ?? 0);

const RECENT_COLUMNS = [
  ['date', 'Date', (p) => escapeHtml(formatDate(p.date))],
  ['kind', 'Type'],
  ['supplier', 'Supplier'],
  ['supplier_invoice', 'Invoice'],
  ['n:taxable', 'Taxable', money('taxable')],
  ['n:tax', 'Tax', (p) => formatMoney(taxOf(p))],
  ['n:total', 'Total', money('total')],
  ['n:paid', 'Paid', money('paid')],
];

const PURCHASE_LINE_COLUMNS = [
  ['name', 'Item'],
  ['batch_no', 'Batch'],
  ['n:qty', 'Qty', (l) => `${formatQty(l.qty)} ${escapeHtml(l.unit)}`],
  ['n:rate', 'Rate', money('rate')],
  ['n:taxable', 'Taxable', money('taxable')],
  ['n:tax', 'Tax', money('tax')],
  ['n:total', 'Total', money('total')],
];

async function drawRecent(body, suppliers, again, current) {
  const today = pageState.today;
  const rows = (await callPos('purchases', { from: yearStart(today), to: today })) ?? [];
  if (!current()) return;
  body.innerHTML = renderTable(RECENT_COLUMNS, rows, { click: true });
  onRowClick(body, rows, async (row) => {
    const p = await callPos('purchase', { id: row.id });
    const html = `<h2>${escapeHtml(p.supplier)} · ${escapeHtml(p.supplier_invoice)}</h2>
      ${renderTable(PURCHASE_LINE_COLUMNS, p.lines ?? [])}
      <div class="foot"><button type="button" class="pri" data-close>Close</button></div>`;
    await openDialog(html, null, true);
  });
}

const SUPPLIER_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name'],
  ['phone', 'Phone'],
  ['gstin', 'GSTIN'],
  ['n:due', 'We owe', money('due')],
];

function drawSuppliers(body, suppliers, again) {
  body.innerHTML = `<div class="row bar"><button type="button" class="pri" id="sup-new">New supplier</button></div>
    <div id="sup-list">${renderTable(SUPPLIER_COLUMNS, suppliers, { click: true })}</div>`;
  body.querySelector('#sup-new').addEventListener('click', async () => {
    const id = await supplierEditor(null);
    if (id !== undefined) again();
  });
  onRowClick(body.querySelector('#sup-list'), suppliers, (s) => supplierView(s, again));
}

// A supplier's account with a payment row; a payment or an edit draws the
// screen again.
async function supplierView(supplier, again) {
  const rows = (await callPos('supplier_statement', { id: supplier.id })) ?? [];
  const html = `<h2>${escapeHtml(supplier.name)}</h2>
    ${renderTable(STATEMENT_COLUMNS, rows)}
    <div class="row bar">
      <input type="text" id="sv-amount" class="amount" placeholder="Amount">
      <select id="sv-mode" aria-label="Mode">${SUPPLIER_PAY_MODES.map((m) => option(m, m)).join('')}</select>
      <button type="button" class="pri" id="sv-pay">Pay supplier</button>
      <button type="button" id="sv-edit">Edit</button>
    </div>
    <div class="foot"><button type="button" data-close>Close</button></div>`;
  const next = await openDialog(
    html,
    (box, close) => {
      const row = { button: '#sv-pay', amount: '#sv-amount', mode: '#sv-mode', label: 'Amount' };
      onPaymentRow(box, { ...row, cmd: 'pay_supplier', id: supplier.id }, () => close('paid'));
      box.querySelector('#sv-edit').addEventListener('click', () => close('edit'));
    },
    true,
  );
  if (next === 'paid') {
    await again();
    flash('Payment saved');
  } else if (next === 'edit') {
    const id = await supplierEditor(supplier);
    if (id !== undefined) again();
  }
}

// The supplier editor: answers the saved supplier's id, or undefined when
// cancelled.
export function supplierEditor(record) {
  const isNew = !record;
  const r = record ?? {};
  const label = pageState.profile?.tax_id_label || 'GSTIN';
  const html = `<h2>${isNew ? 'New supplier' : 'Supplier'}</h2>
    <div class="form">
      <label for="se-name">Name</label><input type="text" id="se-name" autofocus value="${escapeHtml(r.name ?? '')}">
      <label for="se-phone">Phone</label><input type="text" id="se-phone" value="${escapeHtml(r.phone ?? '')}">
      <label for="se-gstin">${escapeHtml(label)}</label><input type="text" id="se-gstin" value="${escapeHtml(r.gstin ?? '')}">
      <label for="se-address">Address</label><textarea id="se-address" rows="2">${escapeHtml(r.address ?? '')}</textarea>
      ${isNew ? '<label for="se-opening">Opening balance we owe</label><input type="text" id="se-opening" class="amount">' : ''}
    </div>
    <div class="msg bad" id="se-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="se-save">Save</button></div>`;
  return openDialog(html, (box, close) => {
    const value = (id) => box.querySelector(id)?.value ?? '';
    const save = editorSave(box, close, '#se-err', () => {
      const opening = isNew ? readNumber('money', 'Opening balance we owe', value('#se-opening')) : { value: 0 };
      if (opening.error) return { error: opening.error, focus: '#se-opening' };
      const supplier = supplierRecord(record, {
        name: value('#se-name'),
        phone: value('#se-phone'),
        gstin: value('#se-gstin'),
        address: value('#se-address'),
        opening_due: opening.value,
      });
      return { cmd: 'save_supplier', args: { supplier } };
    });
    box.querySelector('#se-save').addEventListener('click', () => save());
  });
}
