// The data workbook's layout: the "#TL:" cell encoding and its round trips, the two forms that do
// not read back as written (kept because the mobile edition reads the same cells), column letters,
// header merging that keeps a column another device added, the refusal of an over-long cell, the
// structured settings with their report links, the picture index and the coin-image columns.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  buildTable, checkImageEntry, coinImageColumns, coinTypesWithImages, coinImageSaveRole, coinImagesOfTypes, columnLetter, columnNumber,
  dataTabSchema, echoMatches, flattenRecord, IMAGE_INDEX_HEADER, imageHeaderSchema, imageIndexEntry, imageIndexRow,
  KINDS, layoutRecord, MAX_CELL_CHARS, mergeHeader, mergeSettings, metaRows, metaSchema, quoteTab, readImageIndexRow,
  readTable, renumberAfterDelete, rowRange, rowValues, splitSettings, unflattenCells, withCoinImage,
} from '../../www/js/sheets/index.js';

// A record through a whole tab: built, read back as the sheet would echo it.
const roundTrip = (kind, record) => readTable(kind, [buildTable(kind, [record]).header, ...buildTable(kind, [record]).rows]).records[0];

test('every value kind reads back as written', () => {
  const cases = [
    ['number', { id: 'a', weight: 3.25, count: 0, negative: -7 }],
    ['boolean', { id: 'a', favorite: true, hidden: false }],
    ['null', { id: 'a', ownerId: null }],
    ['nested object', { id: 'a', coinData: { weight: 3.2, mint: { city: 'Köln', year: 1750 } } }],
    ['nested arrays', { id: 'a', tags: ['a', ['b', ['c']], { x: 1 }], empty: [], blank: {} }],
    ['long text', { id: 'a', description: 'ä'.repeat(MAX_CELL_CHARS) }],
    ['marker-like texts', { id: 'a', title: '#TL:null', note: '#TL:object', other: '#TL:string:x', plain: '#T' }],
    ['unusual keys', { id: 'a', 'ä ö/%': 1, '12': 'x', 'with space': { 'a:b': true } }],
    ['numeric id as text', { id: 42, title: 'x' }],
  ];
  for (const [name, record] of cases) {
    assert.deepEqual(roundTrip(KINDS.funds, record), { ...record, id: String(record.id) }, name);
  }
});

test('the documented example cells, and what does not read back as written', () => {
  const coin = layoutRecord(KINDS.funds, { id: 'f1', coinData: { weight: 3.2, tags: ['a', 'b'] } });
  assert.deepEqual(coin, {
    key: 'f1',
    cells: [['coinData', '#TL:object'], ['coinData.weight', 3.2], ['coinData.tags', '#TL:array'],
      ['coinData.tags.0', 'a'], ['coinData.tags.1', 'b']],
  });
  assert.deepEqual(flattenRecord({ title: '#TL:null', ownerId: null, gone: undefined }),
    [['title', '#TL:string:#TL:null'], ['ownerId', '#TL:null']]);
  // As the mobile edition reads them: a dotted key becomes two levels, an empty text is absent.
  const exceptions = [
    [{ id: 'a', 'a.b': 1 }, { id: 'a', a: { b: 1 } }],
    [{ id: 'a', title: '', kept: 'x' }, { id: 'a', kept: 'x' }],
    [{ id: 'a', list: ['', 'b'] }, { id: 'a', list: Object.assign([], { 1: 'b' }) }],
  ];
  for (const [written, read] of exceptions) assert.deepEqual(roundTrip(KINDS.funds, written), read);
});

test('decoding: shallow paths first, missing containers made, foreign columns and empty keys', () => {
  // Columns out of order and without markers, as another writer may leave them.
  const values = [
    ['id', 'a.list.1', 'a.list.0', 'a', 'plain', 'other device'],
    ['r1', 'y', 'x', '#TL:object', '', 'kept'],
    ['  ', 'skipped'],
    [' r2 ', '', '', '', 7],
  ];
  const { records, rowNumbers } = readTable(KINDS.funds, values);
  assert.deepEqual(records, [
    { id: 'r1', a: { list: ['x', 'y'] }, 'other device': 'kept' },
    { id: 'r2', plain: 7 },
  ]);
  assert.deepEqual([...rowNumbers], [['r1', 2], ['r2', 4]]);
  assert.deepEqual(unflattenCells([['n.0.k', 1]]), { n: [{ k: 1 }] });
  // A column named like the prototype stays a plain field.
  const polluted = readTable(KINDS.funds, [['id', '__proto__.x'], ['r', 1]]).records[0];
  assert.equal(Object.prototype.x, undefined);
  assert.deepEqual(Object.getOwnPropertyDescriptor(polluted, '__proto__').value, { x: 1 });
  assert.throws(() => readTable(KINDS.owners, [['name']]), { message: 'Google-Sheets-Kopfzeile fehlt: Paechter' });
  assert.throws(() => readTable(KINDS.owners, []), { message: 'Google-Sheets-Kopfzeile fehlt: Paechter' });
});

