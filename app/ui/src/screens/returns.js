// The Return / exchange dialog (F12 on the till, the bill list and the
// bill view): goods back against a saved sale, refunded as store credit,
// cash, UPI, card or to the customer's account.
import { callPos } from '../bridge.js';
import { editorSave, openDialog, promptDialog } from '../dialog.js';
import { escapeHtml, formatDate, formatMoney, formatQty, parseQty } from '../format.js';
import { flash, guarded } from '../flash.js';
import { pageState } from '../state.js';
import { renderTable } from '../table.js';
import { savedBillDialog } from './receipts.js';

// How a return may be refunded; the customer's account only when the bill
// has a customer.
export function refundOptions(bill) {
  const options = [
    ['voucher', 'Store credit (exchange)'],
    ['cash', 'Cash'],
    ['upi', 'UPI'],
    ['card', 'Card'],
  ];
  if (bill?.customer_id !== null && bill?.customer_id !== undefined) options.push(['credit', 'Customer account']);
  return options;
}

// What is left of a bill line to return.
export function leftToReturn(line) {
  return line.qty - line.returned_qty;
}

// The lines to return from the quantity typed for each bill line (by line
// id; lines with nothing left have no field). An empty field is 0; a field
// that is not a quantity stops the return with the item's name, so a typo
// never quietly drops its line from a refund.
export function returnLines(billLines, typed) {
  const lines = [];
  for (const line of billLines) {
    if (!(line.id in typed)) continue;
    const text = String(typed[line.id] ?? '').trim();
    const qty = text === '' ? 0 : parseQty(text);
    if (qty === null) return { error: `${line.name}: not a quantity` };
    if (qty > 0) lines.push({ line_id: line.id, qty });
  }
  return { lines };
}

// The message after a return is saved.
export function returnSavedText(ret) {
  const total = formatMoney(ret.total);
  if (ret.store_credit_code) {
    return `Return ${ret.number} saved. Store credit ${ret.store_credit_code}: ${total} (use it in the payment box).`;
  }
  return `Return ${ret.number} saved. Refund ${total} by ${ret.payments?.[0]?.mode ?? ''}.`;
}

function returnForm(bill) {
  const columns = [
    ['name', 'Item'],
    ['n:qty', 'Sold', (l) => `${formatQty(l.qty)} ${escapeHtml(l.unit)}`],
    ['n:returned_qty', 'Returned', (l) => formatQty(l.returned_qty)],
    [
      'n:now',
      'Return now',
      (l) =>
        `<input type="text" class="amount retqty" data-line="${escapeHtml(l.id)}" placeholder="0" autocomplete="off"${
          leftToReturn(l) <= 0 ? ' disabled' : ''
        }>`,
    ],
  ];
  const html = `<h2>Return against ${escapeHtml(bill.number)}</h2>
    <p class="muted">${escapeHtml(formatDate(bill.date))} · ${escapeHtml(bill.customer_name || 'walk-in')} · total ${formatMoney(
      bill.total,
    )}</p>
    ${renderTable(columns, bill.lines)}
    <div class="form">
      <label for="ret-mode">Refund as</label>
      <select id="ret-mode">${refundOptions(bill)
        .map(([value, label]) => `<option value="${value}">${escapeHtml(label)}</option>`)
        .join('')}</select>
      <label for="ret-reason">Reason</label><input type="text" id="ret-reason">
    </div>
    <div class="msg bad" id="ret-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="ret-save">Save return</button></div>`;
  return openDialog(
    html,
    (box, close) => {
      const save = editorSave(box, close, '#ret-err', () => {
        const typed = {};
        box.querySelectorAll('input.retqty:not([disabled])').forEach((f) => {
          typed[f.dataset.line] = f.value;
        });
        const read = returnLines(bill.lines, typed);
        if (read.error) return { error: read.error };
        const ret = {
          original_bill_id: bill.id,
          outlet_id: pageState.outlet,
          counter: pageState.counter,
          date: pageState.today,
          lines: read.lines,
          refund_mode: box.querySelector('#ret-mode').value,
          reason: box.querySelector('#ret-reason').value,
        };
        return { cmd: 'create_return', args: { ret } };
      });
      box.querySelector('#ret-save').addEventListener('click', () => save());
    },
    true,
  );
}

export async function returnDialog(number = '') {
  if (!pageState.can?.return) {
    flash('Only an owner or manager can take returns (Settings can allow cashiers)', 'bad');
    return;
  }
  const asked = await promptDialog('Return / exchange', 'Bill number', number, 'The bill the customer is returning items from.');
  if (asked === undefined || asked.trim() === '') return;
  const bill = await guarded(callPos('bill_by_number', { number: asked.trim() }));
  if (!bill) return;
  if (bill.kind !== 'sale' || bill.status !== 'final') {
    flash('That is not a saved sale bill', 'bad');
    return;
  }
  const ret = await returnForm(bill);
  if (!ret) return;
  flash(returnSavedText(ret));
  await savedBillDialog(ret);
}
