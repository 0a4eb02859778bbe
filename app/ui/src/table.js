// Tables and their CSV form. A column is [key, header, renderer?]; a key
// that begins with "n:" is a numeric column of the field after the prefix.
import { escapeHtml } from './format.js';

function columnField(key) {
  return key.startsWith('n:') ? key.slice(2) : key;
}

// The markup of a table of `rows`; options: click, rowClass(record), foot.
export function renderTable(columns, rows, options = {}) {
  const cls = (key) => (key.startsWith('n:') ? ' class="n"' : '');
  const head = columns.map(([key, header]) => `<th${cls(key)}>${escapeHtml(header)}</th>`).join('');
  let body;
  if (!rows || rows.length === 0) {
    body = `<tr class="none"><td colspan="${columns.length}">Nothing to show.</td></tr>`;
  } else {
    body = rows
      .map((row, i) => {
        const classes = [];
        if (options.click) classes.push('click');
        const extra = options.rowClass ? options.rowClass(row) : '';
        if (extra) classes.push(extra);
        const cells = columns
          .map(([key, , render]) => {
            const content = render ? render(row) : escapeHtml(row?.[columnField(key)]);
            return `<td${cls(key)}>${content}</td>`;
          })
          .join('');
        const classAttr = classes.length ? ` class="${escapeHtml(classes.join(' '))}"` : '';
        return `<tr data-i="${i}"${classAttr}>${cells}</tr>`;
      })
      .join('');
  }
  let foot = '';
  if (options.foot) {
    const cells = columns
      .map(([key]) => `<td${cls(key)}>${escapeHtml(options.foot[key] ?? '')}</td>`)
      .join('');
    foot = `<tfoot><tr>${cells}</tr></tfoot>`;
  }
  return `<table class="t"><thead><tr>${head}</tr></thead><tbody>${body}</tbody>${foot}</table>`;
}

// Makes each body row of the table in `container` call action(row, index).
export function onRowClick(container, rows, action) {
  container.querySelectorAll('tbody tr[data-i]').forEach((tr) => {
    tr.addEventListener('click', () => {
      const i = Number(tr.dataset.i);
      action(rows[i], i);
    });
  });
}

// Marks row `index` of the table in `container` as highlighted and keeps
// it in view.
export function highlightRow(container, index) {
  container.querySelectorAll('tbody tr[data-i]').forEach((tr) => tr.classList.toggle('sel', Number(tr.dataset.i) === index));
  container.querySelector(`tbody tr[data-i="${index}"]`)?.scrollIntoView({ block: 'nearest' });
}

// The highlight after Down or Up in a list of `count` rows, stopping at
// the ends; null for any other key.
export function stepHighlight(index, key, count) {
  if (count <= 0) return null;
  if (key === 'ArrowDown') return Math.min(count - 1, index + 1);
  if (key === 'ArrowUp') return Math.max(0, index - 1);
  return null;
}

// Down or Up pressed in a pick list: moves the highlight of the table in
// `container` from `index` among `count` rows, stopping at the ends, and
// stops the key's own action. Answers the new index, or null for any other
// key.
export function highlightKey(e, container, index, count) {
  const next = stepHighlight(index, e.key, count);
  if (next === null) return null;
  e.preventDefault();
  highlightRow(container, next);
  return next;
}

function csvField(value) {
  const text = value === null || value === undefined ? '' : String(value);
  return `"${text.replace(/"/g, '""')}"`;
}

// Headers, then one line per row with the raw field values.
export function toCsv(rows, columns) {
  const lines = [columns.map(([, header]) => csvField(header)).join(',')];
  for (const row of rows ?? []) {
    lines.push(columns.map(([key]) => csvField(row?.[columnField(key)])).join(','));
  }
  return lines.join('\n');
}

// A name cell with the variant after it in bold; both are escaped.
export function boldVariant(name, variant) {
  return variant ? `${escapeHtml(name)} <b>${escapeHtml(variant)}</b>` : escapeHtml(name);
}