test('the settings keep every field and their row key is "app"', () => {
  const settings = { language: 'de', map: { zoom: 12 } };
  const table = buildTable(KINDS.settings, [settings]);
  assert.deepEqual(table, { header: ['id', 'language', 'map', 'map.zoom'], rows: [['app', 'de', '#TL:object', 12]] });
  assert.deepEqual(readTable(KINDS.settings, [table.header, ...table.rows]).records, [settings]);
  assert.throws(() => layoutRecord(KINDS.funds, { title: 'x' }), { message: 'Funde: Datensatz ohne ID.' });
  assert.throws(() => layoutRecord(KINDS.categories, { id: '  ' }), { message: 'Kategorien: Datensatz ohne ID.' });
});

test('column letters, tab quoting and row ranges', () => {
  const letters = [[1, 'A'], [2, 'B'], [26, 'Z'], [27, 'AA'], [52, 'AZ'], [53, 'BA'], [702, 'ZZ'], [703, 'AAA'], [18278, 'ZZZ']];
  for (const [number, letter] of letters) {
    assert.equal(columnLetter(number), letter, String(number));
    assert.equal(columnNumber(letter), number, letter);
  }
  for (const wrong of [0, -1, NaN]) assert.throws(() => columnLetter(wrong), RangeError);
  assert.equal(quoteTab("Peter's Funde"), "'Peter''s Funde'");
  assert.equal(rowRange('Funde', 1001, 27), "'Funde'!A1001:AA1001");
});

test('header merging keeps what the header held, also a column another device added', () => {
  const cases = [
    [[], ['title'], ['id', 'title'], ['title']],
    [['id', 'title', 'fromPhone'], ['title', 'weight'], ['id', 'title', 'fromPhone', 'weight'], ['weight']],
    [['id', 'title'], ['title'], ['id', 'title'], []],
    [['id', 'a'], ['b', 'a', 'b', 'c'], ['id', 'a', 'b', 'c'], ['b', 'c']],
  ];
  for (const [header, paths, merged, added] of cases) assert.deepEqual(mergeHeader(header, paths), { header: merged, added });
  // The row follows the merged header; the foreign column is left empty, not dropped.
  const layout = layoutRecord(KINDS.funds, { id: 'f', weight: 2, title: 't' });
  const { header } = mergeHeader(['id', 'title', 'fromPhone'], layout.cells.map(([path]) => path));
  assert.deepEqual(rowValues(header, layout), ['f', 't', '', 2]);
  assert.throws(() => rowValues(['id'], layout), RangeError);
});

test('a value over 50,000 characters is refused with its field named, never cut', () => {
  const fits = 'x'.repeat(MAX_CELL_CHARS);
  assert.equal(flattenRecord({ note: fits })[0][1], fits);
  const cases = [
    [{ id: 'f', description: 'x'.repeat(MAX_CELL_CHARS + 1) }, 'description', MAX_CELL_CHARS + 1],
    [{ id: 'f', coinData: { notes: ['ok', 'y'.repeat(60000)] } }, 'coinData.notes.1', 60000],
    // The escape counts: a marker-like text of 49,995 characters becomes 50,006 in its cell.
    [{ id: 'f', title: `#TL:${'z'.repeat(49991)}` }, 'title', 50006],
    [{ id: 'f', 'mein Feld': 'w'.repeat(50001) }, 'mein Feld', 50001],
  ];
  for (const [record, field, length] of cases) {
    assert.throws(() => buildTable(KINDS.funds, [{ id: 'ok' }, record]), {
      message: `Das Feld ${field} hat ${length} Zeichen; Google Sheets speichert höchstens 50000 Zeichen in einer Zelle. Es wurde nichts gespeichert.`,
    }, field);
  }
});

test('the echo is compared as text, and deleting a row moves the rows below up', () => {
  const cases = [
    [['f', 3.2, true, ''], ['f', '3.2', 'TRUE'.toLowerCase(), ''], true],
    [['f', 3.2, '', ''], ['f', 3.2], true],
    [['f', 'a'], ['f', 'b'], false],
    [['f'], ['f', 'extra'], false],
    [['f', 'a'], undefined, false],
  ];
  for (const [written, echoed, same] of cases) assert.equal(echoMatches(written, echoed), same, JSON.stringify(echoed));
  const rows = new Map(Array.from({ length: 9 }, (_, i) => [`r${i + 2}`, i + 2]));
  assert.deepEqual([...renumberAfterDelete(rows, 5)], [['r2', 2], ['r3', 3], ['r4', 4], ['r6', 5], ['r7', 6],
    ['r8', 7], ['r9', 8], ['r10', 9]]);
});

