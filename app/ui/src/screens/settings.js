// "Settings" (Ctrl+0): the shop and its tax registration, the counter and
// printing, outlets, users and backups. Each settings tab saves exactly its
// own fields; every check of what is saved is the program's.
import { SHOP_FILTER, callPos, errorText, pickSavePath } from '../bridge.js';
import { openDialog } from '../dialog.js';
import { escapeHtml, formatPercent, percentText, readNumber, unitsText } from '../format.js';
import { flash, guarded } from '../flash.js';
import { optionsHtml, saveSettingsPatch } from '../patch.js';
import { pageState } from '../state.js';
import { onRowClick, renderTable } from '../table.js';
import { onTab, tabsHtml } from '../tabs.js';

export const ROUND_OPTIONS = [
  [1, 'No rounding'],
  [100, 'Whole unit (₹1)'],
  [50, '0.50'],
  [10, '0.10'],
  [5, '0.05'],
];
export const PRINT_OPTIONS = [
  ['80', 'Thermal 80 mm'],
  ['58', 'Thermal 58 mm'],
  ['a4', 'A4 invoice'],
];
export const ROLE_OPTIONS = [
  ['cashier', 'cashier'],
  ['manager', 'manager'],
  ['owner', 'owner'],
];

const COMPOSITION_RATE_LABEL = 'Composition rate %';

// Reads number fields strictly, in order: {values} by key, or {error,
// field} for the first that does not read.
function readFields(specs) {
  const values = {};
  for (const [key, kind, label, text, empty] of specs) {
    const r = readNumber(kind, label, text, empty);
    if (r.error) return { error: r.error, field: key };
    values[key] = r.value;
  }
  return { values };
}

// The "Shop & tax" tab's 17 settings from its form. The Indian GST fields
// (`state_code`, `composition`, `composition_rate`) are absent when the
// profile does not show them: the saved state code then goes back
// unchanged, composition is off and its rate 1 %. Gives {changed} or
// {error, field}.
export function shopTaxPatch(form, settings, india) {
  const read = readFields([
    ['composition_rate_bp', 'percent', COMPOSITION_RATE_LABEL, india ? form.composition_rate : '', 100],
    ['points_per_100', 'whole', 'Loyalty points per 100 spent', form.points_per_100, 0],
    ['point_value', 'money', 'Value of 1 point', form.point_value, 0],
  ]);
  if (read.error) return read;
  const n = read.values;
  return {
    changed: {
      shop_name: form.shop_name,
      legal_name: form.legal_name,
      address: form.address,
      phone: form.phone,
      email: form.email,
      country: form.country,
      tax_id: form.tax_id,
      state_code: india ? form.state_code : (settings?.state_code ?? ''),
      composition: india ? form.composition === true : false,
      composition_rate_bp: n.composition_rate_bp,
      unregistered: form.unregistered === true,
      round_to: Number(form.round_to),
      upi_vpa: String(form.upi_vpa ?? '').trim(),
      upi_name: form.upi_name,
      points_per_100: n.points_per_100,
      point_value: n.point_value,
      receipt_footer: form.receipt_footer,
    },
  };
}

// The "Counter & printing" tab's 9 settings: {changed} or {error, field}.
export function counterPatch(form) {
  const read = readFields([
    ['expiry_alert_days', 'whole', 'Expiry alert (days)', form.expiry_alert_days, 60],
    ['scale_code_digits', 'whole', 'Item code digits', form.scale_code_digits, 5],
    ['scale_weight_digits', 'whole', 'Weight digits (grams)', form.scale_weight_digits, 5],
  ]);
  if (read.error) return read;
  const n = read.values;
  return {
    changed: {
      print_width: form.print_width,
      require_day_open: form.require_day_open === true,
      allow_negative_stock: form.allow_negative_stock === true,
      block_expired: form.block_expired === true,
      cashier_can_return: form.cashier_can_return === true,
      expiry_alert_days: n.expiry_alert_days,
      scale_prefix: String(form.scale_prefix ?? '').trim(),
      scale_code_digits: n.scale_code_digits,
      scale_weight_digits: n.scale_weight_digits,
    },
  };
}

