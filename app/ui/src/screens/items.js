// Items: the catalogue list, the item editor with sizes / colours, extra
// units and batches, the price lists and the list's CSV.
import { callPos, errorText } from '../bridge.js';
import { editorSave, openDialog, promptDialog } from '../dialog.js';
import { flash, guarded } from '../flash.js';
import {
  escapeHtml,
  formatDate,
  formatMoney,
  formatPercent,
  formatQty,
  percentText,
  readNumber,
  unitsText,
} from '../format.js';
import { saveTextFile } from '../links.js';
import { pageState } from '../state.js';
import { boldVariant, onRowClick, renderTable, toCsv } from '../table.js';

const SEARCH_LIMIT = 500;
const SEARCH_DELAY_MS = 150;

// The item list as a file: raw figures, money in paise and stock in
// thousandths, as the headers say.
export const ITEM_CSV_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name'],
  ['variant', 'Variant'],
  ['category', 'Category'],
  ['barcode', 'Barcode'],
  ['price', 'Price (paise)'],
  ['mrp', 'MRP (paise)'],
  ['stock', 'Stock (milli)'],
];

export function itemsCsv(rows) {
  return toCsv(rows, ITEM_CSV_COLUMNS);
}

// A row to reorder: the item has a reorder level and its stock is at or
// below it.
export function isLow(hit) {
  return (hit?.reorder_level ?? 0) > 0 && (hit?.stock ?? 0) <= hit.reorder_level;
}

// A new item as the editor starts it: the profile's usual tax rate and
// its way of quoting prices, everything else empty or off.
export function newItem(profile) {
  return {
    id: 0,
    code: '',
    name: '',
    category: '',
    brand: '',
    hsn: '',
    unit: 'pcs',
    loose: false,
    tax_bp: profile?.default_rate ?? 0,
    cess_bp: 0,
    price_includes_tax: profile?.prices_include_tax === true,
    price: 0,
    mrp: 0,
    cost: 0,
    barcode: '',
    track_batches: false,
    reorder_level: 0,
    rx_required: false,
    warranty_months: 0,
    is_service: false,
    scale_code: '',
    active: true,
    variants: [],
    units: [],
  };
}

const optionalMoneyText = (paise) => (paise === null || paise === undefined ? '' : unitsText(paise));

// The editor's size / colour rows: the active variants with their ids, as
// texts. Retired variants stay out of sight and out of the save.
export function variantRows(item) {
  return (item?.variants ?? [])
    .filter((v) => v.active)
    .map((v) => ({
      id: v.id,
      size: v.size ?? '',
      colour: v.colour ?? '',
      barcode: v.barcode ?? '',
      sku: v.sku ?? '',
      price: optionalMoneyText(v.price),
      mrp: optionalMoneyText(v.mrp),
    }));
}

export function unitRows(item) {
  return (item?.units ?? []).map((u) => ({
    unit: u.unit ?? '',
    factor: formatQty(u.factor ?? 0),
    price: optionalMoneyText(u.price),
    barcode: u.barcode ?? '',
  }));
}

export const blankVariantRow = () => ({ id: 0, size: '', colour: '', barcode: '', sku: '', price: '', mrp: '' });
export const blankUnitRow = () => ({ unit: '', factor: '', price: '', barcode: '' });

