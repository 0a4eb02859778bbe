// A bill's e-invoice JSON, from the bill view: asked for with the e-way
// bill's vehicle and distance, its warnings shown before it is saved, and
// saved exactly as the program wrote it.
import { callPos } from './bridge.js';
import { messageDialog, promptDialog } from './dialog.js';
import { parseWhole } from './format.js';
import { guarded } from './flash.js';
import { saveTextFile } from './links.js';

// Only a final bill to a GST-registered customer of an Indian GST shop has
// one, and only users with the reports right make it.
export function einvoiceOffered(bill, profile, can) {
  return bill?.status === 'final' && Boolean(bill.customer_gstin) && profile?.india_gst === true && can?.reports === true;
}

// "einvoice-S1-2526-00001.json": a file name cannot hold the number's slashes.
export function einvoiceName(number) {
  return `einvoice-${String(number ?? '').replace(/\//g, '-')}.json`;
}

// The distance typed for the e-way bill: its whole number of km, 0 when it
// is not one.
export function einvoiceDistance(text) {
  return parseWhole(text) ?? 0;
}

export async function saveEinvoice(bill) {
  const vehicle = await promptDialog('E-invoice', 'Vehicle number for the e-way bill (optional)', '');
  if (vehicle === undefined) return;
  let distance = 0;
  if (vehicle.trim() !== '') {
    const km = await promptDialog('E-way bill', 'Distance in km', '0');
    distance = km === undefined ? 0 : einvoiceDistance(km);
  }
  const answer = await guarded(callPos('einvoice_json', { id: bill.id, vehicle: vehicle.trim(), distance }));
  if (answer === undefined) return;
  const [text, warnings] = answer;
  if (warnings?.length) await messageDialog('Check before uploading', warnings.join('\n'));
  await saveTextFile(einvoiceName(bill.number), text, 'json');
}
