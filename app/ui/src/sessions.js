// The table of counter days, shown on the Day screen and as the "Day
// closes" report.
import { escapeHtml, formatDate, formatMoney } from './format.js';
import { renderTable } from './table.js';

const isSet = (v) => v !== null && v !== undefined;

// Counted minus expected as a BigInt, or null while nothing was counted.
export function sessionDifference(session) {
  if (!isSet(session?.counted_cash)) return null;
  return BigInt(session.counted_cash) - BigInt(session.expected_cash ?? 0);
}

export const SESSION_COLUMNS = [
  ['date', 'Date', (s) => escapeHtml(formatDate(s.date))],
  ['counter', 'Counter'],
  ['opened_by', 'Opened by'],
  ['status', 'Status'],
  ['n:expected_cash', 'Expected', (s) => (isSet(s.expected_cash) ? formatMoney(s.expected_cash) : '')],
  ['n:counted_cash', 'Counted', (s) => (isSet(s.counted_cash) ? formatMoney(s.counted_cash) : '')],
  [
    'n:difference',
    'Difference',
    (s) => {
      const d = sessionDifference(s);
      return d === null ? '' : formatMoney(d);
    },
  ],
];

export function sessionsTable(rows) {
  return renderTable(SESSION_COLUMNS, rows);
}
