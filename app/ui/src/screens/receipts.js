// What the page does with a saved bill: the saved-bill dialog (receipt,
// change, WhatsApp, SMS, reprint), printing on a thermal printer or as an
// A4 invoice. The receipt text is the program's; the A4 invoice is laid out
// here from the bill record.
import { callApp, callPos, openLink } from '../bridge.js';
import { openDialog } from '../dialog.js';
import { escapeHtml, formatDate, formatMoney, formatPercent, formatQty, stateName } from '../format.js';
import { guarded } from '../flash.js';
import { sendWhatsApp, smsUrl } from '../links.js';
import { pageState } from '../state.js';

const PRINTING_MS = 1500;

// Columns of the receipt for the shop's paper: 32 on 58 mm, else 48.
export function receiptCols(width) {
  return String(width ?? '') === '58' ? 32 : 48;
}

// The print area's class for the paper: none for an A4 page.
export function printClass(width) {
  if (width === 'a4') return '';
  return String(width ?? '') === '58' ? 'w58' : 'w80';
}

function receiptText(id, cols) {
  return callPos('receipt_text', { id, cols });
}

// "Saved: {number}" after a sale or a return.
export async function savedBillDialog(bill) {
  const text = await receiptText(bill.id, receiptCols(pageState.settings?.print_width));
  const change = bill.change_due
    ? `<div class="change">Give change: <b>${formatMoney(bill.change_due)}</b></div>`
    : '';
  const html = `<h2>Saved: ${escapeHtml(bill.number)}</h2>
    ${change}
    <pre class="receipt">${escapeHtml(text)}</pre>
    <div class="row share">
      <input type="text" id="sb-phone" placeholder="Mobile number" value="${escapeHtml(bill.customer_phone ?? '')}">
      <button type="button" id="sb-wa">WhatsApp bill <kbd>W</kbd></button>
      <button type="button" id="sb-sms">SMS</button>
    </div>
    <div class="foot"><button type="button" id="sb-print">Print <kbd>P</kbd></button>
      <button type="button" class="pri" id="sb-new" data-close autofocus>New bill <kbd>Enter</kbd></button></div>`;
  await openDialog(html, (box, close) => {
    const phone = box.querySelector('#sb-phone');
    const whatsApp = () => sendWhatsApp(phone.value, text);
    const sms = () => guarded(openLink(smsUrl(phone.value, text)));
    const print = () => printBill(bill.id);
    box.querySelector('#sb-wa').addEventListener('click', whatsApp);
    box.querySelector('#sb-sms').addEventListener('click', sms);
    box.querySelector('#sb-print').addEventListener('click', print);
    box.addEventListener('keydown', (e) => {
      // In the mobile field the letters are typed.
      if (e.target === phone || e.ctrlKey || e.metaKey || e.altKey) return;
      const key = e.key.toLowerCase();
      if (key === 'p') {
        e.preventDefault();
        print();
      } else if (key === 'w') {
        e.preventDefault();
        whatsApp();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        close();
      }
    });
  });
}

let printsStarted = 0;

// Prints a saved bill on the shop's paper through the window's print
// dialog, or the web view's own print when the window cannot print.
export async function printBill(id) {
  const bill = await callPos('bill', { id });
  const settings = pageState.settings ?? {};
  const width = settings.print_width;
  let content;
  if (width === 'a4') {
    const outlet = (pageState.outlets ?? []).find((o) => o.id === bill.outlet_id);
    content = invoiceHtml(bill, settings, outlet, pageState.profile ?? {});
  } else {
    content = `<pre>${escapeHtml(await receiptText(id, receiptCols(width)))}</pre>`;
  }
  const area = document.getElementById('print');
  area.className = printClass(width);
  area.innerHTML = content;
  document.body.classList.add('printing');
  const mine = ++printsStarted;
  try {
    await callApp('print_page');
  } catch {
    window.print();
  }
  setTimeout(() => {
    if (mine === printsStarted) document.body.classList.remove('printing');
  }, PRINTING_MS);
}

// Text with its line breaks kept.
function lines(text) {
  return escapeHtml(text ?? '').replace(/\n/g, '<br>');
}

// The title of a printed bill.
export function invoiceTitle(bill, profile) {
  if (bill.kind === 'return') return 'Credit Note';
  if (profile?.india_gst && bill.tax_mode === 'no_tax') return 'Bill of Supply';
  return 'Tax Invoice';
}

