import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isLow, itemRecord, itemsCsv, newItem, unitRows, variantRows } from '../../src/screens/items.js';

// An item as `item` answers it, with a retired variant and one extra unit.
const loaded = {
  id: 7,
  code: 'SH01',
  name: 'Shirt',
  category: 'Apparel',
  brand: 'Kora',
  hsn: '6205',
  unit: 'pcs',
  loose: false,
  tax_bp: 500,
  cess_bp: 0,
  price_includes_tax: true,
  price: 49900,
  mrp: 59900,
  cost: 30000,
  barcode: '890100',
  track_batches: false,
  reorder_level: 5000,
  rx_required: false,
  warranty_months: 0,
  is_service: false,
  scale_code: '',
  active: true,
  variants: [
    { id: 11, size: 'M', colour: 'Blue', sku: 'SH-M', barcode: '890101', price: null, mrp: null, active: true },
    { id: 12, size: 'L', colour: 'Blue', sku: '', barcode: '', price: 52950, mrp: 59900, active: true },
    { id: 13, size: 'XL', colour: '', sku: '', barcode: '', price: null, mrp: null, active: false },
  ],
  units: [{ unit: 'box', factor: 12000, price: 550000, barcode: 'B12' }],
};

// The editor's fields as drawn from `loaded`, changed as a user would.
function formOf(item, changes = {}) {
  return {
    name: item.name,
    code: item.code,
    barcode: item.barcode,
    category: item.category,
    brand: item.brand,
    hsn: item.hsn,
    unit: item.unit,
    loose: item.loose,
    scale_code: item.scale_code,
    price: '499',
    mrp: '599',
    tax: '5',
    cess: '0',
    price_includes_tax: item.price_includes_tax,
    cost: '300',
    reorder_level: '5',
    track_batches: item.track_batches,
    rx_required: item.rx_required,
    warranty: '',
    is_service: item.is_service,
    active: item.active,
    variants: variantRows(item),
    units: unitRows(item),
    ...changes,
  };
}

test('the editor shows the active variants with their ids, and units as quantities', () => {
  assert.deepEqual(variantRows(loaded), [
    { id: 11, size: 'M', colour: 'Blue', barcode: '890101', sku: 'SH-M', price: '', mrp: '' },
    { id: 12, size: 'L', colour: 'Blue', barcode: '', sku: '', price: '529.5', mrp: '599' },
  ]);
  assert.deepEqual(unitRows(loaded), [{ unit: 'box', factor: '12', price: '5500', barcode: 'B12' }]);
});

test('an unchanged item saves as it was loaded, less its retired variant', () => {
  const { item } = itemRecord(loaded, formOf(loaded));
  assert.deepEqual(item, {
    ...loaded,
    variants: loaded.variants.filter((v) => v.active),
  });
});

test('the saved item takes the edits: removed and new rows, empty prices, factors', () => {
  const variants = variantRows(loaded);
  variants.splice(0, 1); // the M row taken out
  variants[0].price = '';
  variants.push({ id: 0, size: 'S', colour: '', barcode: '', sku: ' SH-S ', price: '12.5', mrp: '' });
  const units = [
    { unit: 'box', factor: '12', price: '', barcode: '' },
    { unit: 'pack', factor: '0.5', price: '260', barcode: '' },
  ];
  const { item } = itemRecord(loaded, formOf(loaded, { name: 'Shirt cotton', variants, units, warranty: '6' }));
  assert.equal(item.id, 7);
  assert.equal(item.name, 'Shirt cotton');
  assert.equal(item.warranty_months, 6);
  assert.deepEqual(item.variants, [
    { id: 12, size: 'L', colour: 'Blue', barcode: '', sku: '', price: null, mrp: 59900, active: true },
    { id: 0, size: 'S', colour: '', barcode: '', sku: 'SH-S', price: 1250, mrp: null, active: true },
  ]);
  assert.deepEqual(item.units, [
    { unit: 'box', factor: 12000, price: null, barcode: '' },
    { unit: 'pack', factor: 500, price: 26000, barcode: '' },
  ]);
});

