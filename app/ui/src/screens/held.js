// Holding the bill in progress and bringing a held bill back (F7, F8). The
// till hands in what these need of its bill; nothing here knows its state.
import { callPos } from '../bridge.js';
import { openDialog, promptDialog } from '../dialog.js';
import { escapeHtml, formatDate } from '../format.js';
import { flash, guarded } from '../flash.js';
import { pageState } from '../state.js';
import { highlightKey, highlightRow, onRowClick, renderTable } from '../table.js';

// `till`: hasLines(), draft(), customerName(), clear(), take(draft,
// customer), requote().
export async function holdCurrentBill(till) {
  if (!till.hasLines()) {
    flash('Nothing to hold', 'bad');
    return;
  }
  const label = await promptDialog('Hold bill', 'Label (optional)', till.customerName());
  if (label === undefined) return;
  const held = await guarded(callPos('hold_bill', { draft: till.draft(), label }));
  if (held === undefined) return;
  till.clear();
  await till.requote();
  flash('Bill held. Recall with F8.');
}

// "YYYY-MM-DD HH:MM:SS" as DD-MM-YYYY HH:MM.
export function heldAt(at) {
  const s = String(at ?? '');
  return `${formatDate(s.slice(0, 10))}${s.slice(10, 16)}`;
}

// The note under the list of held bills.
export function recallNote(hasLines) {
  return `Click a bill to bring it back${hasLines ? ' (the current bill will be held first)' : ''}.`;
}

// "Bills on hold": answers the chosen row, or undefined.
function heldBillsDialog(rows, hasLines) {
  const columns = [
    ['label', 'Label'],
    ['n:lines', 'Items'],
    ['user', 'By'],
    ['at', 'At', (r) => escapeHtml(heldAt(r.at))],
  ];
  const html = `<h2>Bills on hold</h2>
    <div class="pick-list" id="held-list" tabindex="0" autofocus>${renderTable(columns, rows, { click: true })}</div>
    <p class="muted">${escapeHtml(recallNote(hasLines))}</p>
    <div class="foot"><button type="button" data-close>Close</button></div>`;
  return openDialog(html, (box, close) => {
    const list = box.querySelector('#held-list');
    let hi = 0;
    highlightRow(list, hi);
    onRowClick(list, rows, (row) => close(row));
    box.addEventListener('keydown', (e) => {
      const next = highlightKey(e, list, hi, rows.length);
      if (next !== null) {
        hi = next;
      } else if (e.key === 'Enter' && e.target === list) {
        e.preventDefault();
        close(rows[hi]);
      }
    });
  });
}

export async function recallHeldBill(till) {
  const rows = (await callPos('held_bills', { outlet_id: pageState.outlet, counter: pageState.counter })) ?? [];
  if (rows.length === 0) {
    flash('No bills on hold at this counter');
    return;
  }
  const chosen = await heldBillsDialog(rows, till.hasLines());
  if (!chosen) return;
  if (till.hasLines()) {
    // The bill on the till is parked first; when that fails it stays on
    // the till and the chosen bill stays held, so no sale is lost.
    const swapped = await guarded(callPos('hold_bill', { draft: till.draft(), label: 'Swapped' }));
    if (swapped === undefined) return;
    // Held now: should the recall fail, the bill is not on the till twice.
    till.clear();
  }
  const draft = await guarded(callPos('recall_bill', { id: chosen.id }));
  if (draft === undefined) {
    await till.requote();
    return;
  }
  let customer = null;
  if (draft.customer_id !== null && draft.customer_id !== undefined) {
    customer = (await guarded(callPos('customer', { id: draft.customer_id }))) ?? null;
  }
  till.take(draft, customer);
  await till.requote();
}
