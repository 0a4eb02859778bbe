// Saving some of the shop's settings: the Settings tabs and the Books link
// each change a few fields of the one settings record, which the program
// only takes whole. Also the lists of those forms, which must send back a
// saved value they do not offer.
import { callPos } from './bridge.js';
import { escapeHtml } from './format.js';
import { flash, guarded } from './flash.js';
import { refreshContext } from './shell.js';
import { pageState } from './state.js';

// The record to send: the page's copy with exactly the changed fields
// replaced. The page's copy itself is left as it is.
export function settingsPatch(settings, changed) {
  return { ...(settings ?? {}), ...changed };
}

// Sends the whole settings with `changed` put in. Only once the program
// took them does the page keep them; then the context is read again (a
// new country or printer applies at once) and `message` is flashed. A
// refusal shows in the message line and leaves the page's copy as it was,
// so the next tab's save cannot carry this one's fields. Gives true when
// saved.
export async function saveSettingsPatch(changed, message = 'Settings saved') {
  const settings = settingsPatch(pageState.settings, changed);
  const saved = await guarded(callPos('save_settings', { settings }));
  if (saved === undefined) return false;
  pageState.settings = settings;
  await refreshContext();
  flash(message);
  return true;
}

// The options of a list as [value, label] pairs, with `current` selected.
// A saved value that is none of them (a rounding of 25 paise, an empty
// state code) is shown as one more option of its own, selected, so saving
// another field of the form sends it back unchanged.
export function listOptions(options, current) {
  const wanted = String(current ?? '');
  const known = options.some(([value]) => String(value) === wanted);
  const all = known ? options : [...options, [wanted, wanted]];
  return all.map(([value, label]) => ({ value: String(value), label: String(label), selected: String(value) === wanted }));
}

// `listOptions` as the markup of a select's options.
export function optionsHtml(options, current) {
  return listOptions(options, current)
    .map((o) => `<option value="${escapeHtml(o.value)}"${o.selected ? ' selected' : ''}>${escapeHtml(o.label)}</option>`)
    .join('');
}