// A new outlet: its number is one past the outlets listed.
export function newOutlet(outletCount, stateCode) {
  const n = outletCount + 1;
  return {
    id: 0,
    code: '',
    name: '',
    address: '',
    phone: '',
    gstin: '',
    state_code: stateCode ?? '',
    bill_prefix: `S${n}/`,
    return_prefix: `R${n}/`,
    active: true,
  };
}

export const newUser = () => ({ id: 0, name: '', role: 'cashier', max_discount_bp: 500, outlet_id: null, active: true });

// The flat arguments of `save_user` from the editor's form: {args}, or
// {error} when the discount does not read. The PIN goes as typed; the
// program keeps an existing user's PIN when it is empty.
export function userArgs(user, form) {
  const discount = readNumber('percent', 'Max discount %', form.max_discount);
  if (discount.error) return { error: discount.error };
  return {
    args: {
      id: user?.id ?? 0,
      name: form.name,
      role: form.role,
      pin: form.pin,
      max_discount_bp: discount.value,
      outlet_id: form.outlet_id ? Number(form.outlet_id) : null,
      active: form.active === true,
    },
  };
}

// "{shop name} backup {today}.zpos", with no slash of either kind that a
// file name cannot hold.
export function backupName(shopName, today) {
  return `${shopName ?? ''} backup ${today}.zpos`.replace(/[/\\]/g, '-');
}

// The tabs this user gets.
export function settingsTabs(can) {
  const tabs = [
    ['shop', 'Shop & tax'],
    ['counter', 'Counter & printing'],
  ];
  if (can?.settings === true) tabs.push(['outlets', 'Outlets']);
  if (can?.users === true) tabs.push(['users', 'Users']);
  if (can?.reports === true) tabs.push(['backup', 'Backup']);
  return tabs;
}

const textRow = (id, label, value, extra = '') =>
  `<label for="${id}">${escapeHtml(label)}</label><input type="text" id="${id}" value="${escapeHtml(value)}"${extra}>`;
const areaRow = (id, label, value, rows) =>
  `<label for="${id}">${escapeHtml(label)}</label><textarea id="${id}" rows="${rows}">${escapeHtml(value)}</textarea>`;
const listRow = (id, label, options, value) =>
  `<label for="${id}">${escapeHtml(label)}</label><select id="${id}">${optionsHtml(options, value)}</select>`;
const checkRow = (id, label, checked, text = '') =>
  `<label for="${id}">${escapeHtml(label)}</label><span class="check"><input type="checkbox" id="${id}"${checked ? ' checked' : ''}>${
    text ? `<span>${escapeHtml(text)}</span>` : ''
  }</span>`;
const saveRow = (id, enabled) =>
  `<span></span><div><button type="button" class="pri" id="${id}"${enabled ? '' : ' disabled'}>Save</button></div>`;

export function drawSettings(el) {
  const tabs = settingsTabs(pageState.can);
  el.innerHTML = `<h1>Settings</h1>${tabsHtml(tabs, 'shop')}<div id="set-tab"></div>`;
  const body = el.querySelector('#set-tab');
  const draw = (key) => {
    const fn = { shop: drawShopTax, counter: drawCounter, outlets: drawOutlets, users: drawUsers, backup: drawBackup }[key];
    return Promise.resolve(fn(body)).catch((e) => flash(errorText(e), 'bad'));
  };
  onTab(el, (key) => draw(key));
  return draw('shop');
}

// Reads a form's fields by id: text, or the check box's state.
function formValues(body, ids) {
  return Object.fromEntries(
    Object.entries(ids).map(([key, id]) => {
      const f = body.querySelector(`#${id}`);
      if (!f) return [key, undefined];
      return [key, f.type === 'checkbox' ? f.checked : f.value];
    }),
  );
}

