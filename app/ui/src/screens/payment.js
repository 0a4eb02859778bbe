// The payment dialog (F10): the amount due from the last good quote, the
// tenders, quick cash, the UPI QR and saving the bill. The status line and
// the Alt fills are plain sums and differences of what was typed; the
// bill's own figures (change, balance) are the program's once it is saved.
import { callPos, errorText } from '../bridge.js';
import { openDialog } from '../dialog.js';
import { escapeHtml, formatMoney, moneyFieldText, readAmounts } from '../format.js';
import { pageState } from '../state.js';

// The tenders besides cash, in the order their payments are saved.
const OTHER = ['upi', 'card', 'credit', 'points', 'voucher'];

// The amount fields: key, label (as named in a refusal), Alt key.
export const PAY_FIELDS = [
  { key: 'cash', label: 'Cash given', alt: 'KeyC', hint: 'Alt+C' },
  { key: 'upi', label: 'UPI', alt: 'KeyU', hint: 'Alt+U' },
  { key: 'card', label: 'Card', alt: 'KeyD', hint: 'Alt+D' },
  { key: 'credit', label: 'Credit / udhaar', alt: 'KeyK', hint: 'Alt+K' },
  { key: 'points', label: 'Points' },
  { key: 'voucher', label: 'Store credit' },
];

// The fields shown for this customer: credit only with a customer, points
// only with one who holds points.
export function shownFields(customer) {
  return PAY_FIELDS.filter((f) => {
    if (f.key === 'credit') return !!customer;
    if (f.key === 'points') return !!customer && Number(customer.points) > 0;
    return true;
  });
}

function otherSum(a, except = null) {
  return OTHER.filter((k) => k !== except).reduce((sum, k) => sum + (a[k] ?? 0), 0);
}

// The status line over amounts in paise.
export function payStatus(due, a) {
  const rest = due - otherSum(a);
  const cash = a.cash ?? 0;
  if (rest - cash > 0) return `Still to pay ${formatMoney(rest - cash)}`;
  const change = cash - Math.max(rest, 0);
  if (change > 0) return `Change to give ${formatMoney(change)}`;
  return 'Fully paid';
}

// Alt+C/U/D/K: what the tenders other than cash and this field leave
// unpaid, never below 0.
export function fillAmount(key, due, a) {
  return Math.max(0, due - otherSum(a, key));
}

// The payments of the bill, in the saved order; cash last, and then only
// when cash was given or nothing else was: with no amount entered at all
// the bill is paid in full in cash.
export function paymentsOf(a, { ref = '', code = '' } = {}, due = 0) {
  const reference = { upi: ref.trim(), card: ref.trim(), credit: '', points: '', voucher: code.trim() };
  const list = OTHER.filter((k) => a[k]).map((k) => ({ mode: k, amount: a[k], reference: reference[k] }));
  const cash = a.cash ?? 0;
  if (cash || list.length === 0) {
    const other = list.reduce((sum, p) => sum + p.amount, 0);
    list.push({ mode: 'cash', amount: cash || Math.max(0, due - other), reference: '' });
  }
  return list;
}

// The quick-cash buttons: the amount due and the due rounded up to a
// multiple of 100, 500 and 2,000 units, each value once.
export function quickCash(due) {
  const values = [due];
  for (const step of [10000, 50000, 200000]) {
    const r = ((due % step) + step) % step;
    values.push(r === 0 ? due : due - r + step);
  }
  return [...new Set(values)];
}

// The amounts of the shown fields, read strictly; fields not shown are 0.
export function readPayAmounts(fields, texts) {
  const read = readAmounts(fields.map((f) => [f.label, texts[f.key] ?? '']));
  if (read.error) return { error: read.error, key: fields[read.index].key };
  const a = Object.fromEntries(PAY_FIELDS.map((f) => [f.key, 0]));
  fields.forEach((f, i) => {
    a[f.key] = read.values[i];
  });
  return { amounts: a };
}