test('a profile without HSN and cess fields saves them empty and 0', () => {
  const { item } = itemRecord(loaded, formOf(loaded, { hsn: undefined, cess: undefined }), 'VAT');
  assert.equal(item.hsn, '');
  assert.equal(item.cess_bp, 0);
});

test('a field that does not read stops the save and is named', () => {
  const variantTypo = variantRows(loaded);
  variantTypo[1].price = '52O';
  const unitTypo = unitRows(loaded);
  unitTypo[0].factor = '12 pcs';
  const cases = [
    [{ price: '99.9O' }, 'GST', { error: 'Selling price: not an amount', field: 'price' }],
    [{ mrp: 'abc' }, 'GST', { error: 'MRP: not an amount', field: 'mrp' }],
    [{ tax: '5%' }, 'VAT', { error: 'VAT rate %: not a number', field: 'tax_bp' }],
    [{ cess: 'x' }, 'GST', { error: 'Cess %: not a number', field: 'cess_bp' }],
    [{ cost: '1.234' }, 'GST', { error: 'Average cost: not an amount', field: 'cost' }],
    [{ reorder_level: '-2' }, 'GST', { error: 'Reorder level: not a quantity', field: 'reorder_level' }],
    [{ warranty: '1.5' }, 'GST', { error: 'Warranty (months): not a number', field: 'warranty_months' }],
    [{ variants: variantTypo }, 'GST', { error: 'Price: not an amount', field: 'variants.1.price' }],
    [{ units: unitTypo }, 'GST', { error: 'Holds (base units): not a quantity', field: 'units.0.factor' }],
    // The first field in the editor's order is the one named.
    [{ cost: 'x', price: 'y' }, 'GST', { error: 'Selling price: not an amount', field: 'price' }],
  ];
  for (const [changes, taxName, outcome] of cases)
    assert.deepEqual(itemRecord(loaded, formOf(loaded, changes), taxName), outcome, JSON.stringify(changes));
});

test('a new item starts from the profile\'s rate and way of quoting prices', () => {
  const india = newItem({ default_rate: 1800, prices_include_tax: true });
  assert.equal(india.id, 0);
  assert.equal(india.unit, 'pcs');
  assert.equal(india.tax_bp, 1800);
  assert.equal(india.price_includes_tax, true);
  assert.equal(india.active, true);
  assert.deepEqual([india.variants, india.units], [[], []]);
  const other = newItem({ default_rate: 500, prices_include_tax: false });
  assert.equal(other.tax_bp, 500);
  assert.equal(other.price_includes_tax, false);
});

test('rows are low at or below a reorder level, never without one', () => {
  assert.equal(isLow({ reorder_level: 5000, stock: 5000 }), true);
  assert.equal(isLow({ reorder_level: 5000, stock: -1000 }), true);
  assert.equal(isLow({ reorder_level: 5000, stock: 5001 }), false);
  assert.equal(isLow({ reorder_level: 0, stock: -3000 }), false);
});

test('the items CSV holds the raw fields, quoted, an MRP of 0 as 0', () => {
  const rows = [
    { code: 'SH01', name: 'Shirt "Kora"', variant: 'M / Blue', category: 'Apparel', barcode: '890101', price: 49900, mrp: 59900, stock: 12500, unit: 'pcs' },
    { code: 'RICE', name: 'Rice, Sona', variant: '', category: '', barcode: '', price: 6000, mrp: 0, stock: -2000, unit: 'kg' },
  ];
  assert.equal(
    itemsCsv(rows),
    [
      '"Code","Name","Variant","Category","Barcode","Price (paise)","MRP (paise)","Stock (milli)"',
      '"SH01","Shirt ""Kora""","M / Blue","Apparel","890101","49900","59900","12500"',
      '"RICE","Rice, Sona","","","","6000","0","-2000"',
    ].join('\n'),
  );
  assert.equal(itemsCsv([]), '"Code","Name","Variant","Category","Barcode","Price (paise)","MRP (paise)","Stock (milli)"');
});