// The item `save_item` is sent: the loaded record with the editor's fields
// put in. Every number field must read: {item}, or {error, field} naming
// the first field that does not ("Selling price: not an amount"), with
// `field` the record's key or "variants.{row}.{key}" / "units.{row}.{key}".
// `form.hsn` and `form.cess` are absent when the profile shows no such
// field.
export function itemRecord(loaded, form, taxName = 'GST') {
  const read = [];
  const take = (field, kind, label, text, empty = 0) => {
    const r = readNumber(kind, label, text, empty);
    read.push({ field, ...r });
    return r.value;
  };
  const price = take('price', 'money', 'Selling price', form.price);
  const mrp = take('mrp', 'money', 'MRP', form.mrp);
  const taxBp = take('tax_bp', 'percent', `${taxName} rate %`, form.tax);
  const cessBp = form.cess === undefined ? 0 : take('cess_bp', 'percent', 'Cess %', form.cess);
  const cost = take('cost', 'money', 'Average cost', form.cost);
  const reorder = take('reorder_level', 'qty', 'Reorder level', form.reorder_level);
  const warranty = take('warranty_months', 'whole', 'Warranty (months)', form.warranty);
  const variants = (form.variants ?? []).map((v, i) => ({
    id: v.id ?? 0,
    size: v.size,
    colour: v.colour,
    barcode: v.barcode,
    sku: String(v.sku ?? '').trim(),
    price: take(`variants.${i}.price`, 'money', 'Price', v.price, null),
    mrp: take(`variants.${i}.mrp`, 'money', 'MRP', v.mrp, null),
    active: true,
  }));
  const units = (form.units ?? []).map((u, i) => ({
    unit: u.unit,
    factor: take(`units.${i}.factor`, 'qty', 'Holds (base units)', u.factor),
    price: take(`units.${i}.price`, 'money', 'Price', u.price, null),
    barcode: u.barcode,
  }));
  const bad = read.find((r) => r.error);
  if (bad) return { error: bad.error, field: bad.field };
  return {
    item: {
      ...loaded,
      name: form.name,
      code: form.code,
      barcode: form.barcode,
      category: form.category,
      brand: form.brand,
      hsn: form.hsn ?? '',
      unit: form.unit,
      loose: form.loose,
      scale_code: form.scale_code,
      price,
      mrp,
      cost,
      tax_bp: taxBp,
      cess_bp: cessBp,
      price_includes_tax: form.price_includes_tax,
      reorder_level: reorder,
      track_batches: form.track_batches,
      rx_required: form.rx_required,
      warranty_months: warranty,
      is_service: form.is_service,
      active: form.active,
      variants,
      units,
    },
  };
}

// The name a list price is asked for: the item, and its variant after it.
export function hitLabel(hit) {
  return hit.variant ? `${hit.name} ${hit.variant}` : hit.name;
}

const LIST_COLUMNS = [
  ['code', 'Code'],
  ['name', 'Name', (h) => boldVariant(h.name, h.variant)],
  ['category', 'Category'],
  ['barcode', 'Barcode'],
  ['n:price', 'Price', (h) => formatMoney(h.price)],
  ['n:mrp', 'MRP', (h) => (h.mrp ? formatMoney(h.mrp) : '')],
  ['n:tax_bp', 'Tax', (h) => formatPercent(h.tax_bp)],
  ['n:stock', 'Stock here', (h) => `${formatQty(h.stock)} ${escapeHtml(h.unit)}`],
];

export async function drawItems(el) {
  el.innerHTML = `<h1>Items</h1>
    <div class="row bar">
      <input type="search" id="items-q" class="grow" placeholder="Search name, code, barcode, category" autocomplete="off" autofocus>
      <button type="button" class="pri" id="items-new">New item <kbd>Alt+N</kbd></button>
      <button type="button" id="items-lists">Price lists</button>
      <button type="button" id="items-csv">CSV</button>
    </div>
    <div id="items-list"></div>`;
  const q = el.querySelector('#items-q');
  const list = el.querySelector('#items-list');
  let rows = [];
  let asked = 0;
  let timer = null;

  const load = async () => {
    const mine = ++asked;
    const found = (await callPos('search_items', { q: q.value, outlet_id: pageState.outlet, limit: SEARCH_LIMIT })) ?? [];
    // Only the answer to the latest text is shown.
    if (mine !== asked) return;
    rows = found;
    list.innerHTML = renderTable(LIST_COLUMNS, rows, { click: true, rowClass: (h) => (isLow(h) ? 'low' : '') });
    onRowClick(list, rows, (h) => edit(h.item_id));
  };
  const edit = async (id) => {
    const saved = await itemEditor(id);
    if (saved !== undefined) flash('Item saved');
    await load();
  };

  q.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => load().catch((e) => flash(errorText(e), 'bad')), SEARCH_DELAY_MS);
  });
  q.addEventListener('keydown', (e) => {
    if (e.altKey && e.code === 'KeyN') {
      e.preventDefault();
      edit(0);
    }
  });
  el.querySelector('#items-new').addEventListener('click', () => edit(0));
  el.querySelector('#items-lists').addEventListener('click', () => priceListsDialog());
  el.querySelector('#items-csv').addEventListener('click', () => saveTextFile('items.csv', itemsCsv(rows), 'csv'));
  q.focus();
  await load();
}

