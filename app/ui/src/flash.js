// The message line of the current screen and the guard that routes a
// command's failure into it.
import { errorText } from './bridge.js';

const INFO_MS = 3500;

// The timer that will hide the information now shown. Each message
// replaces it: the timer of an earlier "Settings saved" must not hide a
// second one shown a moment later.
let hideTimer;

// Shows `text` in the current `flash` line: kind "bad" for errors (stays),
// none for information (hides itself after a while). Empty text hides it.
export function flash(text, kind = '') {
  const line = document.getElementById('flash');
  if (!line) return;
  clearTimeout(hideTimer);
  hideTimer = undefined;
  const shown = String(text ?? '');
  line.textContent = shown;
  line.className = kind ? `msg ${kind}` : 'msg';
  line.hidden = shown === '';
  if (shown && !kind) {
    hideTimer = setTimeout(() => {
      hideTimer = undefined;
      if (line.textContent === shown && !line.hidden && line.className === 'msg') line.hidden = true;
    }, INFO_MS);
  }
}

// Waits for a command; on failure shows its text as "bad" and gives
// undefined, so callers of commands that answer null can tell the two apart.
export async function guarded(promise) {
  try {
    return await promise;
  } catch (e) {
    flash(errorText(e), 'bad');
    return undefined;
  }
}
