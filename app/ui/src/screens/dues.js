// Customers & dues: the customer list, the dues (udhaar) with WhatsApp
// reminders, and the customer view with its account and receipts. The
// customer editor is the till's, from customers.js.
import { STATEMENT_COLUMNS, onPaymentRow } from '../account.js';
import { callPos, errorText } from '../bridge.js';
import { openDialog } from '../dialog.js';
import { flash, guarded } from '../flash.js';
import { escapeHtml, formatDate, formatMoney } from '../format.js';
import { sendWhatsApp } from '../links.js';
import { onRowClick, renderTable } from '../table.js';
import { onTab, tabsHtml } from '../tabs.js';
import { customerEditor } from './customers.js';

const LIST_LIMIT = 500;
const RECEIVE_MODES = ['cash', 'upi', 'card', 'bank'];

// The footer of the dues list: how many customers owe, and how much in all.
export function duesFooter(rows) {
  const total = (rows ?? []).reduce((sum, r) => sum + BigInt(r.due ?? 0), 0n);
  return { name: `${(rows ?? []).length} customers`, 'n:due': formatMoney(total) };
}

const money = (key) => (r) => formatMoney(r[key]);

const CUSTOMER_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name'],
  ['phone', 'Phone'],
  ['gstin', 'GSTIN'],
  ['n:due', 'Dues', money('due')],
  ['n:credit_limit', 'Limit', (c) => (c.credit_limit ? formatMoney(c.credit_limit) : '')],
  ['n:points', 'Points'],
];

const DUES_COLUMNS = [
  ['name', 'Customer'],
  ['phone', 'Phone'],
  ['n:due', 'Dues', money('due')],
  ['oldest_unpaid', 'Oldest unpaid', (r) => escapeHtml(formatDate(r.oldest_unpaid))],
  ['n:days', 'Days'],
  ['remind', '', (r) => (r.phone ? '<button type="button" data-remind>WhatsApp reminder</button>' : '')],
];

const TABS = [
  ['customers', 'Customers'],
  ['dues', 'Dues (udhaar)'],
];

// Asks the program for the reminder and opens it in WhatsApp.
async function remind(customerId, phone) {
  const text = await guarded(callPos('reminder_text', { id: customerId }));
  if (text === undefined) return;
  await sendWhatsApp(phone, text);
}

export async function drawCustomers(el) {
  el.innerHTML = `<h1>Customers &amp; dues</h1>
    ${tabsHtml(TABS, 'customers')}
    <div class="row bar">
      <input type="search" id="cs-q" class="grow" placeholder="Search name, phone, GSTIN" autocomplete="off">
      <button type="button" class="pri" id="cs-new">New customer</button>
    </div>
    <div id="cs-list"></div>`;
  const q = el.querySelector('#cs-q');
  const list = el.querySelector('#cs-list');
  let tab = 'customers';
  let asked = 0;

  const load = async () => {
    const mine = ++asked;
    const shown = tab;
    const rows =
      (shown === 'dues' ? await callPos('dues_report') : await callPos('find_customers', { q: q.value, limit: LIST_LIMIT })) ?? [];
    // Only the latest answer is shown, for the tab now on show.
    if (mine !== asked) return;
    if (shown === 'dues') {
      list.innerHTML = renderTable(DUES_COLUMNS, rows, { click: true, foot: duesFooter(rows) });
      list.querySelectorAll('[data-remind]').forEach((b) =>
        b.addEventListener('click', (e) => {
          // The reminder goes without opening the customer.
          e.stopPropagation();
          const r = rows[Number(b.closest('tr').dataset.i)];
          remind(r.customer_id, r.phone);
        }),
      );
      onRowClick(list, rows, (r) => view(r.customer_id));
    } else {
      list.innerHTML = renderTable(CUSTOMER_COLUMNS, rows, { click: true });
      onRowClick(list, rows, (c) => view(c.id));
    }
  };
  const reload = () => load().catch((e) => flash(errorText(e), 'bad'));
  const view = async (id) => {
    await customerView(id);
    await reload();
  };

  onTab(el, (key) => {
    tab = key;
    reload();
  });
  q.addEventListener('input', () => {
    if (tab === 'customers') reload();
  });
  el.querySelector('#cs-new').addEventListener('click', async () => {
    await customerEditor(null);
    await reload();
  });
  q.focus();
  await load();
}

// The customer view: the account, receiving a payment, a reminder and the
// way to the editor.
export async function customerView(id) {
  const [c, rows] = await Promise.all([callPos('customer', { id }), callPos('customer_statement', { id })]);
  const facts = [escapeHtml(c.phone)];
  if (c.gstin) facts.push(`GSTIN ${escapeHtml(c.gstin)}`);
  facts.push(`Dues <b>${formatMoney(c.due)}</b>`);
  facts.push(`Points <b>${escapeHtml(c.points)}</b>`);
  const canRemind = c.due > 0 && c.phone;
  const html = `<h2>${escapeHtml(c.name)} <span class="muted">${escapeHtml(c.code)}</span></h2>
    <p>${facts.join(' · ')}</p>
    ${renderTable(STATEMENT_COLUMNS, rows ?? [])}
    <div class="row bar">
      <input type="text" id="cv-amount" class="amount" placeholder="Amount received">
      <select id="cv-mode" aria-label="Mode">${RECEIVE_MODES.map((m) => `<option value="${m}">${m}</option>`).join('')}</select>
      <button type="button" class="pri" id="cv-receive">Receive payment</button>
      ${canRemind ? '<button type="button" id="cv-remind">WhatsApp reminder</button>' : ''}
      <button type="button" id="cv-edit">Edit</button>
    </div>
    <div class="foot"><button type="button" data-close>Close</button></div>`;
  const next = await openDialog(
    html,
    (box, close) => {
      const row = { button: '#cv-receive', amount: '#cv-amount', mode: '#cv-mode', label: 'Amount received' };
      onPaymentRow(box, { ...row, cmd: 'receive_from_customer', id: c.id }, () => {
        flash('Payment received');
        close('received');
      });
      box.querySelector('#cv-remind')?.addEventListener('click', () => remind(c.id, c.phone));
      box.querySelector('#cv-edit').addEventListener('click', () => close('edit'));
    },
    true,
  );
  if (next === 'edit') await customerEditor(c);
}