const VARIANT_COLUMNS = [
  ['size', 'Size', ''],
  ['colour', 'Colour', ''],
  ['barcode', 'Barcode', ''],
  ['sku', 'SKU', ''],
  ['price', 'Price', 'item'],
  ['mrp', 'MRP', 'item'],
];
const UNIT_COLUMNS = [
  ['unit', 'Unit', ''],
  ['factor', 'Holds (base units)', ''],
  ['price', 'Price', ''],
  ['barcode', 'Barcode', ''],
];

// A table of editable rows: each field named by its column header.
function rowsTable(table, columns, rows) {
  const head = columns.map(([, header]) => `<th>${escapeHtml(header)}</th>`).join('');
  const body = rows
    .map(
      (row, i) =>
        `<tr>${columns
          .map(
            ([key, header, hint]) =>
              `<td><input type="text" data-field="${table}.${i}.${key}" aria-label="${escapeHtml(header)}"${
                hint ? ` placeholder="${escapeHtml(hint)}"` : ''
              } value="${escapeHtml(row[key])}"></td>`,
          )
          .join('')}<td><button type="button" data-remove="${i}" aria-label="Remove">✕</button></td></tr>`,
    )
    .join('');
  return `<table class="t edit"><thead><tr>${head}<th></th></tr></thead><tbody>${body}</tbody></table>`;
}

const BATCH_COLUMNS = [
  ['batch_no', 'Batch'],
  ['expiry', 'Expiry', (b) => escapeHtml(formatDate(b.expiry))],
  ['n:mrp', 'MRP', (b) => formatMoney(b.mrp)],
  ['n:cost', 'Cost', (b) => formatMoney(b.cost)],
  ['n:stock', 'Stock', (b) => formatQty(b.stock)],
];

