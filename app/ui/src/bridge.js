// The page's only way into the program: the web view's script message
// handler "zpos". A message is {cmd, args}; the handler's reply is
// {ok: answer} or {err: text}. A failure rejects with the program's error
// text itself (a string), which the page shows unchanged.

function handler() {
  return globalThis.window?.webkit?.messageHandlers?.zpos;
}

// The text to show for anything a command or a screen threw.
export function errorText(e) {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

// Calls an application command by name with a JSON object of arguments.
export async function callApp(cmd, args = {}) {
  const zpos = handler();
  if (!zpos) throw 'the command bridge is not available';
  let reply;
  try {
    reply = await zpos.postMessage({ cmd, args });
  } catch (e) {
    throw errorText(e);
  }
  if (reply && typeof reply === 'object' && 'err' in reply) throw String(reply.err);
  return reply && typeof reply === 'object' && 'ok' in reply ? reply.ok : null;
}

// Calls a shop sub-command through `pos`.
export function callPos(cmd, a = {}) {
  return callApp('pos', { cmd, a });
}

function freeze(value) {
  if (value && typeof value === 'object') {
    Object.values(value).forEach(freeze);
    Object.freeze(value);
  }
  return value;
}

export const SHOP_FILTER = freeze([{ name: 'ZAVRELO POS shop', extensions: ['zpos'] }]);
export const BOOKS_FILTER = freeze([{ name: 'ZAVRELO Books company', extensions: ['tqk'] }]);

// The one filter of an exported file: named by its extension in capitals.
export function exportFilter(extension) {
  return freeze([{ name: extension.toUpperCase(), extensions: [extension] }]);
}

// Native open dialog: {filters} or {directory: true}; the path, or null.
export async function pickOpenPath(options) {
  const path = await callApp('plugin:dialog|open', { options: freeze({ ...options }) });
  return path || null;
}

// Native save dialog: {defaultPath, filters}; the path, or null.
export async function pickSavePath(options) {
  const path = await callApp('plugin:dialog|save', { options: freeze({ ...options }) });
  return path || null;
}

// Opens a link with the desktop's default handler.
export async function openLink(url) {
  await callApp('plugin:opener|open_url', { url });
}