async function savePatch(body, built) {
  if (built.error) {
    flash(built.error, 'bad');
    body.querySelector(`[data-key="${built.field}"]`)?.focus();
    return;
  }
  await saveSettingsPatch(built.changed);
}

function drawShopTax(body) {
  const s = pageState.settings ?? {};
  const profile = pageState.profile ?? {};
  const india = profile.india_gst === true;
  const countries = (pageState.profiles ?? []).map((p) => [p.country, `${p.country_name} (${p.tax_name}, ${p.currency})`]);
  const states = (pageState.states ?? []).map(([code, name]) => [code, `${code} ${name}`]);
  body.innerHTML = `<div class="form">
      ${textRow('st-shop-name', 'Shop name', s.shop_name)}
      ${textRow('st-legal-name', 'Legal name', s.legal_name)}
      ${areaRow('st-address', 'Address', s.address, 3)}
      ${textRow('st-phone', 'Phone', s.phone)}
      ${textRow('st-email', 'Email', s.email)}
      ${listRow('st-country', 'Country', countries, s.country)}
      ${textRow('st-tax-id', profile.tax_id_label ?? 'Tax id', s.tax_id)}
      ${
        india
          ? `${listRow('st-state', 'State', states, s.state_code)}
      ${checkRow('st-composition', 'Composition dealer', s.composition, 'bills are Bills of Supply, no GST charged')}
      ${textRow('st-composition-rate', COMPOSITION_RATE_LABEL, percentText(s.composition_rate_bp ?? 100), ' data-key="composition_rate_bp" inputmode="decimal"')}`
          : ''
      }
      ${checkRow('st-unregistered', 'Not registered for tax', s.unregistered)}
      ${listRow('st-round', 'Round bill totals to', ROUND_OPTIONS, s.round_to)}
      ${textRow('st-upi', 'UPI ID (for QR)', s.upi_vpa, ' placeholder="yourshop@bank"')}
      ${textRow('st-upi-name', 'UPI payee name', s.upi_name)}
      ${textRow('st-points', 'Loyalty points per 100 spent', String(s.points_per_100 ?? 0), ' data-key="points_per_100" inputmode="numeric"')}
      ${textRow('st-point-value', 'Value of 1 point', unitsText(s.point_value ?? 0), ' data-key="point_value" inputmode="decimal"')}
      ${areaRow('st-footer', 'Receipt footer', s.receipt_footer, 2)}
      ${saveRow('st-save', pageState.can?.settings === true)}
    </div>`;
  body.querySelector('#st-save').addEventListener('click', () => {
    const form = formValues(body, {
      shop_name: 'st-shop-name',
      legal_name: 'st-legal-name',
      address: 'st-address',
      phone: 'st-phone',
      email: 'st-email',
      country: 'st-country',
      tax_id: 'st-tax-id',
      state_code: 'st-state',
      composition: 'st-composition',
      composition_rate: 'st-composition-rate',
      unregistered: 'st-unregistered',
      round_to: 'st-round',
      upi_vpa: 'st-upi',
      upi_name: 'st-upi-name',
      points_per_100: 'st-points',
      point_value: 'st-point-value',
      receipt_footer: 'st-footer',
    });
    return savePatch(body, shopTaxPatch(form, pageState.settings, india));
  });
}