// The A4 invoice of a bill, from the bill, the shop's settings, the bill's
// outlet (may be missing) and the country profile.
export function invoiceHtml(bill, settings, outlet, profile) {
  const india = !!profile?.india_gst;
  const m = (paise) => formatMoney(paise, profile?.grouping ?? 'indian');
  const title = invoiceTitle(bill, profile);
  const address = outlet?.address || settings.address || '';
  const taxId = settings.tax_id
    ? `<div>${escapeHtml(profile?.tax_id_label ?? '')}: ${escapeHtml(outlet?.gstin || settings.tax_id)}</div>`
    : '';
  const head = `<table class="inv-head"><tr>
      <td><h1>${escapeHtml(settings.shop_name)}</h1><div>${lines(address)}</div>${taxId}</td>
      <td class="r"><h1>${escapeHtml(title)}</h1><div>No ${escapeHtml(bill.number)}</div><div>Date ${escapeHtml(
        formatDate(bill.date),
      )}</div>${bill.original_number ? `<div>Against ${escapeHtml(bill.original_number)}</div>` : ''}</td>
    </tr></table>`;
  let buyer = `<b>Bill to:</b> ${escapeHtml(bill.customer_name || 'Cash customer')}`;
  if (bill.customer_gstin) buyer += ` · GSTIN ${escapeHtml(bill.customer_gstin)}`;
  if (india && bill.place_of_supply) {
    buyer += ` · Place of supply: ${escapeHtml(stateName(bill.place_of_supply))} (${escapeHtml(bill.place_of_supply)})`;
  }
  const headers = ['#', 'Item', ...(india ? ['HSN'] : []), 'Qty', 'Rate', 'Disc.', 'Taxable', 'Rate', 'Tax', 'Amount'];
  const figures = new Set(['Qty', 'Rate', 'Disc.', 'Taxable', 'Tax', 'Amount']);
  const th = headers.map((h, i) => `<th${figures.has(h) && i > 1 ? ' class="r"' : ''}>${h}</th>`).join('');
  const body = (bill.lines ?? [])
    .map((l, i) => {
      let item = escapeHtml(l.name);
      if (l.batch_no) item += `<br>Batch ${escapeHtml(l.batch_no)} exp ${escapeHtml(formatDate(l.expiry))}`;
      if (l.serial) item += `<br>S/N ${escapeHtml(l.serial)}`;
      const tax = l.cgst + l.sgst + l.igst + l.cess;
      const r = (v) => `<td class="r">${v}</td>`;
      return `<tr><td>${i + 1}</td><td>${item}</td>${india ? `<td>${escapeHtml(l.hsn)}</td>` : ''}${r(
        `${formatQty(l.qty)} ${escapeHtml(l.unit)}`,
      )}${r(m(l.price))}${r(m(l.discount))}${r(m(l.taxable))}${r(formatPercent(l.tax_bp))}${r(m(tax))}${r(m(l.total))}</tr>`;
    })
    .join('');
  const total = (label, value, bold = false) =>
    bold ? `<tr><td><b>${label}</b></td><td class="r"><b>${value}</b></td></tr>` : `<tr><td>${label}</td><td class="r">${value}</td></tr>`;
  const totals = [total('Taxable value', m(bill.taxable))];
  if (bill.cgst) totals.push(total('CGST', m(bill.cgst)), total('SGST', m(bill.sgst)));
  if (bill.igst) totals.push(total(india ? 'IGST' : escapeHtml(profile?.tax_name ?? ''), m(bill.igst)));
  if (bill.cess) totals.push(total('Cess', m(bill.cess)));
  if (bill.round_off) totals.push(total('Round off', m(bill.round_off)));
  totals.push(total('Total', `${escapeHtml(profile?.symbol ?? '')}${m(bill.total)}`, true));
  return `<div class="inv">${head}
    <p>${buyer}</p>
    <table class="inv-lines"><thead><tr>${th}</tr></thead><tbody>${body}</tbody></table>
    <table class="inv-totals">${totals.join('')}</table>
    <p>${lines(settings.receipt_footer)}</p>
    <div class="inv-sign">For ${escapeHtml(settings.shop_name)}<br><br>Authorised signatory</div>
  </div>`;
}