// `bill`: due (paise), customer (or null), draftOf(payments). Answers
// {bill, print} once the bill is saved, or undefined for Back.
export function paymentDialog({ due, customer, draftOf }) {
  const symbol = escapeHtml(pageState.profile?.symbol ?? '');
  const fields = shownFields(customer);
  const input = (f) => {
    const label = f.key === 'points' ? `Points (${escapeHtml(customer.points)})` : escapeHtml(f.label);
    const hint = f.hint ? ` <kbd>${f.hint}</kbd>` : '';
    if (f.key === 'voucher') {
      return `<label for="pay-voucher-code">Store credit</label><div class="pair">
        <input type="text" id="pay-voucher-code" placeholder="code" autocomplete="off">
        <input type="text" id="pay-voucher" class="amount" placeholder="amount" autocomplete="off"></div>`;
    }
    return `<label for="pay-${f.key}">${label}${hint}</label><input type="text" id="pay-${f.key}" class="amount"${
      f.key === 'points' ? ' placeholder="value"' : ''
    }${f.key === 'cash' ? ' autofocus' : ''} autocomplete="off">`;
  };
  const html = `<div class="paybox">
      <div class="paymain">
        <h2>Payment</h2>
        <div class="due">${symbol}${formatMoney(due)}</div>
        <div class="paystatus" id="pay-status"></div>
        <div class="payform">${fields.map(input).join('')}
          <label for="pay-ref">Ref (UPI/card)</label><input type="text" id="pay-ref" placeholder="optional" autocomplete="off">
        </div>
        <div class="row quick">${quickCash(due)
          .map((v) => `<button type="button" data-cash="${v}">${formatMoney(v)}</button>`)
          .join('')}</div>
      </div>
      <div class="qr"><div id="pay-qr"></div><div class="muted" id="pay-qr-note"></div></div>
    </div>
    <div class="msg bad" id="pay-err" hidden></div>
    <div class="foot"><button type="button" data-close>Back <kbd>Esc</kbd></button>
      <button type="button" id="pay-save">Save, no print <kbd>Ctrl+Enter</kbd></button>
      <button type="button" class="pri" id="pay-print">Save &amp; print <kbd>Enter</kbd></button></div>`;

  return openDialog(html, (box, close) => {
    const field = (key) => box.querySelector(`#pay-${key}`);
    const status = box.querySelector('#pay-status');
    const err = box.querySelector('#pay-err');
    const qr = box.querySelector('#pay-qr');
    const qrNote = box.querySelector('#pay-qr-note');
    const texts = () => Object.fromEntries(fields.map((f) => [f.key, field(f.key).value]));
    let upiShown = 0;
    let qrAsked = 0;
    let saving = false;

    const showQr = async (upi) => {
      if (upi === upiShown) return;
      upiShown = upi;
      const mine = ++qrAsked;
      if (upi <= 0) {
        qr.innerHTML = '';
        qrNote.textContent = '';
        return;
      }
      const answer = await callPos('upi_qr', { amount: upi, note: `Bill at ${pageState.settings?.shop_name ?? ''}` });
      if (mine !== qrAsked) return;
      if (answer) {
        // The program's own SVG: the one markup the page takes unescaped.
        qr.innerHTML = answer.svg;
        qrNote.textContent = `Customer scans to pay ${formatMoney(upi)} by UPI`;
      } else {
        qr.innerHTML = '';
        qrNote.textContent = 'Add your UPI ID in Settings to show a QR code.';
      }
    };
    const update = () => {
      const read = readPayAmounts(fields, texts());
      status.classList.toggle('bad', !!read.error);
      if (read.error) {
        status.textContent = read.error;
        return;
      }
      status.textContent = payStatus(due, read.amounts);
      showQr(read.amounts.upi);
    };
    const fill = (key) => {
      const read = readPayAmounts(fields, texts());
      if (read.error) {
        update();
        return;
      }
      field(key).value = moneyFieldText(fillAmount(key, due, read.amounts));
      update();
      field(key).focus();
    };
    const save = async (print) => {
      if (saving) return;
      const read = readPayAmounts(fields, texts());
      if (read.error) {
        err.textContent = read.error;
        err.hidden = false;
        field(read.key).focus();
        return;
      }
      const payments = paymentsOf(read.amounts, { ref: field('ref').value, code: field('voucher-code').value }, due);
      saving = true;
      try {
        const bill = await callPos('finalise_bill', { draft: draftOf(payments) });
        close({ bill, print });
      } catch (e) {
        err.textContent = errorText(e);
        err.hidden = false;
      } finally {
        saving = false;
      }
    };

    box.addEventListener('input', update);
    box.querySelectorAll('[data-cash]').forEach((b) =>
      b.addEventListener('click', () => {
        field('cash').value = moneyFieldText(Number(b.dataset.cash));
        update();
      }),
    );
    box.querySelector('#pay-save').addEventListener('click', () => save(false));
    box.querySelector('#pay-print').addEventListener('click', () => save(true));
    box.addEventListener('keydown', (e) => {
      const ctrl = e.ctrlKey || e.metaKey;
      if (e.altKey && !ctrl) {
        const f = fields.find((x) => x.alt && x.alt === e.code);
        if (f) {
          e.preventDefault();
          fill(f.key);
        }
        return;
      }
      if (e.key !== 'Enter') return;
      // A button keeps its own Enter: Back goes back, a quick-cash amount
      // fills the cash.
      if (ctrl || !(e.target instanceof HTMLButtonElement)) {
        e.preventDefault();
        save(!ctrl);
      }
    });
    update();
  });
}
