// "Reports & GST" (Ctrl+8): the sales summary, grouped sales with their
// CSV, the tax summaries with the GSTR-1 file or the CMP-08 figures, the
// day closes and the audit log. Every figure is the program's; the page
// only adds up the footers and works out the margin.
import { callPos, errorText } from '../bridge.js';
import { messageDialog } from '../dialog.js';
import { escapeHtml, formatMoney, formatPercent, formatQty, monthStart } from '../format.js';
import { flash, guarded } from '../flash.js';
import { saveTextFile } from '../links.js';
import { sessionsTable } from '../sessions.js';
import { pageState } from '../state.js';
import { renderTable, toCsv } from '../table.js';
import { onTab, tabsHtml } from '../tabs.js';

const big = (v) => BigInt(v ?? 0);
const sum = (...values) => values.reduce((a, v) => a + big(v), 0n);

// Profit as a share of the taxable value: tenths of a percent, rounded
// half away from zero, shown with one decimal ("12.5%", "-3.0%"); "–"
// when nothing taxable was sold.
export function marginText(profit, taxable) {
  const p = big(profit);
  const t = big(taxable);
  if (t === 0n) return '–';
  const num = p * 1000n;
  const negative = num < 0n !== t < 0n && num !== 0n;
  const a = num < 0n ? -num : num;
  const b = t < 0n ? -t : t;
  const tenths = (2n * a + b) / (2n * b);
  const sign = negative && tenths !== 0n ? '-' : '';
  return `${sign}${tenths / 10n}.${tenths % 10n}%`;
}

// The GSTR-1 filing period of a report ending on `to`: its month, two
// digits, then its year ("032025").
export function filingPeriod(to) {
  const s = String(to ?? '');
  return `${s.slice(5, 7)}${s.slice(0, 4)}`;
}

export const groupedCsvName = (by, from, to) => `sales-by-${by}-${from}-${to}.csv`;
export const gstr1FileName = (fp) => `GSTR1-${fp}.json`;

// Grouped sales for the accountant: raw paise and thousandths.
const GROUPED_CSV_COLUMNS = [
  ['label', 'Name'],
  ['qty', 'Qty (milli)'],
  ['bills', 'Bills'],
  ['taxable', 'Taxable'],
  ['tax', 'Tax'],
  ['total', 'Total'],
  ['cost', 'Cost'],
  ['profit', 'Profit'],
];

export function groupedCsv(rows) {
  return toCsv(rows, GROUPED_CSV_COLUMNS);
}

const MONEY_FIELDS = ['taxable', 'tax', 'total', 'cost', 'profit'];

// The footer of a grouped table: the money columns summed exactly.
export function groupedFoot(rows) {
  return Object.fromEntries(
    MONEY_FIELDS.map((f) => [`n:${f}`, formatMoney((rows ?? []).reduce((a, r) => a + big(r[f]), 0n))]),
  );
}

// The tiles of the sales summary, as [label, text].
export function summaryTiles(s) {
  return [
    ['Bills', String(s.bills ?? 0)],
    ['Net sales', formatMoney(s.net_sales)],
    ['Returns', String(s.returns ?? 0)],
    ['Cancelled', String(s.cancelled ?? 0)],
    ['Average bill', formatMoney(s.avg_bill)],
    ['Discount given', formatMoney(s.discount)],
    ['Taxable value', formatMoney(s.taxable)],
    ['Tax collected', formatMoney(sum(s.cgst, s.sgst, s.igst, s.cess))],
    ['Cost of goods', formatMoney(s.cost)],
    ['Gross profit', formatMoney(s.profit)],
    ['Margin', marginText(s.profit, s.taxable)],
  ];
}

export function cmp08Text(c) {
  return [
    `Turnover ${formatMoney(c.turnover)}`,
    `Rate ${formatPercent(c.rate_bp)}`,
    `CGST ${formatMoney(c.cgst)}  SGST ${formatMoney(c.sgst)}`,
    `Total tax ${formatMoney(c.total_tax)}`,
  ].join('\n');
}