function drawCounter(body) {
  const s = pageState.settings ?? {};
  const num = (v, fallback) => String(v ?? fallback);
  body.innerHTML = `<div class="form">
      ${listRow('sc-print', 'Printer', PRINT_OPTIONS, s.print_width)}
      ${checkRow('sc-day-open', 'Day must be open to bill', s.require_day_open)}
      ${checkRow('sc-negative', 'Allow selling below stock', s.allow_negative_stock)}
      ${checkRow('sc-expired', 'Block expired batches', s.block_expired)}
      ${checkRow('sc-returns', 'Cashiers can take returns', s.cashier_can_return)}
      ${textRow('sc-expiry', 'Expiry alert (days)', num(s.expiry_alert_days, 60), ' data-key="expiry_alert_days" inputmode="numeric"')}
      ${textRow('sc-prefix', 'Scale barcode prefix', s.scale_prefix)}
      ${textRow('sc-code-digits', 'Item code digits', num(s.scale_code_digits, 5), ' data-key="scale_code_digits" inputmode="numeric"')}
      ${textRow('sc-weight-digits', 'Weight digits (grams)', num(s.scale_weight_digits, 5), ' data-key="scale_weight_digits" inputmode="numeric"')}
      ${saveRow('sc-save', pageState.can?.settings === true)}
    </div>`;
  body.querySelector('#sc-save').addEventListener('click', () => {
    const form = formValues(body, {
      print_width: 'sc-print',
      require_day_open: 'sc-day-open',
      allow_negative_stock: 'sc-negative',
      block_expired: 'sc-expired',
      cashier_can_return: 'sc-returns',
      expiry_alert_days: 'sc-expiry',
      scale_prefix: 'sc-prefix',
      scale_code_digits: 'sc-code-digits',
      scale_weight_digits: 'sc-weight-digits',
    });
    return savePatch(body, counterPatch(form));
  });
}

const yesNo = (flag) => (flag ? 'yes' : 'no');

const OUTLET_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name'],
  ['bill_prefix', 'Bill prefix'],
  ['return_prefix', 'Return prefix'],
  ['gstin', 'GSTIN'],
  ['active', 'Active', (o) => yesNo(o.active)],
];

async function drawOutlets(body) {
  const rows = (await callPos('outlets')) ?? [];
  body.innerHTML = `<div class="row bar"><button type="button" class="pri" id="ot-new">New outlet</button></div>
    ${renderTable(OUTLET_COLUMNS, rows, { click: true })}`;
  const edit = async (outlet) => {
    const id = await outletEditor(outlet);
    if (id === undefined) return;
    pageState.outlets = (await callPos('outlets')) ?? [];
    await drawOutlets(body);
  };
  body.querySelector('#ot-new').addEventListener('click', () => edit(newOutlet(rows.length, pageState.settings?.state_code)));
  onRowClick(body, rows, (o) => edit(o));
}

// The outlet editor: answers the saved outlet's id, or undefined.
export function outletEditor(outlet) {
  const o = outlet;
  const html = `<h2>Outlet</h2>
    <div class="form">
      ${textRow('oe-code', 'Code', o.code)}
      ${textRow('oe-name', 'Name', o.name)}
      ${areaRow('oe-address', 'Address', o.address, 2)}
      ${textRow('oe-phone', 'Phone', o.phone)}
      ${textRow('oe-gstin', 'GSTIN (if different)', o.gstin)}
      ${textRow('oe-state', 'State code', o.state_code)}
      ${textRow('oe-bill', 'Bill prefix', o.bill_prefix)}
      ${textRow('oe-return', 'Return prefix', o.return_prefix)}
      ${checkRow('oe-active', 'Active', o.active)}
    </div>
    <div class="msg bad" id="oe-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="oe-save">Save</button></div>`;
  return openDialog(html, (box, close) => {
    const err = box.querySelector('#oe-err');
    box.querySelector('#oe-save').addEventListener('click', async () => {
      const f = formValues(box, {
        code: 'oe-code',
        name: 'oe-name',
        address: 'oe-address',
        phone: 'oe-phone',
        gstin: 'oe-gstin',
        state_code: 'oe-state',
        bill_prefix: 'oe-bill',
        return_prefix: 'oe-return',
        active: 'oe-active',
      });
      try {
        close(await callPos('save_outlet', { outlet: { id: o.id, ...f } }));
      } catch (e) {
        err.textContent = errorText(e);
        err.hidden = false;
      }
    });
  });
}

