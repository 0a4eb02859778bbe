// Files the page saves and the chat links it opens.
import { callApp, exportFilter, openLink, pickSavePath } from './bridge.js';
import { flash, guarded } from './flash.js';
import { pageState } from './state.js';

const WHATSAPP = 'https://wa.me';

// Asks where to save, writes the text there and says so.
export async function saveTextFile(name, text, extension = 'json') {
  const path = await guarded(pickSavePath({ defaultPath: name, filters: exportFilter(extension) }));
  if (!path) return;
  const written = await guarded(callApp('write_file', { path, text }));
  if (written !== undefined) flash(`Saved ${path}`);
}

// The digits of a phone number as a chat address wants them; a ten-digit
// Indian mobile number gets its country code.
export function chatNumber(phone, country = pageState.profile?.country) {
  const digits = String(phone ?? '').replace(/\D/g, '');
  return country === 'IN' && digits.length === 10 ? `91${digits}` : digits;
}

export function whatsAppUrl(phone, text) {
  return `${WHATSAPP}/${chatNumber(phone)}?text=${encodeURIComponent(text)}`;
}

export function smsUrl(phone, text) {
  return `sms:${chatNumber(phone)}?body=${encodeURIComponent(text)}`;
}

export function sendWhatsApp(phone, text) {
  return guarded(openLink(whatsAppUrl(phone, text)));
}
