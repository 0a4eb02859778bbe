// Choosing a customer, editing one and choosing an item's size / colour:
// dialogs of the till that the back office screens open too. Each answers
// what was chosen and changes nothing of its caller's.
import { partyRecord } from '../account.js';
import { callPos } from '../bridge.js';
import { editorSave, openDialog } from '../dialog.js';
import { escapeHtml, formatMoney, readAmounts, unitsText } from '../format.js';
import { highlightKey, highlightRow, onRowClick, renderTable } from '../table.js';
import { pageState } from '../state.js';

const CUSTOMER_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name'],
  ['phone', 'Phone'],
  ['gstin', 'GSTIN'],
  ['n:due', 'Dues', (c) => formatMoney(c.due)],
  ['n:points', 'Points'],
];

// A walk-in buyer's details as the bill keeps them: the GSTIN trimmed and
// in capitals, the rest as typed.
export function walkInOf(name, phone, gstin) {
  return { name: String(name ?? ''), phone: String(phone ?? ''), gstin: String(gstin ?? '').trim().toUpperCase() };
}

// The mobile number a new customer starts with: the search text when it is
// all digits (someone typed a phone number that is not on file yet).
export function phoneFromSearch(text) {
  const t = String(text ?? '').trim();
  return /^\d+$/.test(t) ? t : '';
}

// "Customer": search the customers or take a walk-in buyer for this bill.
// Answers {customer} (the record as `customer` gives it), {walkIn: {name,
// phone, gstin}}, or undefined when closed.
export function customerDialog() {
  const html = `<h2>Customer</h2>
    <div class="row"><input type="text" id="cust-q" class="grow" placeholder="Phone, name or GSTIN" autocomplete="off" autofocus>
      <button type="button" id="cust-new">New <kbd>Alt+N</kbd></button></div>
    <div class="pick-list" id="cust-list"></div>
    <h2 class="sub">Or just for this bill (walk-in e-bill)</h2>
    <div class="row"><input type="text" id="walk-name" placeholder="Name">
      <input type="text" id="walk-phone" placeholder="Mobile for WhatsApp bill">
      <input type="text" id="walk-gstin" placeholder="GSTIN (B2B)">
      <button type="button" id="walk-use">Use</button></div>
    <div class="foot"><button type="button" data-close>Close</button></div>`;
  return openDialog(html, (box, close) => {
    const q = box.querySelector('#cust-q');
    const list = box.querySelector('#cust-list');
    let rows = [];
    let hi = 0;
    let asked = 0;

    const take = (customer) => {
      if (customer) close({ customer });
    };
    const search = async () => {
      const mine = ++asked;
      const found = (await callPos('find_customers', { q: q.value, limit: 40 })) ?? [];
      // Only the answer to the latest text is shown.
      if (mine !== asked) return;
      rows = found;
      hi = 0;
      list.innerHTML = renderTable(CUSTOMER_COLUMNS, rows, { click: true });
      onRowClick(list, rows, (c) => take(c));
      highlightRow(list, hi);
    };
    const newCustomer = async () => {
      const id = await customerEditor(null, { phone: phoneFromSearch(q.value) });
      if (id === undefined) return;
      take(await callPos('customer', { id }));
    };

    q.addEventListener('input', () => search());
    q.addEventListener('keydown', (e) => {
      const next = highlightKey(e, list, hi, rows.length);
      if (next !== null) {
        hi = next;
      } else if (e.key === 'Enter') {
        e.preventDefault();
        take(rows[hi]);
      }
    });
    box.addEventListener('keydown', (e) => {
      if (e.altKey && e.code === 'KeyN') {
        e.preventDefault();
        newCustomer();
      }
    });
    box.querySelector('#cust-new').addEventListener('click', () => newCustomer());
    box.querySelector('#walk-use').addEventListener('click', () => {
      const field = (id) => box.querySelector(id).value;
      close({ walkIn: walkInOf(field('#walk-name'), field('#walk-phone'), field('#walk-gstin')) });
    });
    search();
  });
}

// The record `save_customer` is sent: the given record (or a new one) with
// the form's values. Amounts are already read, in paise.
export function customerRecord(record, form) {
  const fields = {
    name: form.name,
    phone: form.phone,
    email: form.email,
    gstin: form.gstin,
    state_code: form.state_code ?? '',
    address: form.address,
    price_list_id: form.price_list_id ?? null,
    credit_limit: form.credit_limit,
  };
  return partyRecord(record, fields, form.opening_due);
}

