// Picture rules and the editor's form rules: camera file names, the source picture kept last,
// sizes, the editor's values and the manual form. Tables of cases.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { looksLikeCameraFileName, normalizeImageName } from '../../www/js/records/index.js';
import {
  finalizeSourcePicture, isSourceLast, ordersWithSourceLast, rememberSourcePicture, rememberedSourcePicture, sourcePictureOf,
} from '../../www/js/pictures/source-picture.js';
import { prepareImage, scaledSize } from '../../www/js/pictures/prepare-image.js';
import { pictureAddress, QuarnelImageDiagnostics, releaseAddresses } from '../../www/js/pictures/picture-address.js';
import {
  coinSectionValues, findWithEditorValues, isValidExternalLink, manualFind, mergeCoinData, nextPictureOrder, renumbered, showsCoinSection,
  swappedOrders,
} from '../../www/js/editor/find-form.js';

const memoryStorage = () => {
  const values = new Map();
  return { getItem: (key) => values.get(key) ?? null, setItem: (key, value) => values.set(key, String(value)) };
};

describe('camera file names', () => {
  const cases = [
    ['50,123456, 8,654321 Acker_20260816_145727.jpg', true],
    ['50.123456,8.654321_20260816_145727.JPEG', true],
    ['-33,5 , -70,25 x_20260816_145727.webp', true],
    ['C:\\Fotos\\50,1, 8,6_20260816_145727 (2).jpg', true],
    ['  50,1, 8,6_20260816_145727.png  ', true],
    ['50,1, 8,6_2026081_145727.jpg', false],
    ['50,1, 8,6_20260816_145727.gif', false],
    ['1234,5, 8,6_20260816_145727.jpg', false],
    ['IMG_20260816_145727.jpg', false],
    ['Fund.jpg', false],
  ];
  for (const [name, expected] of cases) test(name, () => assert.equal(looksLikeCameraFileName(name), expected));
  test('a copy suffix and the path do not change the name', () => {
    assert.equal(normalizeImageName('D:/x/Fund (3).JPG'), normalizeImageName('fund.jpg'));
  });
});

describe('source picture', () => {
  const camera = '50,1, 8,6_20260816_145727.jpg';
  const cases = [
    // [name, find, pictures, remembered, expected id]
    ['a remembered one that still exists', {}, [{ id: 'a' }, { id: 'b' }], ['b'], 'b'],
    ['a remembered one that is gone falls through to the marks', {}, [{ id: 'a' }, { id: 'b', sourceImage: 'GPSCAM' }], ['x'], 'b'],
    ['the file name the find was made from', { sourceFilename: 'Foto (2).jpg' }, [{ id: 'a', filename: 'x.jpg' }, { id: 'b', filename: 'foto.jpg' }], [], 'b'],
    ['the only picture of a find made from a camera file', { sourceFilename: camera }, [{ id: 'a', filename: 'anders.jpg' }], [], 'a'],
    ['the only camera-named picture', {}, [{ id: 'a', filename: 'x.jpg' }, { id: 'b', filename: camera }], [], 'b'],
    ['two camera-named pictures: none', {}, [{ id: 'a', filename: camera }, { id: 'b', filename: camera }], [], null],
    // A hand-made find has no source picture: its first photo is not taken for one.
    ['a hand-made find', {}, [{ id: 'a', filename: 'eins.jpg' }, { id: 'b', filename: 'zwei.jpg' }], [], null],
  ];
  for (const [name, find, pictures, remembered, expected] of cases) {
    test(name, () => assert.equal(sourcePictureOf(find, pictures, remembered), expected));
  }

  test('orders put the source last, numbered from 0', () => {
    const pictures = [{ id: 's', order: 0 }, { id: 'n1', order: 1 }, { id: 'n2', order: 5 }];
    assert.deepEqual(ordersWithSourceLast(pictures, 's'), [{ id: 'n1', order: 0 }, { id: 'n2', order: 1 }, { id: 's', order: 2 }]);
    assert.equal(isSourceLast(pictures, 's'), false);
    assert.equal(isSourceLast([{ id: 'n1', order: 0 }, { id: 's', order: 1 }], 's'), true);
    assert.equal(isSourceLast([{ id: 'n1', order: 0 }, { id: 's', order: 2 }], 's'), false);
  });

  test('the remembered source is kept per find', () => {
    const storage = memoryStorage();
    rememberSourcePicture('f1', 'p1', storage);
    rememberSourcePicture('f2', 'p2', storage);
    assert.equal(rememberedSourcePicture('f1', storage), 'p1');
    assert.equal(rememberedSourcePicture('f3', storage), null);
    storage.setItem('quarnel.fundSourceImage.v1', 'kaputt');
    assert.equal(rememberedSourcePicture('f1', storage), null);
  });

  // A store in memory whose order writes can be made to fail to stick.
  function fakeIo(pictures, { sticks = () => true } = {}) {
    let attempt = 0;
    const written = [];
    return {
      written,
      io: {
        readFind: async () => ({ id: 'f' }),
        readPictures: async () => pictures.map((p) => ({ ...p })),
        setOrders: async (orders) => {
          attempt += 1;
          written.push(orders);
          if (!sticks(attempt)) return;
          for (const { id, order } of orders) pictures.find((p) => p.id === id).order = order;
        },
        wait: async () => {},
      },
    };
  }

  test('finalisation moves the source last and checks it', async () => {
    const pictures = [{ id: 'src', order: 0, sourceImage: 'vuroro' }, { id: 'neu', order: 1 }];
    const { io, written } = fakeIo(pictures);
    const final = await finalizeSourcePicture('f', null, io, memoryStorage());
    assert.deepEqual(final.sort((a, b) => a.order - b.order).map((p) => [p.id, p.order]), [['neu', 0], ['src', 1]]);
    assert.equal(written.length, 1);
  });

  test('without a source picture nothing moves', async () => {
    const pictures = [{ id: 'eins', order: 0, filename: 'eins.jpg' }, { id: 'zwei', order: 1, filename: 'zwei.jpg' }];
    const { io, written } = fakeIo(pictures);
    assert.equal(await finalizeSourcePicture('f', null, io, memoryStorage()), null);
    assert.deepEqual(written, []);
  });

  test('an order that does not stick is tried three times, then a warning', async () => {
    const pictures = [{ id: 'src', order: 0, sourceImage: 'vuroro' }, { id: 'neu', order: 1 }];
    const { io, written } = fakeIo(pictures, { sticks: () => false });
    const warnings = [];
    const original = console.warn;
    console.warn = (text) => warnings.push(text);
    try {
      await finalizeSourcePicture('f', null, io, memoryStorage());
    } finally {
      console.warn = original;
    }
    assert.equal(written.length, 3);
    assert.deepEqual(warnings, ['[ImageOrder] Fundfoto konnte nach drei Versuchen nicht dauerhaft ans Ende gesetzt werden.']);
  });
});

