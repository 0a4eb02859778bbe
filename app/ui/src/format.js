// Display formats. The program sends money in paise, quantities in
// thousandths and rates in basis points, all integers; the page turns them
// into text and back with integer arithmetic only, so no amount is ever
// rounded by a binary fraction on its way to the screen or back.
import { pageState } from './state.js';

// An integer from an answer as a BigInt; anything that is not an integer
// reads as 0 so one odd value cannot stop a whole screen from drawing.
function toBig(value) {
  if (typeof value === 'bigint') return value;
  if (typeof value === 'number') return Number.isInteger(value) ? BigInt(value) : 0n;
  if (typeof value === 'string' && /^-?\d+$/.test(value)) return BigInt(value);
  return 0n;
}

// A BigInt as a JSON-safe number, or null when it would lose digits.
function toSafeNumber(big) {
  if (big > BigInt(Number.MAX_SAFE_INTEGER) || big < BigInt(Number.MIN_SAFE_INTEGER)) return null;
  return Number(big);
}

// An integer count of 1/10^places as a plain number: "12", "12.5",
// "-0.005", the decimals without trailing zeros.
function plainDecimal(count, places) {
  const value = toBig(count);
  const abs = value < 0n ? -value : value;
  const scale = 10n ** BigInt(places);
  const frac = (abs % scale).toString().padStart(places, '0').replace(/0+$/, '');
  return `${value < 0n ? '-' : ''}${abs / scale}${frac ? '.' + frac : ''}`;
}

function groupDigits(digits, grouping) {
  if (grouping === 'none') return digits;
  if (grouping === 'indian' && digits.length > 3) {
    let head = digits.slice(0, -3);
    const groups = [digits.slice(-3)];
    while (head.length > 2) {
      groups.unshift(head.slice(-2));
      head = head.slice(0, -2);
    }
    if (head) groups.unshift(head);
    return groups.join(',');
  }
  return digits.replace(/\B(?=(\d{3})+$)/g, ',');
}

// Paise as "1,23,456.78" (or "123,456.78" under western grouping); no symbol.
export function formatMoney(paise, grouping = pageState.profile?.grouping ?? 'indian') {
  const value = toBig(paise);
  const abs = value < 0n ? -value : value;
  const units = groupDigits((abs / 100n).toString(), grouping);
  const hundredths = (abs % 100n).toString().padStart(2, '0');
  return `${value < 0n ? '-' : ''}${units}.${hundredths}`;
}

// Money text as paise, or null when the text is not an amount. Commas are
// dropped wherever they stand, since people type them in either grouping.
export function parseMoney(text) {
  const clean = String(text ?? '').replace(/,/g, '').trim();
  if (clean === '') return 0;
  const m = /^(-?)(\d+)(?:\.(\d{0,2}))?$/.exec(clean);
  if (!m) return null;
  const paise = BigInt(m[2]) * 100n + BigInt((m[3] ?? '').padEnd(2, '0'));
  return toSafeNumber(m[1] ? -paise : paise);
}

// An amount field read as money: text that is not an amount counts as 0.
export function readMoney(text) {
  return parseMoney(text) ?? 0;
}

// Paise as the till fills them into a field at the counter: "1234.50",
// ungrouped, so the field reads back as the same amount. The cash given,
// the quick-cash amounts and the discount and price prompts keep both paise
// digits, like the amount due and the bill's figures the cashier checks
// them against; a saved record's amounts are edited as unitsText shows them.
export function moneyFieldText(paise) {
  return formatMoney(paise, 'none');
}

// Amount fields that must read, as [label, text] pairs: {values} in paise
// (an empty field is 0), or {error: "{label}: not an amount", index} for the
// first field whose text is not an amount. A typo must stop a save rather
// than count as nothing.
export function readAmounts(fields) {
  const values = [];
  for (let i = 0; i < fields.length; i++) {
    const [label, text] = fields[i];
    const read = readNumber('money', label, text);
    if (read.error) return { error: read.error, index: i };
    values.push(read.value);
  }
  return { values };
}

// A typed percent as basis points, or null when it is not a number. The
// digits are worked exactly, so "0.285" is 29 and not the 28 a binary
// fraction would give; halves round away from zero. Empty text is 0.
export function parsePercent(text) {
  const clean = String(text ?? '').trim();
  if (clean === '') return 0;
  const m = /^(-?)(\d*)(?:\.(\d*))?$/.exec(clean);
  if (!m || (m[2] === '' && (m[3] ?? '') === '')) return null;
  const frac = (m[3] ?? '').padEnd(3, '0');
  let bp = BigInt(m[2] || '0') * 100n + BigInt(frac.slice(0, 2));
  if (frac[2] >= '5') bp += 1n;
  return toSafeNumber(m[1] ? -bp : bp);
}

// A whole number typed as digits only, or null; empty text is 0.
export function parseWhole(text) {
  const clean = String(text ?? '').trim();
  if (clean === '') return 0;
  return /^\d+$/.test(clean) ? toSafeNumber(BigInt(clean)) : null;
}

// Paise as an amount field shows them for editing a record (an item's
// prices, a customer's credit limit): whole units, and the hundredths
// without trailing zeros (120000 is "1200", 1250 is "12.5").
export function unitsText(paise) {
  return plainDecimal(paise, 2);
}

// Basis points as a percent field shows them: "18", "2.5".
export function percentText(bp) {
  return formatPercent(bp).slice(0, -1);
}

// How each kind of number field reads, and what a text that does not read
// is called in the refusal.
const STRICT = {
  money: [parseMoney, 'not an amount'],
  qty: [parseQty, 'not a quantity'],
  percent: [parsePercent, 'not a number'],
  whole: [parseWhole, 'not a number'],
};

// One number field read strictly: {value}, or {error: "{label}: not an
// amount" (a quantity, a number)}. An empty field reads as `empty` (0
// unless the field says none or a default); a typo is never a value.
export function readNumber(kind, label, text, empty = 0) {
  const [read, fault] = STRICT[kind];
  if (String(text ?? '').trim() === '') return { value: empty };
  const value = read(text);
  return value === null ? { error: `${label}: ${fault}` } : { value };
}

// Quantity text as thousandths, or null when it is not a quantity.
export function parseQty(text) {
  const clean = String(text ?? '').trim();
  const m = /^(\d*)(?:\.(\d{0,3}))?$/.exec(clean);
  if (!m || clean === '' || clean === '.') return null;
  return toSafeNumber(BigInt(m[1] || '0') * 1000n + BigInt((m[2] ?? '').padEnd(3, '0')));
}

// Thousandths as "2", "1.25" or "0.005".
export function formatQty(thousandths) {
  return plainDecimal(thousandths, 3);
}

// Basis points as "18%", "2.5%" or "0%".
export function formatPercent(bp) {
  return `${plainDecimal(bp, 2)}%`;
}

// "YYYY-MM-DD", or a timestamp that begins with one, as DD-MM-YYYY.
export function formatDate(text) {
  if (text === null || text === undefined || text === '') return '';
  const s = String(text);
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(s);
  return m ? `${m[3]}-${m[2]}-${m[1]}` : s;
}

// The first day of the month of a "YYYY-MM-DD" date.
export function monthStart(date) {
  return String(date ?? '').slice(0, 8) + '01';
}

// The name of a two-digit GST state code; an unknown code shows itself.
export function stateName(code, states = pageState.states) {
  const row = (states ?? []).find((s) => s[0] === code);
  return row ? row[1] : String(code ?? '');
}

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Every text from data or from the user passes here before it enters the page.
export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}