// The customer editor: answers the saved customer's id, or undefined when
// cancelled. `preset.phone` fills the mobile number of a new customer.
export async function customerEditor(record = null, preset = {}) {
  const lists = (await callPos('price_lists')) ?? [];
  const profile = pageState.profile ?? {};
  const isNew = !record;
  const r = record ?? { phone: preset.phone ?? '' };
  const option = (value, label, chosen) =>
    `<option value="${escapeHtml(value)}"${chosen ? ' selected' : ''}>${escapeHtml(label)}</option>`;
  const states = profile.india_gst
    ? `<label for="ce-state">State</label><select id="ce-state">${option('', 'Same as shop', !r.state_code)}${(pageState.states ?? [])
        .map(([code, name]) => option(code, `${code} ${name}`, code === r.state_code))
        .join('')}</select>`
    : '';
  const html = `<h2>${isNew ? 'New customer' : 'Customer'}</h2>
    <div class="form">
      <label for="ce-name">Name</label><input type="text" id="ce-name" autofocus value="${escapeHtml(r.name ?? '')}">
      <label for="ce-phone">Mobile</label><input type="text" id="ce-phone" value="${escapeHtml(r.phone ?? '')}">
      <label for="ce-email">Email</label><input type="text" id="ce-email" value="${escapeHtml(r.email ?? '')}">
      <label for="ce-gstin">${escapeHtml(profile.tax_id_label ?? 'GSTIN')} (B2B)</label><input type="text" id="ce-gstin" value="${escapeHtml(r.gstin ?? '')}">
      ${states}
      <label for="ce-address">Address (with PIN)</label><textarea id="ce-address" rows="2">${escapeHtml(r.address ?? '')}</textarea>
      <label for="ce-list">Price list</label><select id="ce-list">${option('', 'Normal prices', r.price_list_id == null)}${lists
        .map(([id, name]) => option(id, name, id === r.price_list_id))
        .join('')}</select>
      <label for="ce-limit">Credit limit</label><input type="text" id="ce-limit" class="amount" placeholder="0 = no limit" value="${
        r.credit_limit ? escapeHtml(unitsText(r.credit_limit)) : ''
      }">
      ${isNew ? '<label for="ce-opening">Opening dues</label><input type="text" id="ce-opening" class="amount">' : ''}
    </div>
    <div class="msg bad" id="ce-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="ce-save">Save</button></div>`;
  return openDialog(html, (box, close) => {
    const value = (id) => box.querySelector(id)?.value ?? '';
    const save = editorSave(box, close, '#ce-err', () => {
      const amountIds = isNew ? ['#ce-limit', '#ce-opening'] : ['#ce-limit'];
      const labels = ['Credit limit', 'Opening dues'];
      const read = readAmounts(amountIds.map((id, i) => [labels[i], value(id)]));
      if (read.error) return { error: read.error, focus: amountIds[read.index] };
      const list = value('#ce-list');
      const customer = customerRecord(record, {
        name: value('#ce-name'),
        phone: value('#ce-phone'),
        email: value('#ce-email'),
        gstin: value('#ce-gstin'),
        state_code: value('#ce-state'),
        address: value('#ce-address'),
        price_list_id: list === '' ? null : Number(list),
        credit_limit: read.values[0],
        opening_due: read.values[1] ?? 0,
      });
      return { cmd: 'save_customer', args: { customer } };
    });
    box.querySelector('#ce-save').addEventListener('click', () => save());
  });
}

// "{item}: size / colour": the item's active variants; answers the chosen
// variant's id, or undefined when cancelled.
export function pickVariantDialog(item) {
  const variants = (item?.variants ?? []).filter((v) => v.active);
  const columns = [
    ['size', 'Size'],
    ['colour', 'Colour'],
    ['n:price', 'Price', (v) => formatMoney(v.price ?? item.price)],
    ['barcode', 'Barcode'],
  ];
  const html = `<h2>${escapeHtml(item?.name ?? '')}: size / colour</h2>
    <div class="pick-list" id="variant-list" tabindex="0" autofocus>${renderTable(columns, variants, { click: true })}</div>
    <p class="muted">↑↓ and Enter, or click.</p>
    <div class="foot"><button type="button" data-close>Cancel</button></div>`;
  return openDialog(html, (box, close) => {
    const list = box.querySelector('#variant-list');
    let hi = 0;
    highlightRow(list, hi);
    onRowClick(list, variants, (v) => close(v.id));
    box.addEventListener('keydown', (e) => {
      const next = highlightKey(e, list, hi, variants.length);
      if (next !== null) {
        hi = next;
      } else if (e.key === 'Enter' && variants[hi]) {
        e.preventDefault();
        close(variants[hi].id);
      }
    });
  });
}