// The item editor (`id` 0 for a new item): answers the saved item's id,
// or undefined when closed without saving.
export async function itemEditor(id) {
  const profile = pageState.profile ?? {};
  const india = profile.india_gst === true;
  const taxName = profile.tax_name || 'GST';
  const [loaded, batches, categories] = await Promise.all([
    id ? callPos('item', { id }) : Promise.resolve(newItem(profile)),
    id ? callPos('batches', { item_id: id, outlet_id: 0 }) : Promise.resolve([]),
    callPos('categories'),
  ]);
  const it = loaded;
  const variants = variantRows(it);
  const units = unitRows(it);
  const v = escapeHtml;
  const checked = (flag) => (flag ? ' checked' : '');
  const text = (fid, label, value, extra = '') =>
    `<label for="${fid}">${v(label)}</label><input type="text" id="${fid}" value="${v(value)}"${extra}>`;
  const check = (fid, label, flag, note = '') =>
    `<label for="${fid}">${v(label)}</label><span class="check"><input type="checkbox" id="${fid}"${checked(flag)}>${
      note ? ` <span class="muted">${v(note)}</span>` : ''
    }</span>`;
  const options = (listId, values) =>
    `<datalist id="${listId}">${values.map((x) => `<option value="${v(x)}"></option>`).join('')}</datalist>`;

  const html = `<h2>${it.id ? `Item: ${v(it.name)}` : 'New item'}</h2>
    <div class="editor-cols">
      <div class="form labels-130">
        ${text('ie-name', 'Name', it.name, ' autofocus')}
        ${text('ie-code', 'Code', it.code, ' placeholder="automatic"')}
        ${text('ie-barcode', 'Barcode', it.barcode)}
        ${text('ie-category', 'Category', it.category, ' list="ie-categories"')}
        ${text('ie-brand', 'Brand', it.brand)}
        ${india ? text('ie-hsn', 'HSN / SAC', it.hsn) : ''}
        ${text('ie-unit', 'Base unit', it.unit, ' placeholder="pcs, kg, ltr, strip"')}
        ${check('ie-loose', 'Sold loose', it.loose, 'fractions (kg, metre)')}
        ${text('ie-scale', 'Scale code', it.scale_code, ' placeholder="for weighing-scale labels"')}
      </div>
      <div class="form labels-150">
        ${text('ie-price', 'Selling price', unitsText(it.price), ' class="amount" data-field="price"')}
        ${text('ie-mrp', 'MRP', it.mrp ? unitsText(it.mrp) : '', ' class="amount" data-field="mrp"')}
        ${text('ie-tax', `${taxName} rate %`, percentText(it.tax_bp), ' list="ie-rates" data-field="tax_bp"')}
        ${india ? text('ie-cess', 'Cess %', percentText(it.cess_bp), ' data-field="cess_bp"') : ''}
        ${check('ie-incl', 'Price includes tax', it.price_includes_tax)}
        ${text('ie-cost', 'Average cost', unitsText(it.cost), ' class="amount" data-field="cost"')}
        ${text('ie-reorder', 'Reorder level', it.reorder_level ? formatQty(it.reorder_level) : '', ' data-field="reorder_level"')}
        ${check('ie-batches', 'Batch & expiry', it.track_batches)}
        ${check('ie-rx', 'Needs prescription', it.rx_required)}
        ${text('ie-warranty', 'Warranty (months)', it.warranty_months ? String(it.warranty_months) : '', ' data-field="warranty_months"')}
        ${check('ie-service', 'Service (no stock)', it.is_service)}
        ${check('ie-active', 'Active', it.active)}
      </div>
    </div>
    ${options('ie-categories', categories ?? [])}
    ${options('ie-rates', (profile.rates ?? []).map(percentText))}
    <section class="rows-part" aria-label="Sizes / colours">
      <div class="row"><h2 class="sub">Sizes / colours</h2><button type="button" data-add="variants">+ Add</button></div>
      <div id="ie-variants"></div>
    </section>
    <section class="rows-part" aria-label="Other units (box, carton)">
      <div class="row"><h2 class="sub">Other units (box, carton)</h2><button type="button" data-add="units">+ Add</button></div>
      <div id="ie-units"></div>
    </section>
    ${
      batches?.length
        ? `<section class="rows-part" aria-label="Batches"><h2 class="sub">Batches</h2>${renderTable(BATCH_COLUMNS, batches)}</section>`
        : ''
    }
    <div class="msg bad" id="ie-err" hidden></div>
    <div class="foot"><button type="button" data-close>Cancel</button>
      <button type="button" class="pri" id="ie-save">Save <kbd>Ctrl+S</kbd></button></div>`;

  return openDialog(
    html,
    (box, close) => {
      const tables = { variants, units };
      const columns = { variants: VARIANT_COLUMNS, units: UNIT_COLUMNS };
      const draw = (name) => {
        const holder = box.querySelector(`#ie-${name}`);
        holder.innerHTML = tables[name].length ? rowsTable(name, columns[name], tables[name]) : '';
        holder.querySelectorAll('input[data-field]').forEach((input) => {
          input.addEventListener('input', () => {
            const [, row, key] = input.dataset.field.split('.');
            tables[name][Number(row)][key] = input.value;
          });
        });
        holder.querySelectorAll('[data-remove]').forEach((b) =>
          b.addEventListener('click', () => {
            tables[name].splice(Number(b.dataset.remove), 1);
            draw(name);
          }),
        );
      };
      box.querySelectorAll('[data-add]').forEach((b) =>
        b.addEventListener('click', () => {
          const name = b.dataset.add;
          tables[name].push(name === 'variants' ? blankVariantRow() : blankUnitRow());
          draw(name);
          box.querySelector(`#ie-${name} tbody tr:last-child input`)?.focus();
        }),
      );
      draw('variants');
      draw('units');

      const value = (fid) => box.querySelector(fid)?.value;
      const flag = (fid) => box.querySelector(fid).checked;
      const save = editorSave(box, close, '#ie-err', () => {
        const built = itemRecord(
          it,
          {
            name: value('#ie-name'),
            code: value('#ie-code'),
            barcode: value('#ie-barcode'),
            category: value('#ie-category'),
            brand: value('#ie-brand'),
            hsn: india ? value('#ie-hsn') : undefined,
            unit: value('#ie-unit'),
            loose: flag('#ie-loose'),
            scale_code: value('#ie-scale'),
            price: value('#ie-price'),
            mrp: value('#ie-mrp'),
            tax: value('#ie-tax'),
            cess: india ? value('#ie-cess') : undefined,
            price_includes_tax: flag('#ie-incl'),
            cost: value('#ie-cost'),
            reorder_level: value('#ie-reorder'),
            track_batches: flag('#ie-batches'),
            rx_required: flag('#ie-rx'),
            warranty: value('#ie-warranty'),
            is_service: flag('#ie-service'),
            active: flag('#ie-active'),
            variants: tables.variants,
            units: tables.units,
          },
          taxName,
        );
        if (built.error) return { error: built.error, focus: `[data-field="${built.field}"]` };
        return { cmd: 'save_item', args: { item: built.item } };
      });
      box.querySelector('#ie-save').addEventListener('click', () => save());
      // The page's own key listener stands aside while a dialog is open.
      box.addEventListener('keydown', (e) => {
        if ((e.ctrlKey || e.metaKey) && (e.key === 's' || e.key === 'S')) {
          e.preventDefault();
          save();
        }
      });
    },
    true,
  );
}