describe('picture sizes', () => {
  const cases = [
    [4000, 3000, 2000, { scale: 0.5, width: 2000, height: 1500 }],
    [3000, 4000, 2000, { scale: 0.5, width: 1500, height: 2000 }],
    [1600, 1200, 2000, { scale: 1, width: 1600, height: 1200 }],
    [2001, 1000, 2000, { scale: 2000 / 2001, width: 2000, height: 1000 }],
    [4032, 3024, 1200, { scale: 1200 / 4032, width: 1200, height: 900 }],
  ];
  for (const [width, height, edge, expected] of cases) {
    test(`${width} × ${height} at ${edge}`, () => assert.deepEqual(scaledSize(width, height, edge), expected));
  }
});

describe('picture data', () => {
  test('without a size limit a file is stored as chosen, undecoded', async () => {
    const file = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/heic' });
    for (const edge of [0, -1, undefined]) {
      const prepared = await prepareImage(file, edge, 0.88);
      assert.deepEqual({ ...prepared, blob: prepared.blob === file }, { blob: true, width: null, height: null, originalSize: 3, storedSize: 3, mimeType: 'image/heic' });
    }
    assert.equal((await prepareImage(new Blob([new Uint8Array([1])]), 0, 0.88)).mimeType, 'application/octet-stream');
  });

  test('something that is not picture data shows a placeholder, is counted and reported', () => {
    const events = [];
    const listener = (event) => events.push(event.detail);
    globalThis.addEventListener?.('quarnel:image-read-diagnostic', listener);
    const warnings = [];
    const original = console.warn;
    console.warn = (text) => warnings.push(text);
    const before = QuarnelImageDiagnostics.invalidObjectUrls;
    const made = [];
    try {
      const address = pictureAddress({ data: 'kein Bild' }, made);
      assert.match(address, /^data:image\/svg\+xml/);
      assert.ok(decodeURIComponent(address).includes('Bild nicht lesbar'));
      assert.deepEqual(made, []);
      assert.ok(pictureAddress(new Blob([new Uint8Array([1])]), made).startsWith('blob:'));
      assert.equal(made.length, 1);
      releaseAddresses(made);
      assert.deepEqual(made, []);
    } finally {
      console.warn = original;
      globalThis.removeEventListener?.('quarnel:image-read-diagnostic', listener);
    }
    assert.equal(QuarnelImageDiagnostics.invalidObjectUrls, before + 1);
    assert.equal(QuarnelImageDiagnostics.last.receivedType, 'object');
    assert.equal(QuarnelImageDiagnostics.last.constructor, 'Object');
    assert.deepEqual(warnings, ['Quarnel: Bild ohne gültigen Blob beim Rendern übersprungen.']);
    if (globalThis.addEventListener) assert.equal(events.length, 1);
  });
});

