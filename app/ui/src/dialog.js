// Modal dialogs. They stack: the newest is on top, Escape closes only it.
import { callPos, errorText } from './bridge.js';
import { escapeHtml } from './format.js';

const stack = [];
const closedHooks = [];
let titles = 0;

// Runs `fn()` each time the last open dialog closes, so the screen on show
// can take the keys back; dialogs themselves know no screen.
export function whenDialogsClosed(fn) {
  closedHooks.push(fn);
}

export function dialogOpen() {
  return stack.length > 0;
}

// Closes the topmost dialog with no value; false when none is open.
export function closeTopDialog() {
  const top = stack[stack.length - 1];
  if (!top) return false;
  top.close(undefined);
  return true;
}

const FOCUSABLE = 'input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled]), button.pri:not([disabled])';

// Opens a dialog holding `html`; `setup(box, close)` wires it. The promise
// settles with the value the dialog is closed with (undefined for none).
export function openDialog(html, setup, wide = false) {
  return new Promise((resolve) => {
    const veil = document.createElement('div');
    veil.className = 'veil';
    const box = document.createElement('div');
    box.className = wide ? 'dlg wide' : 'dlg';
    box.innerHTML = html;
    // Assistive tools, and tests, find a dialog by its title.
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    const title = box.querySelector('h2');
    if (title) {
      title.id = `dlg-title-${++titles}`;
      box.setAttribute('aria-labelledby', title.id);
    }
    veil.appendChild(box);
    document.body.appendChild(veil);

    const entry = {
      closed: false,
      close(value) {
        if (entry.closed) return;
        entry.closed = true;
        veil.remove();
        const at = stack.indexOf(entry);
        if (at >= 0) stack.splice(at, 1);
        resolve(value);
        if (stack.length === 0) closedHooks.forEach((fn) => fn());
      },
    };
    stack.push(entry);
    const close = (value) => entry.close(value);
    box.querySelectorAll('[data-close]').forEach((el) => el.addEventListener('click', () => close(undefined)));
    if (setup) setup(box, close);

    const target = box.querySelector('[autofocus]') ?? box.querySelector(FOCUSABLE);
    if (target) {
      target.focus();
      if (target.hasAttribute('data-select')) target.select();
    }
  });
}

// The save of a dialog in `box` that sends one record (an item, a
// customer, a supplier, a return), for its Save button and any key that
// saves: `build()` answers {error, focus} when a field does not read
// (the text goes into the error box `errorBox`, the focus into the field
// `focus` selects) or {cmd, args} to send. The dialog closes with the
// program's answer, or shows its refusal in the error box and stays open.
// A save while one is on its way does nothing.
export function editorSave(box, close, errorBox, build) {
  const err = box.querySelector(errorBox);
  const show = (text) => {
    err.textContent = text;
    err.hidden = !text;
  };
  let saving = false;
  return async () => {
    if (saving) return;
    const built = build();
    if (built.error) {
      show(built.error);
      if (built.focus) box.querySelector(built.focus)?.focus();
      return;
    }
    saving = true;
    try {
      close(await callPos(built.cmd, built.args));
    } catch (e) {
      show(errorText(e));
    } finally {
      saving = false;
    }
  };
}

// One text field; gives its text on OK or Enter, undefined otherwise.
export function promptDialog(title, label, value = '', note = '') {
  const html = `<h2>${escapeHtml(title)}</h2>
    <label class="field"><span>${escapeHtml(label)}</span>
      <input type="text" id="prompt-value" autofocus data-select value="${escapeHtml(value)}"></label>
    ${note ? `<p class="muted">${escapeHtml(note)}</p>` : ''}
    <div class="foot"><button type="button" data-close>Cancel <kbd>Esc</kbd></button>
      <button type="button" class="pri" data-ok>OK <kbd>Enter</kbd></button></div>`;
  return openDialog(html, (box, close) => {
    const input = box.querySelector('#prompt-value');
    box.querySelector('[data-ok]').addEventListener('click', () => close(input.value));
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        close(input.value);
      }
    });
  });
}

// Gives true only for Yes.
export async function confirmDialog(text) {
  const html = `<h2>Please confirm</h2><p>${escapeHtml(text)}</p>
    <div class="foot"><button type="button" data-close>No <kbd>Esc</kbd></button>
      <button type="button" class="pri" data-yes autofocus>Yes</button></div>`;
  const answer = await openDialog(html, (box, close) => {
    box.querySelector('[data-yes]').addEventListener('click', () => close(true));
  });
  return answer === true;
}

// A message with one OK button; settles when it closes.
export async function messageDialog(title, text, bad = false) {
  const html = `<h2>${escapeHtml(title)}</h2>
    <div class="${bad ? 'msg bad' : 'msg'} keep">${escapeHtml(text)}</div>
    <div class="foot"><button type="button" class="pri" data-close autofocus>OK</button></div>`;
  await openDialog(html);
}
