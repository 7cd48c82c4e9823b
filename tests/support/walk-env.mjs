// Walk databases for page tests: the connections of the walk database and the raw-track archive
// are dropped with each fresh IndexedDB.
import { closeWalkDbForTests } from '../../www/js/walks/walk-db.js';
import { closeTrackArchiveForTests } from '../../www/js/walks/track-archive-db.js';

export async function forgetWalkDatabases() {
  await closeWalkDbForTests();
  await closeTrackArchiveForTests();
}

export const walk = (id, extra = {}) => ({
  id, startedAt: '2026-05-02T08:00:00Z', endedAt: '2026-05-02T11:00:00Z', ownerId: null, trackingEnabled: true,
  startLatitude: 50.1, startLongitude: 8.6, endLatitude: 50.2, endLongitude: 8.7, importedCount: 0, source: 'android', ...extra,
});

// n points a second apart, moving north, starting at start (ms).
export function points(n, { start = Date.UTC(2026, 4, 2, 8), lat = 50.1 } = {}) {
  return Array.from({ length: n }, (_, i) => ({ time: start + i * 1000, latitude: lat + i * 0.0001, longitude: 8.6, accuracy: 4, altitude: null }));
}
