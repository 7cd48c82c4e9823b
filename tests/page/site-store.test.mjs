// Saving finds for an assignment: all at once when the store takes them, else one after the other,
// where a find that cannot be saved is reported with its title and the others are still saved.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { saveFindsEach } from '../../www/js/sites/site-store.js';

test('one failing save among several is reported and the rest are saved', async () => {
  const saved = [];
  const save = async (find) => {
    if (find.id === 'f2') throw new Error('Datenträger voll');
    saved.push(find);
  };
  const finds = [{ id: 'f1', title: 'Denar' }, { id: 'f2', title: 'Schnalle' }, { id: 'f3', title: '' }];
  const refused = async () => { throw new Error('Stapel abgelehnt'); };
  const errors = await saveFindsEach(finds, (find) => ({ ...find, siteId: 'site-1' }), { saveAll: refused, save });
  assert.deepEqual(errors, ['Schnalle: Datenträger voll']);
  assert.deepEqual(saved.map((find) => [find.id, find.siteId]), [['f1', 'site-1'], ['f3', 'site-1']]);
  assert.ok(saved.every((find) => typeof find.updatedAt === 'string'));
});

test('finds are saved all at once when the store takes them', async () => {
  const batches = [];
  const errors = await saveFindsEach([{ id: 'f1' }, { id: 'f2' }], (find) => ({ ...find, siteId: null }), {
    saveAll: async (finds) => { batches.push(finds.map((find) => find.id)); },
    save: async () => assert.fail('no single saves'),
  });
  assert.deepEqual([errors, batches], [[], [['f1', 'f2']]]);
});
