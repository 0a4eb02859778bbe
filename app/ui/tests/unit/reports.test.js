import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cmp08Text,
  filingPeriod,
  groupedCsv,
  groupedCsvName,
  groupedFoot,
  gstr1FileName,
  marginText,
  reportTabs,
  reportsTitle,
  summaryTiles,
} from '../../src/screens/reports.js';

test('the margin: tenths of a percent, halves away from zero, sign kept, a dash for nothing taxable', () => {
  const cases = [
    // [profit, taxable, text]
    [25000, 100000, '25.0%'],
    [1, 3, '33.3%'],
    [2, 3, '66.7%'],
    // 1/8 = 12.5 % exactly; 1/1600 = 0.0625 % rounds to 0.1.
    [1, 8, '12.5%'],
    [1, 1600, '0.1%'],
    [1, 2001, '0.0%'],
    [-1, 1600, '-0.1%'],
    [-1, 2001, '0.0%'],
    [-12500, 100000, '-12.5%'],
    [-1, 3, '-33.3%'],
    // More returned than sold: both negative is a gain in margin.
    [-500, -1000, '50.0%'],
    [500, -1000, '-50.0%'],
    [0, 100000, '0.0%'],
    [150000, 100000, '150.0%'],
    [0, 0, '–'],
    [12345, 0, '–'],
    // Profit times 1000 past 2^53 is still worked exactly.
    [9007199254740, 9007199254741, '100.0%'],
    [4503599627370497, 9007199254740993, '50.0%'],
  ];
  for (const [profit, taxable, text] of cases) assert.equal(marginText(profit, taxable), text, `${profit}/${taxable}`);
});

test('the filing period and the names of the saved files', () => {
  assert.equal(filingPeriod('2025-03-31'), '032025');
  assert.equal(filingPeriod('2024-12-01'), '122024');
  assert.equal(gstr1FileName(filingPeriod('2025-03-31')), 'GSTR1-032025.json');
  assert.equal(groupedCsvName('category', '2025-03-01', '2025-03-31'), 'sales-by-category-2025-03-01-2025-03-31.csv');
  assert.equal(groupedCsvName('hour', '2025-04-01', '2025-04-01'), 'sales-by-hour-2025-04-01-2025-04-01.csv');
});

const ROWS = [
  { key: '1-0', label: 'Rice "Sona"', qty: 2500, bills: 2, taxable: 47619, tax: 2381, total: 50000, cost: 40000, profit: 7619 },
  { key: '2-0', label: 'Soap', qty: -1000, bills: 1, taxable: -8475, tax: -1525, total: -10000, cost: -6000, profit: -2475 },
];

test('grouped sales: the CSV of raw figures and the exact footer', () => {
  assert.equal(
    groupedCsv(ROWS),
    [
      '"Name","Qty (milli)","Bills","Taxable","Tax","Total","Cost","Profit"',
      '"Rice ""Sona""","2500","2","47619","2381","50000","40000","7619"',
      '"Soap","-1000","1","-8475","-1525","-10000","-6000","-2475"',
    ].join('\n'),
  );
  assert.equal(groupedCsv([]), '"Name","Qty (milli)","Bills","Taxable","Tax","Total","Cost","Profit"');
  assert.deepEqual(groupedFoot(ROWS), {
    'n:taxable': '391.44',
    'n:tax': '8.56',
    'n:total': '400.00',
    'n:cost': '340.00',
    'n:profit': '51.44',
  });
  // A sum of numbers past 2^53 would lose the odd paisa.
  assert.equal(groupedFoot([{ total: 2 ** 53 }, { total: 1 }])['n:total'], '9,00,71,99,25,47,409.93');
  assert.equal(groupedFoot([])['n:profit'], '0.00');
});

test('the summary tiles and the CMP-08 lines', () => {
  const s = { bills: 4, net_sales: 95000, returns: 1, cancelled: 1, avg_bill: 23750, discount: 500, taxable: 90000, cgst: 2250, sgst: 2250, igst: 500, cess: 1, cost: 60000, profit: 30000 };
  assert.deepEqual(summaryTiles(s), [
    ['Bills', '4'],
    ['Net sales', '950.00'],
    ['Returns', '1'],
    ['Cancelled', '1'],
    ['Average bill', '237.50'],
    ['Discount given', '5.00'],
    ['Taxable value', '900.00'],
    ['Tax collected', '50.01'],
    ['Cost of goods', '600.00'],
    ['Gross profit', '300.00'],
    ['Margin', '33.3%'],
  ]);
  assert.equal(summaryTiles({ ...s, taxable: 0, profit: 0 }).at(-1)[1], '–');
  assert.equal(
    cmp08Text({ turnover: 12345600, rate_bp: 100, cgst: 61728, sgst: 61728, total_tax: 123456 }),
    'Turnover 1,23,456.00\nRate 1%\nCGST 617.28  SGST 617.28\nTotal tax 1,234.56',
  );
});

test('the tax tab and the heading follow the profile', () => {
  const india = { india_gst: true, tax_name: 'GST' };
  const uk = { india_gst: false, tax_name: 'VAT' };
  assert.equal(reportTabs(india).find(([k]) => k === 'gst')[1], 'GST');
  assert.equal(reportTabs(uk).find(([k]) => k === 'gst')[1], 'Tax');
  assert.equal(reportsTitle(india), 'Reports & GST');
  assert.equal(reportsTitle(uk), 'Reports & VAT');
  assert.deepEqual(reportTabs(india).map(([, l]) => l), ['Summary', 'Item-wise', 'Category', 'Daily', 'Staff', 'By hour', 'GST', 'Day closes', 'Audit log']);
});