// "Price lists": the shop's lists, adding one, and setting an item's price
// in a list.
export async function priceListsDialog() {
  const lists = (await callPos('price_lists')) ?? [];
  const rows = lists.length
    ? lists
        .map(
          ([id, name]) =>
            `<div class="row list-row"><b class="grow">${escapeHtml(name)}</b><button type="button" data-list="${escapeHtml(id)}">Set prices</button></div>`,
        )
        .join('')
    : '<p class="muted">No price lists yet.</p>';
  const html = `<h2>Price lists</h2>
    <p class="muted">Give customers (wholesale, staff, hotels) their own prices. Choose the list on the customer.</p>
    ${rows}
    <div class="row"><input type="text" id="pl-name" class="grow" placeholder="New list name"><button type="button" id="pl-add">Add list</button></div>
    <div class="foot"><button type="button" class="pri" data-close>Close</button></div>`;
  const again = await openDialog(html, (box, close) => {
    box.querySelector('#pl-add').addEventListener('click', async () => {
      const saved = await guarded(callPos('save_price_list', { name: box.querySelector('#pl-name').value }));
      if (saved !== undefined) close('again');
    });
    box.querySelectorAll('[data-list]').forEach((b) =>
      b.addEventListener('click', () => setListPrice(Number(b.dataset.list))),
    );
  });
  if (again === 'again') await priceListsDialog();
}

const LIST_PRICE_LABEL = 'Price (0 removes)';

async function setListPrice(listId) {
  const q = await promptDialog('Set a list price', 'Item name or code');
  if (!q) return;
  const hits = await guarded(callPos('search_items', { q, outlet_id: 0, limit: 1 }));
  if (hits === undefined) return;
  const hit = hits?.[0];
  if (!hit) {
    flash('No such item', 'bad');
    return;
  }
  const answer = await promptDialog(`Price for ${hitLabel(hit)}`, LIST_PRICE_LABEL);
  if (answer === undefined) return;
  const price = readNumber('money', LIST_PRICE_LABEL, answer);
  if (price.error) {
    flash(price.error, 'bad');
    return;
  }
  const done = await guarded(
    callPos('set_list_price', { list_id: listId, item_id: hit.item_id, variant_id: hit.variant_id || null, price: price.value }),
  );
  if (done !== undefined) flash('List price saved');
}