test('structured settings: split into sites, reports and links, merged back in link order', () => {
  const settings = {
    language: 'de',
    siteCatalog: { sites: [{ id: 's1', name: 'Acker' }, { name: 'ohne ID' }], defaultSiteId: 's1' },
    findReports: {
      reports: [
        { id: 'r1', title: 'Meldung', fundIds: ['f2', 'f1', 'f2', ''] },
        { id: 'r2', fundIds: [] },
        { title: 'ohne ID', fundIds: ['f9'] },
      ],
    },
  };
  const before = structuredClone(settings);
  const split = splitSettings(settings);
  assert.deepEqual(settings, before, 'the given settings are left as they were');
  assert.deepEqual(split, {
    settings: { language: 'de', siteCatalog: { defaultSiteId: 's1' }, findReports: {}, __structuredFindReports: 'sheets-v1' },
    sites: [{ id: 's1', name: 'Acker' }],
    reports: [{ id: 'r1', title: 'Meldung' }, { id: 'r2' }],
    reportLinks: [
      { id: 'r1::f2', reportId: 'r1', fundId: 'f2', order: 0 },
      { id: 'r1::f1', reportId: 'r1', fundId: 'f1', order: 1 },
    ],
  });
  // Through the tabs, with the link rows in another order than their positions.
  const through = (kind, records) => readTable(kind, [buildTable(kind, records).header, ...buildTable(kind, records).rows]).records;
  const stored = {
    settings: through(KINDS.settings, [split.settings])[0],
    sites: through(KINDS.sites, split.sites),
    reports: through(KINDS.reports, split.reports),
    reportLinks: through(KINDS.reportLinks, [...split.reportLinks].reverse()),
  };
  assert.deepEqual(stored.reportLinks[0], { id: 'r1::f1', reportId: 'r1', fundId: 'f1', order: 1 });
  assert.deepEqual(mergeSettings(stored), {
    language: 'de',
    siteCatalog: { sites: [{ id: 's1', name: 'Acker' }], defaultSiteId: 's1' },
    findReports: { reports: [{ id: 'r1', title: 'Meldung', fundIds: ['f2', 'f1'] }, { id: 'r2', fundIds: [] }] },
  });
});

test('schema checks: Meta and the data tabs are never overwritten when unknown', () => {
  assert.deepEqual(metaRows('2026-01-01T00:00:00Z'), [['key', 'value'], ['schemaVersion', 2], ['storage', 'google-sheets'],
    ['updatedAt', '2026-01-01T00:00:00Z']]);
  const meta = [
    [[['key', 'value'], ['schemaVersion', 2]], 'current'],
    [[['key', 'value'], ['schemaVersion', '2']], 'current'],
    [[['key', 'value'], ['state.generation', 3]], 'none'],
    [[], 'none'],
  ];
  for (const [values, state] of meta) assert.equal(metaSchema(values), state);
  assert.throws(() => metaSchema([['schemaVersion', 1]]),
    { message: 'Google-Sheets-Schema in Meta ist unbekannt. Sicherheitsabbruch statt Überschreiben.' });
  assert.equal(dataTabSchema('Funde', 'id'), 'ok');
  assert.equal(dataTabSchema('Funde', ''), 'write');
  assert.throws(() => dataTabSchema('Muenzen', 'Name'),
    { message: 'Google-Sheets-Schema in Muenzen ist unbekannt. Sicherheitsabbruch statt Überschreiben.' });
});

test('the picture index: entries, rows and the header', () => {
  const entry = imageIndexEntry({ id: 7, fundId: 3, driveFile: 'fund-images/a.jpg', file: 'old.jpg', storedSize: 10,
    width: 640, extra: 'not indexed', mimeType: 'image/jpeg' });
  assert.deepEqual(entry, { id: '7', fundId: '3', order: 0, file: 'fund-images/a.jpg', size: 10, mimeType: 'image/jpeg',
    width: 640, storedSize: 10 });
  const row = imageIndexRow(entry);
  assert.equal(row.length, 14);
  assert.deepEqual(readImageIndexRow(row.map((cell) => (typeof cell === 'number' ? String(cell) : cell))),
    { id: '7', fundId: '3', order: 0, file: 'fund-images/a.jpg', size: 10, mimeType: 'image/jpeg', width: '640', storedSize: '10' });
  assert.deepEqual(imageIndexEntry({ id: 'p', fundId: 'f', fileName: 'n.png', size: 5 }),
    { id: 'p', fundId: 'f', order: 0, file: 'n.png', size: 5, mimeType: '' });
  assert.throws(() => checkImageEntry(imageIndexEntry({ id: 'p', fundId: 'f' })), { message: 'Fundbild-Metadaten unvollständig: p' });
  const headers = [
    [[], 'write'],
    [['id', 'fundId', 'order'], 'write'],
    [[...IMAGE_INDEX_HEADER], 'ok'],
    [[...IMAGE_INDEX_HEADER, ''], 'ok'],
  ];
  for (const [header, state] of headers) assert.equal(imageHeaderSchema(header), state, header.join());
  for (const header of [['id', 'order'], [...IMAGE_INDEX_HEADER, 'more'], ['Bild']]) {
    assert.throws(() => imageHeaderSchema(header), { message: 'Google-Sheets-Schema in Bilder ist unbekannt.' });
  }
});

