// The one key listener of the page.
import { closeTopDialog, dialogOpen } from './dialog.js';
import { navForDigit } from './nav.js';
import { lockCounter, showScreen, tillHooks } from './shell.js';
import { pageState } from './state.js';

export function handleGlobalKey(e) {
  if (e.key === 'Escape' && dialogOpen()) {
    e.preventDefault();
    e.stopPropagation();
    closeTopDialog();
    return;
  }
  if (!pageState.user || dialogOpen()) return;
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && /^[0-9]$/.test(e.key)) {
    const entry = navForDigit(e.key, pageState.can);
    if (entry) {
      e.preventDefault();
      showScreen(entry.key);
    }
    return;
  }
  if (ctrl && (e.key === 'l' || e.key === 'L')) {
    e.preventDefault();
    lockCounter();
    return;
  }
  if (pageState.screen === 'bill') tillHooks.handleKey(e);
}
