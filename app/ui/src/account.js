// Customers and suppliers: the record their editors save, and the account
// as the back office shows it in the customer and the supplier views, the
// statement and the row that records a payment.
import { callPos } from './bridge.js';
import { flash, guarded } from './flash.js';
import { escapeHtml, formatDate, formatMoney, readNumber } from './format.js';
import { pageState } from './state.js';

// A customer or supplier as its editor sends it: the given record (or a
// new one) with the form's `fields` put in. A new one is active and brings
// its opening balance; a saved one keeps its own active flag and adds no
// opening balance.
export function partyRecord(record, fields, openingDue) {
  const isNew = !record;
  return {
    ...(record ?? {}),
    id: record?.id ?? 0,
    ...fields,
    active: isNew ? true : record.active,
    opening_due: isNew ? openingDue : 0,
  };
}

export const STATEMENT_COLUMNS = [
  ['date', 'Date', (r) => escapeHtml(formatDate(r.date))],
  ['kind', 'Type'],
  ['note', 'Note'],
  ['mode', 'Mode'],
  ['n:amount', 'Amount', (r) => formatMoney(r.amount)],
  ['n:balance', 'Balance', (r) => formatMoney(r.balance)],
];

// Wires the payment row in `box`: the button `row.button` reads the amount
// field `row.amount` strictly (a typo is flashed under `row.label` and the
// field focused) and sends `row.cmd` for party `row.id` with the mode from
// `row.mode`, dated today at this counter. `done()` runs once the program
// has taken the payment; a failure shows in the message line. A second
// click while one payment is on its way does nothing.
export function onPaymentRow(box, row, done) {
  let sending = false;
  box.querySelector(row.button).addEventListener('click', async () => {
    if (sending) return;
    const amount = readNumber('money', row.label, box.querySelector(row.amount).value);
    if (amount.error) {
      flash(amount.error, 'bad');
      box.querySelector(row.amount).focus();
      return;
    }
    sending = true;
    try {
      const taken = await guarded(
        callPos(row.cmd, {
          id: row.id,
          amount: amount.value,
          mode: box.querySelector(row.mode).value,
          date: pageState.today,
          outlet_id: pageState.outlet,
          counter: pageState.counter,
          note: '',
        }),
      );
      if (taken !== undefined) done();
    } finally {
      sending = false;
    }
  });
}
