// The screens of the shell in navigation order, with the right of `can`
// each needs (null: every logged-in user). Ctrl+1 to Ctrl+9 pick the first
// nine, Ctrl+0 the tenth.
export const navTable = [
  { key: 'bill', label: 'Billing', digit: '1', right: null },
  { key: 'bills', label: 'Bills & returns', digit: '2', right: null },
  { key: 'items', label: 'Items', digit: '3', right: 'items' },
  { key: 'purchase', label: 'Purchases', digit: '4', right: 'purchase' },
  { key: 'customers', label: 'Customers & dues', digit: '5', right: null },
  { key: 'stock', label: 'Stock', digit: '6', right: 'stock' },
  { key: 'day', label: 'Day open / close', digit: '7', right: null },
  { key: 'reports', label: 'Reports & GST', digit: '8', right: 'reports' },
  { key: 'books', label: 'ZAVRELO Books', digit: '9', right: 'reports' },
  { key: 'settings', label: 'Settings', digit: '0', right: null },
];

export function maySee(entry, can) {
  return !entry.right || can?.[entry.right] === true;
}

// The entries a user with these rights sees.
export function visibleNav(can) {
  return navTable.filter((entry) => maySee(entry, can));
}

// The entry a Ctrl+digit switches to, or null when the user may not see it.
export function navForDigit(digit, can) {
  const entry = navTable.find((e) => e.digit === digit);
  return entry && maySee(entry, can) ? entry : null;
}