test('coin-image columns: a side set, emptied and listed', () => {
  assert.deepEqual(coinImageColumns('obverse'), ['obverseImageId', 'obverseImageFile', 'obverseImageSize',
    'obverseImageMimeType', 'obverseImageOrder', 'obverseImageContentVersion']);
  let type = withCoinImage({ id: 'c1', name: 'Pfennig' }, 'reverse', {
    folderFile: 'coin-images/c1-r.jpg', driveSize: 99, mimeType: 'image/jpeg', shareContentVersion: 'v3' });
  type = withCoinImage(type, 'obverse', null);
  assert.deepEqual(type, {
    id: 'c1', name: 'Pfennig',
    reverseImageId: 'coin:c1:reverse', reverseImageFile: 'coin-images/c1-r.jpg', reverseImageSize: 99,
    reverseImageMimeType: 'image/jpeg', reverseImageOrder: 1, reverseImageContentVersion: 'v3',
    obverseImageId: '', obverseImageFile: '', obverseImageSize: 0, obverseImageMimeType: '', obverseImageOrder: 0,
    obverseImageContentVersion: '',
  });
  const second = withCoinImage({ id: 'a0' }, 'obverse', { file: 'x.png', order: 1 });
  assert.deepEqual(coinImagesOfTypes([type, second]).map(({ id, role, order, fundId }) => ({ id, role, order, fundId })), [
    { id: 'coin:a0:obverse', role: 'obverse', order: 1, fundId: null },
    { id: 'coin:c1:reverse', role: 'reverse', order: 1, fundId: null },
  ]);
  const roles = [[{ role: 'Revers' }, 'reverse'], [{ role: 'back' }, 'reverse'], [{ role: 'avers', order: 1 }, 'obverse'],
    [{ order: 1 }, 'reverse'], [{ order: '0' }, 'obverse'], [{}, 'obverse']];
  for (const [image, role] of roles) assert.equal(coinImageSaveRole(image), role, JSON.stringify(image));
});

test('a restore merges coin pictures into their types by side word, name, order and free side', () => {
  const types = [{ id: 'c1', obverseImageFile: 'stale.jpg', obverseImageContentVersion: 'v9' }, { id: 'c2' }, { id: 'c3' }];
  const funds = [{ id: 'f1', coinTypeId: 'c2' }];
  const images = [
    { id: 'i1', coinTypeId: 'c1', file: 'a.jpg', role: 'Rückseite', order: 0, shareContentVersion: 'v1' },
    { id: 'i2', coinTypeId: 'c1', file: 'b.jpg', order: 1 },
    { id: 'i3', fundId: 'f1', file: 'coin_rueck.jpg' },
    { id: 'i4', fundId: 'f1', file: 'front-back.jpg', order: 1 },
    { id: 'i5', coinTypeId: 'unknown', file: 'x.jpg' },
    { id: 'i6', fundId: 'nowhere', file: 'y.jpg' },
    { id: 'i7', coinTypeId: 'c3', file: 'p.jpg', order: 1 },
    { id: 'i8', coinTypeId: 'c3', file: 'q.jpg', order: 1 },
    { id: 'i9', coinTypeId: 'c3', file: 'r.jpg', order: 0 },
  ];
  const sides = (type) => ({ id: type.id, obverse: type.obverseImageFile, reverse: type.reverseImageFile,
    versions: [type.obverseImageContentVersion, type.reverseImageContentVersion] });
  assert.deepEqual(coinTypesWithImages(types, images, funds).map(sides), [
    // An explicit word wins over order; the second picture takes the free side.
    { id: 'c1', obverse: 'b.jpg', reverse: 'a.jpg', versions: ['', ''] },
    // Through the find: "rueck" as a token; both side words in one name leave it to the order, taken,
    // so the free side.
    { id: 'c2', obverse: 'front-back.jpg', reverse: 'coin_rueck.jpg', versions: ['', ''] },
    // q finds the reverse taken and takes the obverse; with both taken, r follows its order and replaces q.
    { id: 'c3', obverse: 'r.jpg', reverse: 'p.jpg', versions: ['', ''] },
  ]);
});