// The report tabs; the tax tab is "GST" only under Indian GST.
export function reportTabs(profile) {
  return [
    ['summary', 'Summary'],
    ['item', 'Item-wise'],
    ['category', 'Category'],
    ['day', 'Daily'],
    ['staff', 'Staff'],
    ['hour', 'By hour'],
    ['gst', profile?.india_gst ? 'GST' : 'Tax'],
    ['closes', 'Day closes'],
    ['audit', 'Audit log'],
  ];
}

export function reportsTitle(profile) {
  return profile?.india_gst ? 'Reports & GST' : `Reports & ${profile?.tax_name ?? 'Tax'}`;
}

const GROUPINGS = new Set(['item', 'category', 'day', 'staff', 'hour']);

const money = (key, header) => [`n:${key}`, header, (r) => formatMoney(r[key])];

function groupedColumns(by) {
  return [
    ['label', by === 'item' ? 'Item' : 'Name'],
    ['n:qty', 'Qty', (r) => formatQty(r.qty)],
    ['n:bills', 'Bills'],
    money('taxable', 'Taxable'),
    money('tax', 'Tax'),
    money('total', 'Total'),
    money('cost', 'Cost'),
    money('profit', 'Profit'),
  ];
}

function rateColumns(profile) {
  return [
    ['n:rate_bp', 'Rate', (r) => formatPercent(r.rate_bp)],
    money('taxable', 'Taxable'),
    money('cgst', 'CGST'),
    money('sgst', 'SGST'),
    money('igst', profile?.india_gst ? 'IGST' : (profile?.tax_name ?? 'Tax')),
    money('cess', 'Cess'),
  ];
}

const HSN_COLUMNS = [
  ['hsn', 'HSN'],
  ['description', 'Description'],
  ['unit', 'UQC'],
  ['b2b', 'B2B', (r) => (r.b2b ? 'yes' : '')],
  ['n:rate_bp', 'Rate', (r) => formatPercent(r.rate_bp)],
  ['n:qty', 'Qty', (r) => formatQty(r.qty)],
  money('taxable', 'Taxable'),
  ['n:tax', 'Tax', (r) => formatMoney(sum(r.cgst, r.sgst, r.igst, r.cess))],
];

const MODE_COLUMNS = [
  ['mode', 'Mode', (p) => escapeHtml(p[0])],
  ['n:amount', 'Amount', (p) => formatMoney(p[1])],
];

const AUDIT_COLUMNS = [
  ['at', 'When'],
  ['user', 'User'],
  ['action', 'Action'],
  ['entity', 'What'],
  ['detail', 'Detail'],
];

const tile = ([label, value]) => `<div class="tile"><span>${escapeHtml(label)}</span><b>${escapeHtml(value)}</b></div>`;
const option = (value, label) => `<option value="${escapeHtml(value)}">${escapeHtml(label)}</option>`;

export function drawReports(el) {
  const profile = pageState.profile;
  const today = pageState.today;
  el.innerHTML = `<h1>${escapeHtml(reportsTitle(profile))}</h1>
    <div class="row bar">
      <input type="date" id="rp-from" aria-label="From" value="${escapeHtml(monthStart(today))}">
      <input type="date" id="rp-to" aria-label="To" value="${escapeHtml(today)}">
      <select id="rp-outlet" aria-label="Outlet">${option(0, 'All outlets')}${(pageState.outlets ?? [])
        .map((o) => option(o.id, o.name))
        .join('')}</select>
      <button type="button" class="pri" id="rp-show">Show</button>
    </div>
    ${tabsHtml(reportTabs(profile), 'summary')}
    <div id="rp-tab"></div>`;
  const body = el.querySelector('#rp-tab');
  const query = () => ({
    from: el.querySelector('#rp-from').value,
    to: el.querySelector('#rp-to').value,
    outlet_id: Number(el.querySelector('#rp-outlet').value),
  });
  let tab = 'summary';
  let drawn = 0;
  const load = () => {
    // An answer that comes after another tab or period was asked for is
    // not shown.
    const mine = ++drawn;
    const current = () => mine === drawn;
    const q = query();
    const fn = GROUPINGS.has(tab) ? drawGrouped : { summary: drawSummary, gst: drawTax, closes: drawCloses, audit: drawAudit }[tab];
    return Promise.resolve(fn(body, q, tab, current)).catch((e) => {
      if (current()) flash(errorText(e), 'bad');
    });
  };
  onTab(el, (key) => {
    tab = key;
    load();
  });
  el.querySelector('#rp-show').addEventListener('click', () => load());
  return load();
}