function outletName(id) {
  if (id === null || id === undefined) return 'All';
  return (pageState.outlets ?? []).find((o) => o.id === id)?.name ?? String(id);
}

const USER_COLUMNS = [
  ['name', 'Name'],
  ['role', 'Role'],
  ['n:max_discount_bp', 'Max discount', (u) => formatPercent(u.max_discount_bp)],
  ['outlet_id', 'Outlet', (u) => escapeHtml(outletName(u.outlet_id))],
  ['active', 'Active', (u) => yesNo(u.active)],
];

async function drawUsers(body) {
  const rows = (await callPos('users')) ?? [];
  body.innerHTML = `<div class="row bar"><button type="button" class="pri" id="us-new">New user</button></div>
    ${renderTable(USER_COLUMNS, rows, { click: true })}`;
  const edit = async (user) => {
    if ((await userEditor(user)) === undefined) return;
    await drawUsers(body);
  };
  body.querySelector('#us-new').addEventListener('click', () => edit(null));
  onRowClick(body, rows, (u) => edit(u));
}

// The user editor, for `user` or a new one (null): answers the saved id,
// or undefined.
export function userEditor(user) {
  const u = user ?? newUser();
  const outlets = [['', 'All outlets'], ...(pageState.outlets ?? []).map((o) => [o.id, o.name])];
  const html = `<h2>${user ? 'User' : 'New user'}</h2>
    <div class="form">
      ${textRow('ue-name', 'Name', u.name)}
      ${listRow('ue-role', 'Role', ROLE_OPTIONS, u.role)}
      <label for="ue-pin">${user ? 'PIN (empty = keep)' : 'PIN'}</label><input type="password" id="ue-pin" inputmode="numeric" autocomplete="off">
      ${textRow('ue-discount', 'Max discount %', percentText(u.max_discount_bp ?? 0), ' inputmode="decimal"')}
      ${listRow('ue-outlet', 'Only at outlet', outlets, u.outlet_id ?? '')}
      ${checkRow('ue-active', 'Active', u.active)}
    </div>
    <p class="muted">Cashiers: billing, customers, day close. Managers: everything except settings and users. Owners: everything.</p>
    <div class="msg bad" id="ue-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="ue-save">Save</button></div>`;
  return openDialog(html, (box, close) => {
    const err = box.querySelector('#ue-err');
    const show = (text) => {
      err.textContent = text;
      err.hidden = false;
    };
    box.querySelector('#ue-save').addEventListener('click', async () => {
      const f = formValues(box, {
        name: 'ue-name',
        role: 'ue-role',
        pin: 'ue-pin',
        max_discount: 'ue-discount',
        outlet_id: 'ue-outlet',
        active: 'ue-active',
      });
      const built = userArgs(user, f);
      if (built.error) {
        show(built.error);
        box.querySelector('#ue-discount').focus();
        return;
      }
      try {
        close(await callPos('save_user', built.args));
      } catch (e) {
        show(errorText(e));
      }
    });
  });
}

function drawBackup(body) {
  const path = pageState.shop?.path ?? '';
  body.innerHTML = `<p>Your shop is one file on this computer: <code>${escapeHtml(path)}</code>. Keep a copy on a pen drive or cloud folder every day.</p>
    <button type="button" class="pri" id="bk-copy">Save a backup copy…</button>`;
  body.querySelector('#bk-copy').addEventListener('click', async () => {
    const defaultPath = backupName(pageState.settings?.shop_name, pageState.today);
    const dest = await guarded(pickSavePath({ defaultPath, filters: SHOP_FILTER }));
    if (!dest) return;
    const done = await guarded(callPos('backup', { dest }));
    if (done !== undefined) flash(`Backup saved to ${dest}`);
  });
}
