// "ZAVRELO Books" (Ctrl+9): which Books company file the shop posts into,
// when and in how much detail; posting now; and the Tally XML files of a
// period for the accountant.
import { BOOKS_FILTER, callPos, pickOpenPath } from '../bridge.js';
import { messageDialog } from '../dialog.js';
import { escapeHtml, monthStart } from '../format.js';
import { flash, guarded } from '../flash.js';
import { optionsHtml, saveSettingsPatch } from '../patch.js';
import { pageState } from '../state.js';

export const MODE_OPTIONS = [
  ['off', 'Off'],
  ['live', 'Live: each bill as it is saved'],
  ['manual', 'At day close, or when I press Post now'],
];
export const DETAIL_OPTIONS = [
  ['per_bill', 'One voucher per bill'],
  ['daily', 'One voucher per day for walk-in bills (B2B and credit bills stay separate)'],
];

// The status lines under the form: {kind, html} with kind "bad", "warn" or
// "" (plain). A company file that cannot be read shows why instead of a
// count.
export function statusLines(status) {
  const lines = [];
  if (status.open_error) lines.push({ kind: 'bad', html: escapeHtml(status.open_error) });
  else if (status.path) {
    lines.push({ kind: '', html: `<b>${escapeHtml(String(status.pending ?? 0))}</b> document(s) waiting to post.` });
  } else lines.push({ kind: '', html: 'No Books company chosen.' });
  if (status.last_error) lines.push({ kind: 'warn', html: escapeHtml(`Last live posting problem: ${status.last_error}`) });
  return lines;
}

// The "Posted to ZAVRELO Books" message: {text, bad}.
export function postedText(result) {
  const lines = [`${result.posted} document(s) in ${result.vouchers} voucher(s).`];
  if (result.skipped > 0) lines.push(`${result.skipped} skipped: dated before the Books company begins.`);
  const errors = result.errors ?? [];
  if (errors.length) lines.push('Problems:', ...errors);
  const check = result.needs_check ?? [];
  if (check.length) lines.push(`Check in Books (posting was interrupted): ${check.join(', ')}`);
  return { text: lines.join('\n'), bad: errors.length > 0 };
}

export function exportedText(result) {
  return [`${result.vouchers} vouchers`, result.masters_file, result.vouchers_file].join('\n');
}

export async function drawBooks(el) {
  const status = await callPos('books_status');
  const today = pageState.today;
  const canSave = pageState.can?.settings === true;
  el.innerHTML = `<h1>ZAVRELO Books link</h1>
    <div class="card books-card">
      <p>Sales, returns, purchases, customer receipts, supplier payments, counter pay-in/out and cash differences become vouchers in your ZAVRELO Books company: Sales, Credit Note, Purchase, Debit Note, Receipt, Payment and Journal, with GST ledgers by rate. Nothing is posted twice.</p>
      <div class="form">
        <label for="bk-path">Books company file</label>
        <div class="row"><input type="text" id="bk-path" class="grow" readonly value="${escapeHtml(status.path)}">
          <button type="button" id="bk-choose">Choose…</button></div>
        <label for="bk-mode">When to post</label><select id="bk-mode">${optionsHtml(MODE_OPTIONS, status.mode)}</select>
        <label for="bk-detail">Detail</label><select id="bk-detail">${optionsHtml(DETAIL_OPTIONS, status.detail)}</select>
        <span></span><div><button type="button" class="pri" id="bk-save"${canSave ? '' : ' disabled'}>Save</button></div>
      </div>
      <h2>Status</h2>
      ${statusLines(status)
        .map((l) => `<div class="${l.kind ? `msg ${l.kind}` : 'status-line'}">${l.html}</div>`)
        .join('')}
      <div class="row"><button type="button" class="pri" id="bk-post"${status.path ? '' : ' disabled'}>Post now</button></div>
      <h2>Tally XML export</h2>
      <p class="muted">For your accountant: a masters file and a vouchers file that Tally (Import → Masters, then Transactions) and ZAVRELO Books (Utilities → Tally import) can both read.</p>
      <div class="row">
        <input type="date" id="bk-from" aria-label="From" value="${escapeHtml(monthStart(today))}">
        <input type="date" id="bk-to" aria-label="To" value="${escapeHtml(today)}">
        <button type="button" id="bk-export">Export to folder…</button>
      </div>
    </div>`;
  const value = (id) => el.querySelector(id).value;

  el.querySelector('#bk-choose').addEventListener('click', async () => {
    const path = await guarded(pickOpenPath({ filters: BOOKS_FILTER }));
    if (path) el.querySelector('#bk-path').value = path;
  });
  el.querySelector('#bk-save').addEventListener('click', async () => {
    const changed = { books_path: value('#bk-path'), books_mode: value('#bk-mode'), books_detail: value('#bk-detail') };
    // Saving draws the screen again, so "Saved" is flashed after it.
    if (!(await saveSettingsPatch(changed, ''))) return;
    await drawBooks(el);
    flash('Saved');
  });
  el.querySelector('#bk-post').addEventListener('click', async () => {
    const result = await guarded(callPos('books_post'));
    if (result === undefined) return;
    const { text, bad } = postedText(result);
    await messageDialog('Posted to ZAVRELO Books', text, bad);
    await drawBooks(el);
  });
  el.querySelector('#bk-export').addEventListener('click', async () => {
    const dir = await guarded(pickOpenPath({ directory: true }));
    if (!dir) return;
    const result = await guarded(callPos('export_tally', { from: value('#bk-from'), to: value('#bk-to'), dir }));
    if (result === undefined) return;
    await messageDialog('Tally files saved', exportedText(result));
  });
}
