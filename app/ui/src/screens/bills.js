// "Bills & returns" (Ctrl+2): finding saved bills by date and by number,
// customer or phone, and the bill view with reprint, WhatsApp, return and
// cancel.
import { callPos } from '../bridge.js';
import { openDialog, promptDialog } from '../dialog.js';
import { einvoiceOffered, saveEinvoice } from '../einvoice.js';
import { escapeHtml, formatDate, formatMoney } from '../format.js';
import { flash, guarded } from '../flash.js';
import { sendWhatsApp } from '../links.js';
import { pageState } from '../state.js';
import { renderTable } from '../table.js';
import { printBill } from './receipts.js';
import { returnDialog } from './returns.js';

export const BILL_COLUMNS = [
  ['number', 'Number'],
  ['date', 'Date', (b) => escapeHtml(formatDate(b.date))],
  ['kind', 'Type', (b) => (b.kind === 'sale' ? 'Sale' : 'Return')],
  ['customer_name', 'Customer'],
  ['user', 'By'],
  ['paid', 'Paid by', (b) => escapeHtml((b.payments ?? []).map((p) => p.mode).join(', '))],
  ['n:total', 'Total', (b) => formatMoney(b.total)],
  ['status', 'Status'],
];

// Which of the bill view's buttons a bill and a user get.
export function billViewActions(bill, can) {
  const final = bill.status === 'final';
  return { returnItems: final && bill.kind === 'sale', cancel: final && can?.cancel === true };
}

export function drawBills(el) {
  const today = escapeHtml(pageState.today);
  el.innerHTML = `<h1>Bills &amp; returns</h1>
    <div class="row filters">
      <input type="date" id="bl-from" value="${today}">
      <input type="date" id="bl-to" value="${today}">
      <input type="text" id="bl-q" class="grow" placeholder="Number, customer or phone">
      <button type="button" class="pri" id="bl-show">Show</button>
      <button type="button" id="bl-return">Return / exchange <kbd>F12</kbd></button>
    </div>
    <div id="bl-list"></div>`;
  const list = el.querySelector('#bl-list');
  const value = (id) => el.querySelector(id).value;
  let rows = [];
  let asked = 0;

  const open = async (i) => {
    await billViewDialog(rows[i].id);
    await load();
    // The keyboard stays where it was in the list.
    list.querySelector(`tbody tr[data-i="${Math.min(i, rows.length - 1)}"]`)?.focus();
  };
  const load = async () => {
    const mine = ++asked;
    const found = (await callPos('bills', { from: value('#bl-from'), to: value('#bl-to'), outlet_id: 0, q: value('#bl-q') })) ?? [];
    if (mine !== asked) return;
    rows = found;
    list.innerHTML = renderTable(BILL_COLUMNS, rows, {
      click: true,
      rowClass: (b) => (b.status === 'cancelled' ? 'cancel' : ''),
    });
    list.querySelectorAll('tbody tr[data-i]').forEach((tr) => {
      const i = Number(tr.dataset.i);
      tr.tabIndex = 0;
      tr.addEventListener('click', () => open(i));
      tr.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          open(i);
        }
      });
    });
  };

  el.querySelector('#bl-show').addEventListener('click', () => load());
  el.querySelector('#bl-q').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      load();
    }
  });
  el.querySelector('#bl-return').addEventListener('click', async () => {
    await returnDialog();
    await load();
  });
  el.querySelector('#bl-q').focus();
  return load();
}

// The bill view; settles once it is closed and whatever it led to (a
// return) is done, so the list can show the outcome.
export async function billViewDialog(id) {
  const bill = await callPos('bill', { id });
  const text = await callPos('receipt_text', { id, cols: 48 });
  const actions = billViewActions(bill, pageState.can);
  const cancelled =
    bill.status === 'cancelled' ? ` <span class="muted">(cancelled: ${escapeHtml(bill.cancel_reason)})</span>` : '';
  const html = `<h2>${bill.kind === 'sale' ? 'Bill' : 'Return'} ${escapeHtml(bill.number)}${cancelled}</h2>
    <pre class="receipt">${escapeHtml(text)}</pre>
    <div class="row share">
      <input type="text" id="bv-phone" placeholder="Mobile" value="${escapeHtml(bill.customer_phone ?? '')}">
      <button type="button" id="bv-wa">WhatsApp</button>
      <button type="button" id="bv-print">Print</button>
      ${actions.returnItems ? '<button type="button" id="bv-return">Return items</button>' : ''}
      ${einvoiceOffered(bill, pageState.profile, pageState.can) ? '<button type="button" id="bv-einvoice">E-invoice JSON</button>' : ''}
      ${actions.cancel ? '<button type="button" class="danger" id="bv-cancel">Cancel bill</button>' : ''}
    </div>
    <div class="foot"><button type="button" class="pri" data-close autofocus>Close</button></div>`;
  const outcome = await openDialog(
    html,
    (box, close) => {
      box.querySelector('#bv-wa').addEventListener('click', () => sendWhatsApp(box.querySelector('#bv-phone').value, text));
      box.querySelector('#bv-print').addEventListener('click', () => printBill(bill.id));
      box.querySelector('#bv-return')?.addEventListener('click', () => close('return'));
      box.querySelector('#bv-einvoice')?.addEventListener('click', () => saveEinvoice(bill));
      box.querySelector('#bv-cancel')?.addEventListener('click', async () => {
        const reason = await promptDialog('Cancel bill', 'Reason');
        if (reason === undefined || reason.trim() === '') return;
        const done = await guarded(callPos('cancel_bill', { id: bill.id, reason: reason.trim() }));
        if (done === undefined) return;
        flash(`${bill.number} cancelled`);
        close();
      });
    },
    true,
  );
  if (outcome === 'return') await returnDialog(bill.number);
}