describe('editor values', () => {
  const stored = {
    id: 'f', title: 'Alt', coinData: { title: 'Taler', weight: '28', name: 'alt' }, numista: { x: 1 }, customFields: { c: '1' }, extra: 'bleibt',
  };
  const values = {
    title: '  Schnalle ', description: ' Bronze ', yearText: ' 1700-1800 ', categoryId: 'buckles', ownerId: '', favorite: true, preciousMetal: false,
    externalUrl: ' https://example.org/x ', fundDate: '2026-08-27', fundTime: '14:57:09', latitude: '50,5', longitude: '8.25', coin: null,
  };
  test('fields are trimmed and typed; unknown fields stay; the older coin key goes', () => {
    const find = findWithEditorValues(stored, values, 'T');
    assert.deepEqual(find, {
      id: 'f', title: 'Schnalle', description: 'Bronze', yearText: '1700-1800', categoryId: 'buckles', ownerId: null, favorite: true, preciousMetal: false,
      externalUrl: 'https://example.org/x', fundDate: '2026-08-27', fundTime: '14:57:09', latitude: 50.5, longitude: 8.25,
      coinData: stored.coinData, customFields: { c: '1' }, extra: 'bleibt', updatedAt: 'T',
    });
  });
  const cases = [
    ['an empty title', { title: '   ' }, (find) => assert.equal(find.title, 'Ohne Titel')],
    ['empty coordinates', { latitude: '', longitude: ' ' }, (find) => assert.deepEqual([find.latitude, find.longitude], [null, null])],
    ['no category', { categoryId: '' }, (find) => assert.equal(find.categoryId, 'uncategorized')],
    ['coin values laid over the coin data', { coin: { title: 'Taler', weight: ' 27,9 ', diameter: '', thickness: '2' } },
      (find) => assert.deepEqual(find.coinData, { title: 'Taler', weight: '27,9', name: 'alt', thickness: '2' })],
    ['coin values all empty remove the coin data', { coin: { title: '', weight: '', name: '' } }, (find) => assert.equal('coinData' in find, false)],
  ];
  for (const [name, changed, check] of cases) test(name, () => check(findWithEditorValues(stored, { ...values, ...changed }, 'T')));

  const links = [['', true], ['http://a.example', true], ['https://a.example/b?c', true], ['ftp://a.example', false], ['javascript:alert(1)', false], ['www.example.org', false]];
  for (const [link, valid] of links) {
    test(`link ${link || '(empty)'}`, () => {
      assert.equal(isValidExternalLink(link), valid);
      if (!valid) assert.throws(() => findWithEditorValues(stored, { ...values, externalUrl: link }, 'T'), { message: 'Bitte einen gültigen Link mit http:// oder https:// eingeben.' });
    });
  }

  test('coin section values and when it is shown', () => {
    assert.equal(coinSectionValues({ numista: { name: 'Pfennig', year: '1900', url: 'https://x' } }).title, 'Pfennig');
    assert.equal(coinSectionValues({ numista: { name: 'Pfennig', year: '1900', url: 'https://x' } }).sourceUrl, 'https://x');
    assert.equal(showsCoinSection('coins', {}), true);
    assert.equal(showsCoinSection('buttons', { coinData: { title: 'x' } }), true);
    assert.equal(showsCoinSection('buttons', {}, { weight: '' }), false);
    assert.equal(mergeCoinData(null, { weight: '' }), null);
  });
});

describe('picture order rules', () => {
  test('the next picture goes after the highest order', () => {
    assert.equal(nextPictureOrder([]), 0);
    assert.equal(nextPictureOrder([{ order: 0 }, { order: 4 }]), 5);
    assert.equal(nextPictureOrder([{}, {}]), 2);
  });
  test('neighbours swap their orders; a missing order counts as the position', () => {
    assert.deepEqual(swappedOrders([{ id: 'a', order: 0 }, { id: 'b', order: 3 }], 0, 1), [{ id: 'a', order: 3 }, { id: 'b', order: 0 }]);
    assert.deepEqual(swappedOrders([{ id: 'a' }, { id: 'b' }], 0, 1), [{ id: 'a', order: 1 }, { id: 'b', order: 0 }]);
  });
  test('removing the middle of three leaves orders 0 and 1, writing only what changes', () => {
    assert.deepEqual(renumbered([{ id: 'a', order: 0 }, { id: 'c', order: 2 }]), [{ id: 'c', order: 1 }]);
    assert.deepEqual(renumbered([{ id: 'a', order: 0 }, { id: 'b', order: 1 }]), []);
  });
});

describe('manual form', () => {
  const values = { title: ' ', latitude: '48.2', longitude: '13,55', fundDate: '2026-08-27', fundTime: '10:00', categoryId: '', ownerId: '' };
  test('a find with position, defaults and an empty camera file name', () => {
    const { find } = manualFind(values, 'id-1', 'T');
    assert.deepEqual([find.title, find.latitude, find.longitude, find.categoryId, find.ownerId, find.sourceFilename, find.createdAt], ['Ohne Titel', 48.2, 13.55, 'uncategorized', null, '', 'T']);
  });
  for (const [name, changed] of [['no latitude', { latitude: '' }], ['no longitude', { longitude: ' ' }], ['text as coordinate', { latitude: 'Acker' }]]) {
    test(`refused: ${name}`, () => assert.deepEqual(manualFind({ ...values, ...changed }, 'id', 'T'), { error: 'Bitte den Fundort auf der Karte markieren oder Koordinaten eingeben.' }));
  }
});
