import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exportedText, postedText, statusLines } from '../../src/screens/books.js';

test('the Books link status, posting and export messages', () => {
  const cases = [
    [{ path: '', pending: 0, open_error: null, last_error: '' }, [['', 'No Books company chosen.']]],
    [{ path: '/b/c.tqk', pending: 3, open_error: null, last_error: '' }, [['', '<b>3</b> document(s) waiting to post.']]],
    [{ path: '/b/c.tqk', pending: null, open_error: null, last_error: '' }, [['', '<b>0</b> document(s) waiting to post.']]],
    [
      { path: '/b/<c>.tqk', pending: null, open_error: 'not found: company <file>', last_error: 'disk & full' },
      [
        ['bad', 'not found: company &lt;file&gt;'],
        ['warn', 'Last live posting problem: disk &amp; full'],
      ],
    ],
  ];
  for (const [status, lines] of cases) assert.deepEqual(statusLines(status).map((l) => [l.kind, l.html]), lines);

  assert.deepEqual(postedText({ posted: 2, vouchers: 1, skipped: 0, errors: [], needs_check: [] }), {
    text: '2 document(s) in 1 voucher(s).',
    bad: false,
  });
  assert.deepEqual(postedText({ posted: 1, vouchers: 1, skipped: 2, errors: ['bill 4: no ledger', 'bill 5: closed'], needs_check: ['bill 7', 'receipt 2'] }), {
    text: '1 document(s) in 1 voucher(s).\n2 skipped: dated before the Books company begins.\nProblems:\nbill 4: no ledger\nbill 5: closed\nCheck in Books (posting was interrupted): bill 7, receipt 2',
    bad: true,
  });
  assert.equal(
    exportedText({ vouchers: 5, masters_file: '/x/POS-masters-a_b.xml', vouchers_file: '/x/POS-vouchers-a_b.xml' }),
    '5 vouchers\n/x/POS-masters-a_b.xml\n/x/POS-vouchers-a_b.xml',
  );
});
