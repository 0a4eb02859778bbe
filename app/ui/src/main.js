// Start-up of the page: the style, the places and the screens, the key
// listener, the last-resort error display and the start screen. This is the
// one module that knows every screen; the screens know only the places.
import './style.css';
import { errorText } from './bridge.js';
import { messageDialog } from './dialog.js';
import { flash } from './flash.js';
import { go, register } from './flow.js';
import { handleGlobalKey } from './keys.js';
import { drawBills } from './screens/bills.js';
import { drawBooks } from './screens/books.js';
import { drawDay } from './screens/day.js';
import { drawCustomers } from './screens/dues.js';
import { drawItems } from './screens/items.js';
import { showLogin } from './screens/login.js';
import { drawPurchases } from './screens/purchases.js';
import { drawReports } from './screens/reports.js';
import { drawSettings } from './screens/settings.js';
import { showStart } from './screens/start.js';
import { drawStock } from './screens/stock.js';
import { drawTill, tillShellHooks } from './screens/till.js';
import { screens, showShell, tillHooks } from './shell.js';

register('start', showStart);
register('login', showLogin);
register('shell', showShell);

screens.bill = drawTill;
screens.bills = drawBills;
screens.items = drawItems;
screens.purchase = drawPurchases;
screens.customers = drawCustomers;
screens.stock = drawStock;
screens.day = drawDay;
screens.reports = drawReports;
screens.books = drawBooks;
screens.settings = drawSettings;
Object.assign(tillHooks, tillShellHooks);

// Whatever no handler caught still reaches the user as the program's text,
// never as a browser error.
function showUncaught(e) {
  const text = errorText(e);
  if (document.getElementById('flash')) flash(text, 'bad');
  else messageDialog('Something went wrong', text, true);
}

window.addEventListener('unhandledrejection', (e) => {
  e.preventDefault();
  showUncaught(e.reason);
});
window.addEventListener('error', (e) => {
  e.preventDefault();
  showUncaught(e.error ?? e.message);
});
// Capturing, so that Escape closing a dialog reaches nothing else.
document.addEventListener('keydown', handleGlobalKey, true);

go('start');
