// The one key listener of the page. It knows no screen: the shell hands it
// what its shortcuts do, so the page's common modules never import a screen.
import { closeTopDialog, dialogOpen } from './dialog.js';
import { navForDigit } from './nav.js';
import { pageState } from './state.js';

// Until the shell says otherwise, a shortcut does nothing.
const shellKeys = {
  showScreen: () => {},
  lock: () => {},
  screenKey: () => {},
};

// The shell's answers to Ctrl+digit (`showScreen(key)`), Ctrl+L (`lock()`)
// and every other key of a logged-in user (`screenKey(event)`), which it
// passes on to the screen on show.
export function setShellKeys(hooks) {
  Object.assign(shellKeys, hooks);
}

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
      shellKeys.showScreen(entry.key);
    }
    return;
  }
  if (ctrl && (e.key === 'l' || e.key === 'L')) {
    e.preventDefault();
    shellKeys.lock();
    return;
  }
  shellKeys.screenKey(e);
}