async function drawSummary(body, q, tab, current) {
  const s = await callPos('sales_summary', q);
  if (!current()) return;
  body.innerHTML = `<div class="tiles">${summaryTiles(s).map(tile).join('')}</div>
    <h2>Payment modes</h2>
    ${renderTable(MODE_COLUMNS, s.by_mode ?? [])}
    <p class="muted">Profit uses the average cost at the time of sale. Returns are subtracted; cancelled bills are left out.</p>`;
}

async function drawGrouped(body, q, by, current) {
  const rows = (await callPos('grouped', { ...q, by })) ?? [];
  if (!current()) return;
  body.innerHTML = `<div class="row bar"><button type="button" id="rp-csv">Save CSV</button></div>
    ${renderTable(groupedColumns(by), rows, { foot: groupedFoot(rows) })}`;
  body.querySelector('#rp-csv').addEventListener('click', () =>
    saveTextFile(groupedCsvName(by, q.from, q.to), groupedCsv(rows), 'csv'),
  );
}

async function drawTax(body, q, tab, current) {
  const profile = pageState.profile;
  const india = profile?.india_gst === true;
  const rates = await callPos('gst_rate_summary', { from: q.from, to: q.to });
  const hsn = india ? ((await callPos('hsn_summary', { from: q.from, to: q.to })) ?? []) : null;
  if (!current()) return;
  const composition = pageState.settings?.composition === true;
  const actions = india
    ? `<div class="row bar">${
        composition
          ? '<button type="button" id="rp-cmp08">CMP-08 summary</button>'
          : '<button type="button" class="pri" id="rp-gstr1">Save GSTR-1 JSON</button>'
      }<span class="muted">Check the file in the GST offline tool before uploading.</span></div>`
    : '';
  body.innerHTML = `${actions}
    <h2>Sales by rate (net of returns)</h2>
    ${renderTable(rateColumns(profile), rates?.sales ?? [])}
    <h2>Purchases by rate</h2>
    ${renderTable(rateColumns(profile), rates?.purchases ?? [])}
    ${india ? `<h2>HSN summary</h2>${renderTable(HSN_COLUMNS, hsn)}` : ''}`;
  body.querySelector('#rp-gstr1')?.addEventListener('click', () => saveGstr1(q));
  body.querySelector('#rp-cmp08')?.addEventListener('click', () => showCmp08(q));
}

// The GSTR-1 file is saved exactly as the program wrote it: the text is
// never parsed and written again, so nothing in it can change on the way.
async function saveGstr1(q) {
  const fp = filingPeriod(q.to);
  const answer = await guarded(callPos('gstr1_json', { from: q.from, to: q.to, fp }));
  if (answer === undefined) return;
  const [text, warnings] = answer;
  if (warnings?.length) await messageDialog('Please check', warnings.join('\n'));
  await saveTextFile(gstr1FileName(fp), text, 'json');
}

async function showCmp08(q) {
  const c = await guarded(callPos('cmp08_summary', { from: q.from, to: q.to }));
  if (c === undefined) return;
  await messageDialog('CMP-08 summary', cmp08Text(c));
}

async function drawCloses(body, q, tab, current) {
  const rows = (await callPos('sessions', { from: q.from, to: q.to })) ?? [];
  if (!current()) return;
  body.innerHTML = sessionsTable(rows);
}

async function drawAudit(body, q, tab, current) {
  const rows = (await callPos('audit_log')) ?? [];
  if (!current()) return;
  body.innerHTML = renderTable(AUDIT_COLUMNS, rows);
}
